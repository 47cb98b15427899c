// The catalog queries: searches, category listings and the categories, walked over every repository at once.

#include "Services/Catalog/CatalogQueries.h"

#include "Services/Catalog/CatalogReads.h"
#include "Services/Catalog/CatalogSearchIndex.h"
#include "Services/Catalog/DataService.h"
#include "Services/Catalog/RepositoryCollection.h"
#include "Services/Catalog/SearchRanking.h"

#include "Platform/Async.h"

#include <QSet>

#include <algorithm>
#include <exception>
#include <optional>
#include <vector>

namespace Velmora {

namespace {

// Raised before the walk looks at the next repository, so the caller never sees a result built from a registry
// that changed under it.
void EnsureUnchanged(const RepositoryCollection& repositories, std::uint64_t version)
{
    if (repositories.Version() != version)
        throw RepositoriesChangedError();
}

// Starts every read of a walk, in registry order; each runs up to its first wait.
template <typename T, typename Read>
Platform::Arrivals<T> StartReads(const QList<RepositoryPtr>& repositories, Read read)
{
    std::vector<QCoro::Task<T>> reads;
    reads.reserve(std::size_t(repositories.size()));
    for (const RepositoryPtr& repository : repositories)
        reads.push_back(read(repository->Url));
    return Platform::Arrivals<T>(std::move(reads));
}

// The categories of the repositories that have answered, merged in registry order: the first of each key names it,
// then sorted by the categories' own order.
QList<CategoryData> MergeCategories(const std::vector<std::optional<QList<CategoryData>>>& perRepository)
{
    QHash<QString, CategoryData> allCategories;
    QList<QString> discovered; // keys in order of discovery
    int uniqueId = 0;
    for (const auto& categories : perRepository) {
        if (!categories)
            continue;
        for (const CategoryData& entry : *categories) {
            QString key = entry.Name.toLower();
            if (!DataService::CategoryOrder().contains(key))
                key = QString::fromLatin1(DataService::OTHER_CATEGORY_KEY);
            if (allCategories.contains(key))
                continue;
            CategoryData category;
            category.Id = QString::number(uniqueId++);
            category.Key = key;
            category.Name = DataService::GetLocalizedCategoryName(key);
            category.IconGlyph = DataService::GetCategoryGlyph(key);
            allCategories.insert(key, category);
            discovered.append(key);
        }
    }
    QList<CategoryData> result;
    result.reserve(discovered.size());
    for (const QString& key : discovered)
        result.append(allCategories.value(key));
    std::stable_sort(result.begin(), result.end(), [](const CategoryData& a, const CategoryData& b) {
        return DataService::GetCategorySortKey(a) < DataService::GetCategorySortKey(b);
    });
    return result;
}

// The ranked matches of the repositories that have answered, best first: the keys are merged, and equal keys keep
// registry order, then list order. `lists[r]` is the list `matches[r]` indexes.
CatalogQueries::RankedApps MergeRanked(const std::vector<std::optional<CatalogSearchIndex::RankedMatches>>& matches,
                                       const std::vector<QList<AppItemPtr>>& lists)
{
    // A stable counting sort of the hits by key: the keys are few and small, and a key's hits stay in
    // registry order, then list order.
    std::vector<std::uint32_t> starts(CatalogSearchIndex::KeyCount + 1, 0);
    std::size_t total = 0;
    for (std::size_t r = 0; r < matches.size(); ++r) {
        if (!matches[r])
            continue;
        total += matches[r]->Hits.size();
        for (const CatalogSearchIndex::Ranked& hit : matches[r]->Hits)
            ++starts[hit.Key + 1];
    }
    for (std::size_t k = 1; k < starts.size(); ++k)
        starts[k] += starts[k - 1];
    std::vector<const AppItemPtr*> order(total);
    std::uint32_t first = CatalogSearchIndex::KeyCount, firstRepository = 0, firstIndex = 0;
    for (std::size_t r = 0; r < matches.size(); ++r) {
        if (!matches[r])
            continue;
        const AppItemPtr* const apps = lists[r].constData();
        for (const CatalogSearchIndex::Ranked& hit : matches[r]->Hits) {
            order[starts[hit.Key]++] = apps + hit.Index;
            if (hit.Key < first) {
                first = hit.Key;
                firstRepository = std::uint32_t(r);
                firstIndex = hit.Index;
            }
        }
    }
    CatalogQueries::RankedApps result;
    result.Apps.reserve(qsizetype(total));
    // Taking a record raises its count, far from the list: the records a little ahead are fetched meanwhile.
    constexpr std::size_t ahead = 8;
    for (std::size_t k = 0; k < total; ++k) {
        if (k + ahead < total)
            __builtin_prefetch(order[k + ahead]->get());
        result.Apps.append(*order[k]);
    }
    if (first >= CatalogSearchIndex::NearKey && first < CatalogSearchIndex::KeyCount)
        result.ShownFor = matches[firstRepository]->Corrections.value(firstIndex);
    return result;
}

} // namespace

CatalogQueries::CatalogQueries(const RepositoryCollection& repositories, CatalogReads& reads)
    : _repositories(repositories), _reads(reads)
{
}

QCoro::Task<> CatalogQueries::WalkRepositoriesAsync(TakeRecords take, std::function<void(std::size_t)> arrived)
{
    const std::uint64_t version = _repositories.Version();
    const QList<RepositoryPtr> repositories = _repositories.Items();
    const std::size_t count = std::size_t(repositories.size());
    // Every repository is read at once; each one's records are taken as it answers.
    Platform::Arrivals<QList<AppItemPtr>> arrivals = StartReads<QList<AppItemPtr>>(
        repositories, [this](const QString& url) { return _reads.GetAppsAsync(url); });
    std::vector<bool> taken(count, false);
    std::size_t arrivedCount = 0;
    while (arrivedCount < count) {
        co_await arrivals.MoreThanAsync(arrivedCount);
        EnsureUnchanged(_repositories, version);
        for (std::size_t i = 0; i < count; ++i) {
            if (taken[i] || !arrivals.HasArrived(i))
                continue;
            if (arrivals.Failure(i))
                std::rethrow_exception(arrivals.Failure(i));
            const QString url = repositories.at(qsizetype(i))->Url;
            // Held by name: an index made for this walk only lives as long as this pointer.
            const std::shared_ptr<CatalogSearchIndex> index = _reads.SearchIndexFor(url, arrivals.Result(i));
            take(i, arrivals.Result(i), *index);
            taken[i] = true;
        }
        arrivedCount = arrivals.Count();
        if (arrivedCount < count)
            arrived(arrivedCount);
    }
}

QCoro::Task<QList<AppItemPtr>> CatalogQueries::CollectAppsAsync(Listing listing, QString argument, PartialApps partial)
{
    const std::size_t count = std::size_t(_repositories.Items().size());
    std::vector<std::optional<QList<AppItemPtr>>> matches(count);
    // A partial result copies the parts; the final one takes them, so that a single repository's matches are
    // handed on as they are rather than copied record by record.
    auto merged = [&matches](bool final) {
        QList<AppItemPtr> result;
        for (auto& part : matches) {
            if (!part)
                continue;
            if (!final)
                result.append(*part);
            else if (result.isEmpty())
                result = std::move(*part);
            else
                result.append(std::move(*part));
        }
        return result;
    };
    std::size_t nextPartial = 1;
    co_await WalkRepositoriesAsync(
        [&](std::size_t place, const QList<AppItemPtr>&, CatalogSearchIndex& index) {
            QList<AppItemPtr> found;
            if (listing == Listing::Search)
                index.AppendMatches(argument, DataService::AppTypeFilter::Current(), found);
            else
                index.AppendCategory(argument, DataService::AppTypeFilter::Current(), found);
            matches[place] = std::move(found);
        },
        [&](std::size_t arrived) {
            if (partial && arrived >= nextPartial) {
                nextPartial = arrived * 2;
                partial(merged(false));
            }
        });
    co_return merged(true);
}

QCoro::Task<QList<AppItemPtr>> CatalogQueries::SearchAsync(QString searchText, PartialApps partial)
{
    const QString lowerText = searchText.toLower();
    co_return co_await CollectAppsAsync(Listing::Search, lowerText, std::move(partial));
}

QCoro::Task<CatalogQueries::RankedApps> CatalogQueries::SearchBestFirstAsync(QString searchText, PartialApps partial)
{
    const SearchRanking::Query query = SearchRanking::Query::Parse(searchText);
    const std::size_t count = std::size_t(_repositories.Items().size());
    // Each repository's ranked matches and the list they index.
    std::vector<std::optional<CatalogSearchIndex::RankedMatches>> matches(count);
    std::vector<QList<AppItemPtr>> lists(count);
    std::size_t nextPartial = 1;
    co_await WalkRepositoriesAsync(
        [&](std::size_t place, const QList<AppItemPtr>& apps, CatalogSearchIndex& index) {
            lists[place] = apps;
            CatalogSearchIndex::RankedMatches found;
            index.AppendRanked(query, DataService::AppTypeFilter::Current(), found);
            matches[place] = std::move(found);
        },
        [&](std::size_t arrived) {
            if (partial && arrived >= nextPartial) {
                nextPartial = arrived * 2;
                partial(MergeRanked(matches, lists).Apps);
            }
        });
    co_return MergeRanked(matches, lists);
}

QCoro::Task<QList<AppItemPtr>> CatalogQueries::CategoryAsync(QString categoryKey, PartialApps partial)
{
    co_return co_await CollectAppsAsync(Listing::Category, categoryKey, std::move(partial));
}

QCoro::Task<QList<CategoryData>> CatalogQueries::CategoriesOfAsync(QString baseUrl)
{
    if (const auto cached = _categoriesCache.constFind(baseUrl); cached != _categoriesCache.constEnd())
        co_return *cached;

    QList<CategoryData> categories;
    try {
        const QList<AppItemPtr> apps = co_await _reads.GetAppsAsync(baseUrl);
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

QCoro::Task<QList<CategoryData>> CatalogQueries::CategoriesAsync(PartialCategories partial)
{
    const std::uint64_t version = _repositories.Version();
    const QList<RepositoryPtr> repositories = _repositories.Items();
    const std::size_t count = std::size_t(repositories.size());
    Platform::Arrivals<QList<CategoryData>> arrivals = StartReads<QList<CategoryData>>(
        repositories, [this](const QString& url) { return CategoriesOfAsync(url); });
    std::size_t taken = 0, nextPartial = 1;
    while (taken < count) {
        co_await arrivals.MoreThanAsync(taken);
        EnsureUnchanged(_repositories, version);
        for (std::size_t i = 0; i < count; ++i) {
            if (arrivals.Failure(i))
                std::rethrow_exception(arrivals.Failure(i));
        }
        taken = arrivals.Count();
        if (partial && taken < count && taken >= nextPartial) {
            nextPartial = taken * 2;
            partial(MergeCategories(arrivals.Results()));
        }
    }
    co_return MergeCategories(arrivals.Results());
}

} // namespace Velmora
