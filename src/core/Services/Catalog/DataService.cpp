// The catalog service instance: the per-repository caches and the queries the pages ask.

#include "Services/Catalog/DataService.h"

#include "Platform/HttpClient.h"
#include "Platform/Memory.h"
#include "Services/Catalog/CatalogSearchIndex.h"
#include "Services/Feeds/FeedReader.h"
#include "Services/Feeds/IndexStream.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <coroutine>
#include <mutex>
#include <vector>

namespace Velmora {

namespace {

constexpr qsizetype LargeIndexBytes = 4 * 1024 * 1024;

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

// What a repository's index gave: its records, or nothing when the document was not a catalog.
using IndexRecords = std::optional<QList<AppItemPtr>>;

// The thread the indexes are read on. One thread, not one per repository: building records is mostly
// allocation, and several threads doing it at once wait for the allocator's lock or, with heaps of their own,
// fault fresh memory in; either way a walk over ten repositories measured slower than with one thread, which
// still reads each index as it arrives while the others are on their way. One thread also reads the pieces of
// each body in the order they were queued. Owned by the application, whose end waits for a read still running.
QThreadPool& IndexReader()
{
    static QPointer<QThreadPool> pool;
    if (!pool) {
        QCoreApplication* app = QCoreApplication::instance();
        pool = new QThreadPool(app && app->thread() == QThread::currentThread() ? app : nullptr);
        pool->setMaxThreadCount(1);
    }
    return *pool;
}

// The threads that parse and prepare an index's entries in batches while the reader thread follows the document
// and makes the records (Feed::IndexStream). Preparing asks the allocator for little once a batch's buffers have
// grown, so these threads hardly contend with the reader for it; a few keep ahead of the reader (two to six
// measured alike on a 10,000-entry index). Owned by the application, like the reader.
QThreadPool& EntryPreparers()
{
    static QPointer<QThreadPool> pool;
    if (!pool) {
        QCoreApplication* app = QCoreApplication::instance();
        pool = new QThreadPool(app && app->thread() == QThread::currentThread() ? app : nullptr);
        pool->setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 2, 1, 3));
    }
    return *pool;
}

// An index read on the reader thread as its body arrives, so that neither the parse nor the records hold the
// interface thread, and most of the work is done by the time the last byte is in. The interface thread copies each
// piece into the body as it comes (where the reader does not look yet) and asks the reader to read on; the reader
// catches up with all that is in at once. Whatever is still queued when the transfer fails only reads on into a
// result nobody takes.
class IndexReading
{
public:
    IndexReading(QString baseUrl, QByteArray languageCode, DataService::AppTypeFilter filter)
        : _state(std::make_shared<State>(
              std::move(baseUrl), std::move(languageCode),
              [filter](const AppItem& app) { return filter.Shows(DataService::ClassifyAppType(app.AppType)); }))
    {
    }

    // On the interface thread, for each piece of the body: where it goes (nothing once the read has failed), then
    // that it is there.
    char* Room(qint64 size, qint64 declaredLength)
    {
        if (_failed)
            return nullptr;
        try {
            return _state->Stream.Room(std::size_t(size), declaredLength);
        } catch (...) {
            _failed = true; // out of memory: the read gives nothing
            return nullptr;
        }
    }
    void Written(qint64 size)
    {
        _received += size;
        _state->Stream.Written(std::size_t(size));
        if (_state->Queued.exchange(true))
            return; // the reader has yet to start on what came before, and will read this too
        IndexReader().start([state = _state] {
            state->Queued = false;
            state->Stream.ReadOn();
        });
    }

    qint64 Received() const noexcept { return _received; }

    // The records, once the reader has read the last piece; nothing when the document was not a catalog.
    QFuture<IndexRecords> Finish()
    {
        auto promise = std::make_shared<QPromise<IndexRecords>>();
        QFuture<IndexRecords> future = promise->future();
        promise->start();
        IndexReader().start([promise, state = std::move(_state), failed = _failed]() mutable {
            IndexRecords records;
            try {
                if (!failed)
                    records = state->Stream.Finish();
            } catch (...) {
                // out of memory: this repository contributes nothing
            }
            // The body and what was read of it go here, on the reader thread, before the records are handed back.
            state.reset();
            promise->addResult(std::move(records));
            promise->finish();
        });
        return future;
    }

private:
    // The batches go to the preparing threads; after they are gone (the application ending) the reader prepares
    // them itself. The reader's pool is made first, so that it ends first: its last reads may still hand on work.
    static Feed::IndexStream::Runner Preparers()
    {
        IndexReader();
        QPointer<QThreadPool> pool = &EntryPreparers();
        return [pool](std::function<void()> work) {
            if (pool)
                pool->start(std::move(work));
            else
                work();
        };
    }

    struct State
    {
        State(QString baseUrl, QByteArray languageCode, std::function<bool(const AppItem&)> keep)
            : Stream(std::move(baseUrl), std::move(languageCode), std::move(keep), Preparers())
        {
        }
        Feed::IndexStream Stream;
        std::atomic<bool> Queued{false}; // a reading on is queued and has not started yet
    };
    std::shared_ptr<State> _state;
    qint64 _received = 0;
    bool _failed = false;
};

// Hands the memory freed by large reads (their bodies and parsed documents) back to the system a little after the
// reads, once for all of them: doing it takes a walk over the whole heap, which the caller waiting for the records
// should not pay, and a command that ends meanwhile returns all of its memory anyway.
void ReturnFreeMemorySoon()
{
    static bool scheduled = false;
    QCoreApplication* app = QCoreApplication::instance();
    if (scheduled || !app || app->thread() != QThread::currentThread())
        return;
    scheduled = true;
    QTimer::singleShot(std::chrono::seconds(1), app, [] {
        scheduled = false;
        Platform::Memory::ReturnFreeMemory();
    });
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

struct DataService::PendingRead
{
    bool Done = false;
    QList<AppItemPtr> Apps;
    std::vector<std::coroutine_handle<>> Waiters;

    void Finish(const QList<AppItemPtr>& apps)
    {
        Done = true;
        Apps = apps;
        // A waiter runs on until its next wait, and may ask for more: the list is taken first.
        const std::vector<std::coroutine_handle<>> waiters = std::move(Waiters);
        Waiters.clear();
        for (const std::coroutine_handle<> waiter : waiters)
            waiter.resume();
    }
};

class DataService::PendingReadAwaiter
{
public:
    explicit PendingReadAwaiter(std::shared_ptr<PendingRead> read) : _read(std::move(read)) {}
    bool await_ready() const noexcept { return _read->Done; }
    void await_suspend(std::coroutine_handle<> waiter) { _read->Waiters.push_back(waiter); }
    QList<AppItemPtr> await_resume() const { return _read->Apps; }

private:
    std::shared_ptr<PendingRead> _read;
};

QCoro::Task<QList<AppItemPtr>> DataService::GetAppsFromRepositoryAsync(QString baseUrl)
{
    if (const auto cached = _appsCache.constFind(baseUrl); cached != _appsCache.constEnd())
        co_return *cached;
    if (const auto pending = _pendingReads.constFind(baseUrl); pending != _pendingReads.constEnd()) {
        const std::shared_ptr<PendingRead> read = *pending;
        co_return co_await PendingReadAwaiter(read);
    }

    const auto read = std::make_shared<PendingRead>();
    _pendingReads.insert(baseUrl, read);
    QList<AppItemPtr> apps;
    bool complete = false;
    const QString indexUrl = GetIndexUrl(baseUrl);
    try {
        // The settings the records are read under are taken here, on the caller's thread, as the read starts.
        auto reading = std::make_shared<IndexReading>(baseUrl, GetCurrentLanguageCode().toUtf8(),
                                                      AppTypeFilter::Current());
        Platform::HttpClient client;
        const Platform::HttpClient::DocumentSink sink{
            [reading](qint64 size, qint64 declaredLength) { return reading->Room(size, declaredLength); },
            [reading](qint64 size) { reading->Written(size); }};
        co_await client.StreamDocumentAsync(indexUrl, sink);
        const qint64 size = reading->Received();
        const QFuture<IndexRecords> parsing = reading->Finish();
        IndexRecords records = co_await parsing;
        if (records) {
            apps = std::move(*records);
            complete = true;
        }
        // The body and the parser's document of a large index are gone now; what they held goes back to the
        // system. The memory of small ones is left for the next reads to reuse.
        if (size >= LargeIndexBytes)
            ReturnFreeMemorySoon();
    } catch (const std::exception&) {
        // Unreachable or refused: this repository contributes nothing now and is asked again next time.
    }
    // A read the caches were cleared of meanwhile (the cache cleared, the repository removed) is handed to those
    // who waited for it, but not kept.
    const auto current = _pendingReads.constFind(baseUrl);
    if (current != _pendingReads.constEnd() && *current == read) {
        _pendingReads.erase(current);
        if (complete) {
            _searchIndex.remove(baseUrl);
            _appsCache.insert(baseUrl, apps);
        }
    }
    read->Finish(apps);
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

QCoro::Task<QList<AppItemPtr>> DataService::CollectAppsAsync(Listing listing, QString argument, PartialApps partial)
{
    const std::uint64_t version = _repositories->Version();
    const QList<RepositoryPtr> repositories = _repositories->Items();
    const std::size_t count = std::size_t(repositories.size());
    // Every repository is read at once; each one's matches are taken as it answers, and merged in registry order.
    auto arrivals = std::make_shared<Arrivals<QList<AppItemPtr>>>(count);
    const std::vector<QCoro::Task<>> deliveries =
        StartReads(arrivals, repositories, [this](const QString& url) { return GetAppsFromRepositoryAsync(url); });
    std::vector<std::optional<QList<AppItemPtr>>> matches(count);
    auto merged = [&matches] {
        QList<AppItemPtr> result;
        for (const auto& part : matches) {
            if (part)
                result.append(*part);
        }
        return result;
    };
    std::size_t taken = 0, nextPartial = 1;
    while (taken < count) {
        co_await NextArrival(arrivals, taken);
        EnsureUnchanged(*_repositories, version);
        for (std::size_t i = 0; i < count; ++i) {
            if (matches[i] || !arrivals->Results[i])
                continue;
            if (arrivals->Failures[i])
                std::rethrow_exception(arrivals->Failures[i]);
            const QString url = repositories.at(qsizetype(i))->Url;
            // Held by name: an index made for this walk only lives as long as this pointer.
            const std::shared_ptr<CatalogSearchIndex> index = SearchIndexFor(url, *arrivals->Results[i]);
            QList<AppItemPtr> found;
            if (listing == Listing::Search)
                index->AppendMatches(argument, AppTypeFilter::Current(), found);
            else
                index->AppendCategory(argument, AppTypeFilter::Current(), found);
            matches[i] = std::move(found);
        }
        taken = arrivals->Count;
        if (partial && taken < count && taken >= nextPartial) {
            nextPartial = taken * 2;
            partial(merged());
        }
    }
    co_return merged();
}

QCoro::Task<QList<AppItemPtr>> DataService::SearchAppsAsync(QString searchText, PartialApps partial)
{
    const QString lowerText = searchText.toLower();
    co_return co_await CollectAppsAsync(Listing::Search, lowerText, std::move(partial));
}

QCoro::Task<QList<AppItemPtr>> DataService::GetAppsByCategoryAsync(QString categoryKey, PartialApps partial)
{
    co_return co_await CollectAppsAsync(Listing::Category, categoryKey, std::move(partial));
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

namespace {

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

} // namespace

QCoro::Task<QList<CategoryData>> DataService::GetCategoriesAsync(PartialCategories partial)
{
    const std::uint64_t version = _repositories->Version();
    const QList<RepositoryPtr> repositories = _repositories->Items();
    const std::size_t count = std::size_t(repositories.size());
    auto arrivals = std::make_shared<Arrivals<QList<CategoryData>>>(count);
    const std::vector<QCoro::Task<>> deliveries = StartReads(
        arrivals, repositories, [this](const QString& url) { return GetCategoriesFromRepositoryAsync(url); });
    std::size_t taken = 0, nextPartial = 1;
    while (taken < count) {
        co_await NextArrival(arrivals, taken);
        EnsureUnchanged(*_repositories, version);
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

void DataService::DropCached(const QString& baseUrl)
{
    _appsCache.remove(baseUrl);
    _categoriesCache.remove(baseUrl);
    _searchIndex.remove(baseUrl);
    _pendingReads.remove(baseUrl);
}

void DataService::ClearCache()
{
    _appsCache.clear();
    _categoriesCache.clear();
    _searchIndex.clear();
    _pendingReads.clear();
    Platform::HttpClient::ClearDiskCache();
}

} // namespace Velmora
