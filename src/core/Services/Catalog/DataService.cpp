// The catalog service instance: the per-repository caches and the queries the pages ask.

#include "Services/Catalog/DataService.h"

#include "Platform/HttpClient.h"
#include "Services/Catalog/CatalogSearchIndex.h"

#include <QCoreApplication>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <mutex>

namespace Velmora {

namespace {

// Raised before the walk looks at the next repository, so the caller never sees a result built from a registry
// that changed under it.
void EnsureUnchanged(const RepositoryCollection& repositories, std::uint64_t version)
{
    if (repositories.Version() != version)
        throw RepositoriesChangedError();
}

} // namespace

RepositoriesChangedError::RepositoriesChangedError()
    : Error(QStringLiteral("The list of repositories changed while it was being read."))
{
}

DataService::DataService() : _repositories(new RepositoryCollection)
{
    // The registry is a view model: it belongs to the interface thread, whichever thread asked first.
    if (QCoreApplication* app = QCoreApplication::instance(); app && _repositories->thread() != app->thread())
        _repositories->moveToThread(app->thread());
}

DataService& DataService::GetInstance()
{
    // Created once under a lock, then only read. Never destroyed: pages and the registry's views may still hold
    // it while the process ends.
    static std::once_flag created;
    static DataService* instance = nullptr;
    std::call_once(created, [] { instance = new DataService(); });
    return *instance;
}

QCoro::Task<QList<AppItemPtr>> DataService::GetAppsFromRepositoryAsync(QString baseUrl)
{
    if (const auto cached = _appsCache.constFind(baseUrl); cached != _appsCache.constEnd())
        co_return *cached;

    QList<AppItemPtr> apps;
    const QString indexUrl = GetIndexUrl(baseUrl);
    try {
        Platform::HttpClient client;
        QByteArray body = co_await client.GetUtf8Async(indexUrl);
        apps = ReadIndexApps(Json::Parse(std::move(body)), baseUrl);
    } catch (const std::exception&) {
        // Unreachable, refused or not a catalog: this repository contributes nothing now and is asked again next
        // time.
        co_return apps;
    }
    // A read that finished meanwhile for the same address is replaced; its records stay valid for their holders.
    _searchIndex.remove(baseUrl);
    _appsCache.insert(baseUrl, apps);
    co_return apps;
}

std::shared_ptr<CatalogSearchIndex> DataService::SearchIndexFor(const QString& baseUrl, const QList<AppItemPtr>& apps)
{
    const auto cached = _appsCache.constFind(baseUrl);
    if (cached == _appsCache.constEnd() || !CatalogSearchIndex::SameList(*cached, apps)) {
        // A list that is not the cached one (a failed read, or a cache cleared meanwhile) is indexed for this
        // walk only.
        return std::make_shared<CatalogSearchIndex>(apps);
    }
    std::shared_ptr<CatalogSearchIndex>& index = _searchIndex[baseUrl];
    if (!index || !index->IsFor(apps))
        index = std::make_shared<CatalogSearchIndex>(apps);
    return index;
}

QCoro::Task<QList<AppItemPtr>> DataService::CollectAppsAsync(Listing listing, QString argument)
{
    QList<AppItemPtr> result;
    const std::uint64_t version = _repositories->Version();
    const QList<RepositoryPtr> repositories = _repositories->Items();
    for (qsizetype i = 0; i < repositories.size(); ++i) {
        const QString url = repositories.at(i)->Url;
        const QList<AppItemPtr> apps = co_await GetAppsFromRepositoryAsync(url);
        EnsureUnchanged(*_repositories, version);
        // Held by name: an index made for this walk only lives as long as this pointer.
        const std::shared_ptr<CatalogSearchIndex> index = SearchIndexFor(url, apps);
        if (listing == Listing::Search)
            index->AppendMatches(argument, AppTypeFilter::Current(), result);
        else
            index->AppendCategory(argument, AppTypeFilter::Current(), result);
    }
    co_return result;
}

QCoro::Task<QList<AppItemPtr>> DataService::SearchAppsAsync(QString searchText)
{
    const QString lowerText = searchText.toLower();
    co_return co_await CollectAppsAsync(Listing::Search, lowerText);
}

QCoro::Task<QList<AppItemPtr>> DataService::GetAppsByCategoryAsync(QString categoryKey)
{
    co_return co_await CollectAppsAsync(Listing::Category, categoryKey);
}

QCoro::Task<QList<CategoryData>> DataService::GetCategoriesFromRepositoryAsync(QString baseUrl)
{
    if (const auto cached = _categoriesCache.constFind(baseUrl); cached != _categoriesCache.constEnd())
        co_return *cached;

    QList<CategoryData> categories;
    try {
        const QList<AppItemPtr> apps = co_await GetAppsFromRepositoryAsync(baseUrl);
        QSet<QString> seen;
        for (const AppItemPtr& app : apps) {
            if (!app || app->Category.isEmpty() || seen.contains(app->Category))
                continue;
            seen.insert(app->Category);
            CategoryData category;
            category.Id = QString::number(categories.size());
            category.Name = app->Category;
            categories.append(std::move(category));
        }
    } catch (const std::exception&) {
        co_return categories;
    }
    // Kept even when empty, also when the applications could not be read: the list is asked for again only after
    // the caches are cleared.
    _categoriesCache.insert(baseUrl, categories);
    co_return categories;
}

QCoro::Task<QList<CategoryData>> DataService::GetCategoriesAsync()
{
    QHash<QString, CategoryData> allCategories;
    QList<QString> discovered; // keys in order of discovery
    int uniqueId = 0;
    const std::uint64_t version = _repositories->Version();
    const QList<RepositoryPtr> repositories = _repositories->Items();
    for (qsizetype i = 0; i < repositories.size(); ++i) {
        const QString url = repositories.at(i)->Url;
        const QList<CategoryData> categories = co_await GetCategoriesFromRepositoryAsync(url);
        EnsureUnchanged(*_repositories, version);
        for (const CategoryData& entry : categories) {
            QString key = entry.Name.toLower();
            if (!CategoryOrder().contains(key))
                key = QString::fromLatin1(OTHER_CATEGORY_KEY);
            if (allCategories.contains(key))
                continue;
            CategoryData category;
            category.Id = QString::number(uniqueId++);
            category.Key = key;
            category.Name = GetLocalizedCategoryName(key);
            category.IconGlyph = GetCategoryGlyph(key);
            allCategories.insert(key, category);
            discovered.append(key);
        }
    }
    QList<CategoryData> result;
    result.reserve(discovered.size());
    for (const QString& key : discovered)
        result.append(allCategories.value(key));
    std::stable_sort(result.begin(), result.end(), [](const CategoryData& a, const CategoryData& b) {
        return GetCategorySortKey(a) < GetCategorySortKey(b);
    });
    co_return result;
}

void DataService::DropCached(const QString& baseUrl)
{
    _appsCache.remove(baseUrl);
    _categoriesCache.remove(baseUrl);
    _searchIndex.remove(baseUrl);
}

void DataService::ClearCache()
{
    _appsCache.clear();
    _categoriesCache.clear();
    _searchIndex.clear();
}

} // namespace Velmora
