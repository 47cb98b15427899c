// The catalog service instance: the per-repository caches and the queries the pages ask.

#include "Services/Catalog/DataService.h"

#include "Platform/HttpClient.h"
#include "Platform/Memory.h"
#include "Services/Catalog/CatalogSearchIndex.h"
#include "Services/Feeds/FeedReader.h"
#include "Services/Feeds/IndexStream.h"
#include "Services/Feeds/SignedDocuments.h"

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

// Builds the search text of a read's records on the reader thread, before anyone else holds them, so that the first
// search typed into the catalog finds it made.
QFuture<void> BuildSearchText(std::shared_ptr<CatalogSearchIndex> index)
{
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    IndexReader().start([promise, index = std::move(index)] {
        try {
            index->BuildAll();
        } catch (...) {
            // out of memory: what is missing is built when a search needs it
        }
        promise->finish();
    });
    return future;
}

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
    std::shared_ptr<CatalogSearchIndex> searchText;
    ReadStatus status;
    const QString indexUrl = GetIndexUrl(baseUrl);
    try {
        // The settings the records are read under are taken here, on the caller's thread, as the read starts.
        auto reading = std::make_shared<IndexReading>(baseUrl, GetCurrentLanguageCode().toUtf8(),
                                                      AppTypeFilter::Current());
        Platform::HttpClient client;
        // A pinned repository's index is checked as it arrives; its records are taken only once it verified.
        auto check = std::make_shared<Feed::SignedDocuments::Check>(co_await Feed::SignedDocuments::BeginAsync(
            client, baseUrl, indexUrl, Feed::SignedDocuments::Kind::Index));
        auto room = std::make_shared<char*>(nullptr);
        const Platform::HttpClient::DocumentSink sink{
            [reading, room](qint64 size, qint64 declaredLength) {
                return *room = reading->Room(size, declaredLength);
            },
            [reading, room, check](qint64 size) {
                check->Update(QByteArrayView(*room, size));
                reading->Written(size);
            }};
        co_await client.StreamDocumentAsync(indexUrl, sink);
        const qint64 size = reading->Received();
        const QFuture<IndexRecords> parsing = reading->Finish();
        IndexRecords records = co_await parsing;
        check->Finish();
        if (records) {
            apps = std::move(*records);
            complete = true;
            searchText = std::make_shared<CatalogSearchIndex>(apps);
            const QFuture<void> built = BuildSearchText(searchText);
            co_await built;
        }
        // The body and the parser's document of a large index are gone now; what they held goes back to the
        // system. The memory of small ones is left for the next reads to reuse.
        if (size >= LargeIndexBytes)
            ReturnFreeMemorySoon();
        status.Result = ReadStatus::Outcome::Read;
    } catch (const Platform::DocumentTooLargeError& e) {
        status = ReadStatus{ReadStatus::Outcome::TooLarge, e.Message(), e.DeclaredLength(), e.Limit()};
    } catch (const Feed::RefusedDocument& e) {
        status = ReadStatus{ReadStatus::Outcome::Refused, e.Message()};
    } catch (const Error& e) {
        // Unreachable or refused: this repository contributes nothing now and is asked again next time.
        status = ReadStatus{ReadStatus::Outcome::Unreachable, e.Message()};
    } catch (const std::exception&) {
        status = ReadStatus{ReadStatus::Outcome::Unreachable, QString()};
    }
    // A read the caches were cleared of meanwhile (the cache cleared, the repository removed) is handed to those
    // who waited for it, but not kept.
    const auto current = _pendingReads.constFind(baseUrl);
    if (current != _pendingReads.constEnd() && *current == read) {
        _pendingReads.erase(current);
        _readStatus.insert(baseUrl, status);
        if (complete) {
            _searchIndex.insert(baseUrl, searchText);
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

QCoro::Task<QList<AppItemPtr>> DataService::CollectAppsAsync(Listing listing, QString argument)
{
    QList<AppItemPtr> result;
    const std::uint64_t version = _repositories->Version();
    const QList<RepositoryPtr> repositories = _repositories->Items();
    // Every repository is read at once; the results are taken in registry order.
    std::vector<QCoro::Task<QList<AppItemPtr>>> reads;
    reads.reserve(std::size_t(repositories.size()));
    for (const RepositoryPtr& repository : repositories) {
        const QString url = repository->Url;
        reads.push_back(GetAppsFromRepositoryAsync(url));
    }
    for (qsizetype i = 0; i < repositories.size(); ++i) {
        const QString url = repositories.at(i)->Url;
        const QList<AppItemPtr> apps = co_await reads[std::size_t(i)];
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
    std::vector<QCoro::Task<QList<CategoryData>>> reads;
    reads.reserve(std::size_t(repositories.size()));
    for (const RepositoryPtr& repository : repositories) {
        const QString url = repository->Url;
        reads.push_back(GetCategoriesFromRepositoryAsync(url));
    }
    for (qsizetype i = 0; i < repositories.size(); ++i) {
        const QList<CategoryData> categories = co_await reads[std::size_t(i)];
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
    _pendingReads.remove(baseUrl);
    _readStatus.remove(baseUrl);
}

QString DataService::ReadStatus::SizeText(qint64 bytes)
{
    return Platform::DocumentTooLargeError::SizeText(bytes);
}

void DataService::ClearCache()
{
    _appsCache.clear();
    _categoriesCache.clear();
    _searchIndex.clear();
    _pendingReads.clear();
    _readStatus.clear();
    Platform::HttpClient::ClearDiskCache();
}

} // namespace Velmora
