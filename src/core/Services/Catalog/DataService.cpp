// The catalog service instance: the per-repository caches and the queries the pages ask.

#include "Services/Catalog/DataService.h"

#include "Platform/Async.h"
#include "Platform/HttpClient.h"
#include "Services/Catalog/CatalogSearchIndex.h"
#include "Services/Catalog/SavedCatalog.h"
#include "Services/Feeds/FeedReader.h"
#include "Services/Feeds/SignedDocuments.h"

#include "Platform/LocalFolder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QSet>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <mutex>
#include <vector>

namespace Velmora {

// A read of one repository's index in progress: whoever asks for the same repository meanwhile waits for its end
// instead of reading it again.
class PendingIndexRead : public QObject
{
    Q_OBJECT
public:
    bool Done = false;
    QList<AppItemPtr> Apps;

    void Finish(const QList<AppItemPtr>& apps)
    {
        Done = true;
        Apps = apps;
        Q_EMIT Finished();
    }

Q_SIGNALS:
    void Finished();
};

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

// What a repository's index gave: its records and the checksum of its bytes, or nothing when the document was not
// a catalog.
struct IndexRecords
{
    QList<AppItemPtr> Apps;
    QByteArray Checksum;
};

// The records of a read with the package types the settings hide taken out.
QList<AppItemPtr> Shown(QList<AppItemPtr> apps, const DataService::AppTypeFilter& filter)
{
    apps.removeIf([&filter](const AppItemPtr& app) { return !filter.Shows(DataService::ClassifyAppType(app->AppType)); });
    return apps;
}

// A repository's index body read into records (of every package type) in the language taken when the read started.
// Run once; the body is the read's alone and is let go as it is read (an argument of QtConcurrent::run would be
// held by the call until it returns, next to the records).
struct IndexRead
{
    QByteArray Body;
    QString BaseUrl;
    QByteArray LanguageCode;

    std::optional<IndexRecords> operator()()
    {
        try {
            QByteArray checksum = SavedCatalog::ChecksumOf(Body);
            return IndexRecords{
                Feed::ReadIndexEntries(std::move(Body), BaseUrl, LanguageCode, [](const AppItem&) { return true; }),
                std::move(checksum)};
        } catch (const std::exception&) {
            return std::nullopt; // not a catalog, or out of memory: this repository contributes nothing
        }
    }
};

// Keeps the records of a read as the repository's saved catalog, off the interface thread; before anyone else holds
// the records, which the pages may amend once they have them. When the catalog saved before has the same key (the
// same index, read in the same language) and is whole, only its time is renewed.
QFuture<void> SaveCatalog(SavedCatalog::Key key, QList<AppItemPtr> apps, std::optional<SavedCatalog::Key> before)
{
    return QtConcurrent::run([key = std::move(key), apps = std::move(apps), before = std::move(before)] {
        try {
            if (before == key && SavedCatalog::IsWhole(key.BaseUrl))
                SavedCatalog::Renew(key.BaseUrl);
            else
                SavedCatalog::Save(key, apps);
        } catch (const std::exception&) {
            // no room to keep it (a full disk, say): the previous copy stays
        }
    });
}

// A repository's saved catalog read back, with the package types the settings hide taken out; nothing when there is
// no usable copy. `Renew` records that the server has just confirmed it.
struct SavedRead
{
    QString BaseUrl;
    QString PinnedKey;
    DataService::AppTypeFilter Filter;
    bool Renew = false;

    std::optional<SavedCatalog::Loaded> operator()() const
    {
        try {
            std::optional<SavedCatalog::Loaded> saved = SavedCatalog::Load(BaseUrl, PinnedKey);
            if (!saved)
                return std::nullopt;
            saved->Apps = Shown(std::move(saved->Apps), Filter);
            if (Renew)
                SavedCatalog::Renew(BaseUrl);
            return saved;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
};

// Whether a failed read means the repository could not be reached (refused, unknown name, timed out, a server
// error) rather than that it answered no: only then is its saved copy shown.
bool IsUnreachable(const Error& error)
{
    const auto* http = dynamic_cast<const Platform::HttpError*>(&error);
    return http && (http->Status() == 0 || http->Status() >= 500);
}

// Builds the search text of a read's records on the reader thread, before anyone else holds them, so that the first
// search typed into the catalog finds it made.
QFuture<void> BuildSearchText(std::shared_ptr<CatalogSearchIndex> index)
{
    return QtConcurrent::run(&Platform::IndexReader(), [index = std::move(index)] {
        try {
            index->BuildAll();
        } catch (...) {
            // out of memory: what is missing is built when a search needs it
        }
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

QCoro::Task<QList<AppItemPtr>> DataService::GetAppsFromRepositoryAsync(QString baseUrl)
{
    if (const auto cached = _appsCache.constFind(baseUrl); cached != _appsCache.constEnd())
        co_return *cached;
    if (const auto pending = _pendingReads.constFind(baseUrl); pending != _pendingReads.constEnd()) {
        const std::shared_ptr<PendingIndexRead> read = *pending;
        if (!read->Done)
            co_await qCoro(read.get(), &PendingIndexRead::Finished);
        // A copy: QCoro moves from a non-const lvalue handed to co_return, which would empty the list for the next.
        co_return QList<AppItemPtr>(read->Apps);
    }

    const auto read = std::make_shared<PendingIndexRead>();
    _pendingReads.insert(baseUrl, read);
    QList<AppItemPtr> apps;
    bool complete = false;
    std::shared_ptr<CatalogSearchIndex> searchText;
    ReadStatus status;
    bool offline = false;
    try {
        // The settings the records are read under are taken here, on the caller's thread, as the read starts.
        const QByteArray languageCode = GetCurrentLanguageCode().toUtf8();
        const AppTypeFilter filter = AppTypeFilter::Current();
        Platform::HttpClient client;
        const QString indexUrl = GetIndexUrl(baseUrl);
        const QString pinnedKey = PinnedKeyOf(baseUrl);
        // A pinned repository's index is checked before its records are taken.
        Feed::SignedDocuments::Check check = co_await Feed::SignedDocuments::BeginAsync(
            client, baseUrl, indexUrl, Feed::SignedDocuments::Kind::Index);
        // The index is asked for only if it changed since the saved catalog was read from it, when that catalog is
        // in this read's language.
        const QFuture<std::optional<SavedCatalog::Key>> peeking =
            QtConcurrent::run([baseUrl, pinnedKey] { return SavedCatalog::Peek(baseUrl, pinnedKey); });
        const std::optional<SavedCatalog::Key> saved = co_await peeking;
        Platform::HttpClient::Validators known;
        if (saved && saved->Language == languageCode)
            known = saved->Validators;
        Platform::HttpClient::Revision revision = co_await client.GetDocumentIfChangedAsync(indexUrl, known);
        QFuture<void> saving = QtFuture::makeReadyFuture();
        if (revision.Unchanged) {
            // Unchanged since it was read (and, for a pinned repository, verified): its saved records are taken.
            const QFuture<std::optional<SavedCatalog::Loaded>> loading =
                QtConcurrent::run(&Platform::IndexReader(), SavedRead{baseUrl, pinnedKey, filter, true});
            if (std::optional<SavedCatalog::Loaded> loaded = co_await loading) {
                apps = std::move(loaded->Apps);
                complete = true;
            } else {
                // The copy did not read back (damaged since it was peeked at, say): the index is read whole.
                revision = co_await client.GetDocumentIfChangedAsync(indexUrl, {});
            }
        }
        if (!revision.Unchanged) {
            check.Update(revision.Body);
            check.Finish();
            const QFuture<std::optional<IndexRecords>> reading =
                QtConcurrent::run(&Platform::IndexReader(), IndexRead{std::move(revision.Body), baseUrl, languageCode});
            if (std::optional<IndexRecords> records = co_await reading) {
                SavedCatalog::Key key{baseUrl, pinnedKey, languageCode, revision.Version, records->Checksum};
                // An index read again unchanged (from a server that gives no validators) is not saved again, unless
                // its saved catalog was damaged since.
                saving = SaveCatalog(std::move(key), records->Apps, saved);
                apps = Shown(std::move(records->Apps), filter);
                complete = true;
            }
        }
        if (complete && _searchTextAhead) {
            // The search text is built while the catalog is saved.
            searchText = std::make_shared<CatalogSearchIndex>(apps);
            const QFuture<void> built = BuildSearchText(searchText);
            co_await built;
        }
        co_await saving;
        status.Result = ReadStatus::Outcome::Read;
    } catch (const Platform::DocumentTooLargeError& e) {
        status = ReadStatus{ReadStatus::Outcome::TooLarge, e.Message(), e.DeclaredLength(), e.Limit()};
    } catch (const Feed::RefusedDocument& e) {
        status = ReadStatus{ReadStatus::Outcome::Refused, e.Message()};
    } catch (const Error& e) {
        // Unreachable or refused: this repository contributes nothing now and is asked again next time.
        status = ReadStatus{ReadStatus::Outcome::Unreachable, e.Message()};
        offline = IsUnreachable(e);
    } catch (const std::exception&) {
        status = ReadStatus{ReadStatus::Outcome::Unreachable, QString()};
    }
    if (offline) {
        // Shown from its last good read, and asked again next time like any repository that did not answer.
        const QFuture<std::optional<SavedCatalog::Loaded>> reading =
            QtConcurrent::run(&Platform::IndexReader(), SavedRead{baseUrl, PinnedKeyOf(baseUrl), AppTypeFilter::Current()});
        if (std::optional<SavedCatalog::Loaded> saved = co_await reading) {
            apps = std::move(saved->Apps);
            status.Result = ReadStatus::Outcome::Saved;
            status.SavedAt = saved->SavedAt;
        }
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
            partial(merged(false));
        }
    }
    co_return merged(true);
}

QCoro::Task<QList<AppItemPtr>> DataService::SearchAppsAsync(QString searchText, PartialApps partial)
{
    const QString lowerText = searchText.toLower();
    co_return co_await CollectAppsAsync(Listing::Search, lowerText, std::move(partial));
}

QCoro::Task<DataService::RankedApps> DataService::SearchAppsBestFirstAsync(QString searchText, PartialApps partial)
{
    co_return co_await CollectRankedAsync(std::move(searchText), std::move(partial));
}

QCoro::Task<DataService::RankedApps> DataService::CollectRankedAsync(QString searchText, PartialApps partial)
{
    const SearchRanking::Query query = SearchRanking::Query::Parse(searchText);
    const std::uint64_t version = _repositories->Version();
    const QList<RepositoryPtr> repositories = _repositories->Items();
    const std::size_t count = std::size_t(repositories.size());
    auto arrivals = std::make_shared<Arrivals<QList<AppItemPtr>>>(count);
    const std::vector<QCoro::Task<>> deliveries =
        StartReads(arrivals, repositories, [this](const QString& url) { return GetAppsFromRepositoryAsync(url); });
    // Each repository's ranked matches and the list they index.
    std::vector<std::optional<CatalogSearchIndex::RankedMatches>> matches(count);
    std::vector<QList<AppItemPtr>> lists(count);
    // All answers so far, best first: the keys are merged, and equal keys keep registry order, then list order.
    auto merged = [&] {
        // A stable counting sort of the hits by key: the keys are few and small, and a key's hits stay in
        // registry order, then list order.
        std::vector<std::uint32_t> starts(CatalogSearchIndex::KeyCount + 1, 0);
        std::size_t total = 0;
        for (std::size_t r = 0; r < count; ++r) {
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
        for (std::size_t r = 0; r < count; ++r) {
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
        RankedApps result;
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
            lists[i] = *arrivals->Results[i];
            const std::shared_ptr<CatalogSearchIndex> index = SearchIndexFor(url, lists[i]);
            CatalogSearchIndex::RankedMatches found;
            index->AppendRanked(query, AppTypeFilter::Current(), found);
            matches[i] = std::move(found);
        }
        taken = arrivals->Count;
        if (partial && taken < count && taken >= nextPartial) {
            nextPartial = taken * 2;
            partial(merged().Apps);
        }
    }
    co_return merged();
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
    _readStatus.remove(baseUrl);
    SavedCatalog::Remove(baseUrl);
}

QString DataService::PinnedKeyOf(const QString& baseUrl) const
{
    const QList<RepositoryPtr> repositories = _repositories->Items();
    for (const RepositoryPtr& repository : repositories) {
        if (repository->Url == baseUrl)
            return repository->PublicKey;
    }
    return QString();
}

QString DataService::ReadStatus::AgeText(const QDateTime& savedAt, const QDateTime& now)
{
    const qint64 seconds = std::max<qint64>(0, savedAt.secsTo(now));
    auto count = [](qint64 n, const char* unit) {
        return QStringLiteral("%1 %2%3 ago").arg(n).arg(QLatin1String(unit)).arg(n == 1 ? QString() : QStringLiteral("s"));
    };
    if (seconds < 60)
        return QStringLiteral("just now");
    if (seconds < 3600)
        return count(seconds / 60, "minute");
    if (seconds < 86400)
        return count(seconds / 3600, "hour");
    return count(seconds / 86400, "day");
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
    SavedCatalog::RemoveAll();
}

} // namespace Velmora

#include "DataService.moc"
