// The catalog queries: searches, category listings and the categories, walked over every repository at once.

#include "Services/Catalog/CatalogQueries.h"

#include "Services/Catalog/CatalogReads.h"
#include "Services/Catalog/CatalogSearchIndex.h"
#include "Services/Catalog/DataService.h"
#include "Services/Catalog/RepositoryCollection.h"
#include "Services/Catalog/SearchRanking.h"

#include <QSet>

#include <algorithm>
#include <coroutine>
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

// The answers of a walk's reads, taken as each arrives: the walk waits for the next one, whichever it is, so that
// a slow or failing repository holds back only itself.
template <typename T>
struct Arrivals
{
    explicit Arrivals(std::size_t count) : Results(count), Failures(count) {}
    std::vector<std::optional<T>> Results;
    std::vector<std::exception_ptr> Failures;
    std::size_t Count = 0;
    std::coroutine_handle<> Waiter;
};

template <typename T>
QCoro::Task<> Deliver(std::shared_ptr<Arrivals<T>> arrivals, std::size_t index, QCoro::Task<T> read)
{
    try {
        arrivals->Results[index] = co_await std::move(read);
    } catch (...) {
        arrivals->Failures[index] = std::current_exception();
        arrivals->Results[index] = T();
    }
    ++arrivals->Count;
    if (const std::coroutine_handle<> waiter = std::exchange(arrivals->Waiter, {}))
        waiter.resume();
}

// Resumes when more than `seen` reads have answered.
template <typename T>
class NextArrival
{
public:
    NextArrival(std::shared_ptr<Arrivals<T>> arrivals, std::size_t seen) : _arrivals(std::move(arrivals)), _seen(seen) {}
    bool await_ready() const noexcept { return _arrivals->Count > _seen; }
    void await_suspend(std::coroutine_handle<> waiter) { _arrivals->Waiter = waiter; }
    void await_resume() const noexcept {}

private:
    std::shared_ptr<Arrivals<T>> _arrivals;
    std::size_t _seen;
};

// Starts every read of a walk; the tasks are kept by the walk while it runs.
template <typename T, typename Read>
std::vector<QCoro::Task<>> StartReads(const std::shared_ptr<Arrivals<T>>& arrivals, const QList<RepositoryPtr>& repositories,
                                      Read read)
{
    std::vector<QCoro::Task<>> deliveries;
    deliveries.reserve(std::size_t(repositories.size()));
    for (qsizetype i = 0; i < repositories.size(); ++i) {
        // Named: a temporary handed straight to a coroutine's by-value parameter is destroyed twice by the compiler
        // we build with.
        QCoro::Task<T> task = read(repositories.at(i)->Url);
        deliveries.push_back(Deliver(arrivals, std::size_t(i), std::move(task)));
    }
    return deliveries;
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
    auto arrivals = std::make_shared<Arrivals<QList<AppItemPtr>>>(count);
    const std::vector<QCoro::Task<>> deliveries =
        StartReads(arrivals, repositories, [this](const QString& url) { return _reads.GetAppsAsync(url); });
    std::vector<bool> taken(count, false);
    std::size_t arrivedCount = 0;
    while (arrivedCount < count) {
        co_await NextArrival(arrivals, arrivedCount);
        EnsureUnchanged(_repositories, version);
        for (std::size_t i = 0; i < count; ++i) {
            if (taken[i] || !arrivals->Results[i])
                continue;
            if (arrivals->Failures[i])
                std::rethrow_exception(arrivals->Failures[i]);
            const QString url = repositories.at(qsizetype(i))->Url;
            // Held by name: an index made for this walk only lives as long as this pointer.
            const std::shared_ptr<CatalogSearchIndex> index = _reads.SearchIndexFor(url, *arrivals->Results[i]);
            take(i, *arrivals->Results[i], *index);
            taken[i] = true;
        }
        arrivedCount = arrivals->Count;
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
    auto arrivals = std::make_shared<Arrivals<QList<CategoryData>>>(count);
    const std::vector<QCoro::Task<>> deliveries = StartReads(
        arrivals, repositories, [this](const QString& url) { return CategoriesOfAsync(url); });
    std::size_t taken = 0, nextPartial = 1;
    while (taken < count) {
        co_await NextArrival(arrivals, taken);
        EnsureUnchanged(_repositories, version);
        for (const std::exception_ptr& failure : arrivals->Failures) {
            if (failure)
                std::rethrow_exception(failure);
        }
        taken = arrivals->Count;
        if (partial && taken < count && taken >= nextPartial) {
            nextPartial = taken * 2;
            partial(MergeCategories(arrivals->Results));
        }
    }
    co_return MergeCategories(arrivals->Results);
}

} // namespace Velmora
