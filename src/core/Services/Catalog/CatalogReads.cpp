// The catalog reads: each repository's index read into records, or its saved catalog taken instead; the records
// cached by repository address, and how each read went.

#include "Services/Catalog/CatalogReads.h"

#include "Platform/Async.h"
#include "Platform/HttpClient.h"
#include "Services/Catalog/CatalogSearchIndex.h"
#include "Services/Catalog/DataService.h"
#include "Services/Catalog/RepositoryCollection.h"
#include "Services/Catalog/SavedCatalog.h"
#include "Services/Feeds/FeedFormat.h"
#include "Services/Feeds/FeedReader.h"
#include "Services/Feeds/SignedDocuments.h"
#include "Services/Pictures/RepositoryPictures.h"

#include <QCoreApplication>
#include <QDir>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>

#include <algorithm>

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
// Run once; the body is the read's alone and is let go as it is read (an argument of the run would be held by the
// call until it returns, next to the records).
struct IndexRead
{
    QByteArray Body;
    QString BaseUrl;
    QByteArray LanguageCode;

    // The records; nothing when the document is not a catalog (NotACatalog then says why) or memory ran out.
    std::optional<IndexRecords> operator()()
    {
        // A page in the index's place (a captive portal's sign-in, a server's error page) says so in plain words.
        const auto first = std::find_if_not(Body.cbegin(), Body.cend(),
                                            [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
        const bool page = first != Body.cend() && *first == '<';
        try {
            QByteArray checksum = SavedCatalog::ChecksumOf(Body);
            return IndexRecords{
                Feed::ReadIndexEntries(std::move(Body), BaseUrl, LanguageCode, [](const AppItem&) { return true; }),
                std::move(checksum)};
        } catch (const Json::JsonError& error) {
            *NotACatalog = page ? QStringLiteral("index.json is a web page, not a catalog")
                                : QStringLiteral("index.json is not a catalog (%1)").arg(error.Message());
        } catch (const std::exception&) {
            // out of memory: this repository contributes nothing
        }
        return std::nullopt;
    }

    std::shared_ptr<QString> NotACatalog = std::make_shared<QString>();
};

// Keeps the records of a read as the repository's saved catalog, off the interface thread; before anyone else holds
// the records, which the pages may amend once they have them. When the catalog saved before has the same key (the
// same index, read in the same language) and is whole, only its time is renewed.
QFuture<void> SaveCatalog(SavedCatalog::Key key, QList<AppItemPtr> apps, std::optional<SavedCatalog::Key> before)
{
    return Platform::Run([key = std::move(key), apps = std::move(apps), before = std::move(before)] {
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
    return http && http->Unreachable();
}

// Builds the search text of a read's records on the thread pool, before anyone else holds them, so that the first
// search typed into the catalog finds it made.
QFuture<void> BuildSearchText(std::shared_ptr<CatalogSearchIndex> index)
{
    return Platform::Run([index = std::move(index)] {
        try {
            index->BuildAll();
        } catch (...) {
            // out of memory: what is missing is built when a search needs it
        }
    });
}

} // namespace

CatalogReads::CatalogReads(const RepositoryCollection& repositories)
    : _repositories(repositories), _changes(std::make_unique<CatalogChanges>())
{
    // The pages connect to it: it belongs to the interface thread, whichever thread made the service.
    if (QCoreApplication* app = QCoreApplication::instance(); app && _changes->thread() != app->thread())
        _changes->moveToThread(app->thread());
}

CatalogReads::~CatalogReads() = default;

QCoro::Task<QList<AppItemPtr>> CatalogReads::GetAppsAsync(QString baseUrl)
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
    ReadResult result;
    if (_savedFirst)
        co_await ReadSavedAsync(baseUrl, result);
    if (!result.SavedFirst)
        co_await ReadAsync(baseUrl, result);
    // A read the caches were cleared of meanwhile (the cache cleared, the repository removed) is handed to those
    // who waited for it, but not kept.
    const auto current = _pendingReads.constFind(baseUrl);
    const bool kept = current != _pendingReads.constEnd() && *current == read;
    if (kept) {
        _pendingReads.erase(current);
        _readStatus.insert(baseUrl, result.Status);
        if (result.Complete) {
            _searchIndex.insert(baseUrl, result.SearchText);
            _appsCache.insert(baseUrl, result.Apps);
        }
        if (result.SavedFirst)
            _shownSaved.insert(baseUrl, *result.ShownKey);
    }
    read->Finish(result.Apps);
    if (kept) {
        Q_EMIT _changes->RepositoryChanged(baseUrl);
        if (result.SavedFirst)
            RefreshAsync(baseUrl); // runs on by itself; ends with another RepositoryChanged
    }
    co_return result.Apps;
}

QCoro::Task<> CatalogReads::ReadSavedAsync(QString baseUrl, ReadResult& result)
{
    const QFuture<std::optional<SavedCatalog::Loaded>> reading = Platform::Run(
        SavedRead{baseUrl, PinnedKeyOf(baseUrl), DataService::AppTypeFilter::Current()});
    std::optional<SavedCatalog::Loaded> saved = co_await reading;
    if (!saved)
        co_return;
    result.Apps = std::move(saved->Apps);
    result.Complete = true;
    result.SavedFirst = true;
    result.ShownKey = std::move(saved->SavedUnder);
    result.Status.Result = RepositoryReadStatus::Outcome::Saved;
    result.Status.SavedAt = saved->SavedAt;
    result.Status.Updating = true;
}

QCoro::Task<> CatalogReads::RefreshAsync(QString baseUrl)
{
    const auto token = std::make_shared<int>();
    _refreshes.insert(baseUrl, token);
    ReadResult result;
    result.ShownKey = _shownSaved.value(baseUrl);
    result.Shown = _appsCache.value(baseUrl);
    const QDateTime savedAt = _readStatus.value(baseUrl).SavedAt;
    try {
        co_await ReadAsync(baseUrl, result);
    } catch (...) {
        result.Status = RepositoryReadStatus{RepositoryReadStatus::Outcome::Unreachable, QString()};
    }
    // Forgotten meanwhile (the cache cleared, the repository removed): nothing is kept.
    const auto current = _refreshes.constFind(baseUrl);
    if (current == _refreshes.constEnd() || *current != token)
        co_return;
    _refreshes.erase(current);
    if (result.Complete && !result.KeptShown) {
        _shownSaved.remove(baseUrl);
        _searchIndex.insert(baseUrl, result.SearchText);
        _appsCache.insert(baseUrl, result.Apps);
        if (_replaced)
            _replaced(baseUrl);
    } else if (result.Status.Result != RepositoryReadStatus::Outcome::Saved) {
        // It answered, but with no catalog: the saved records stay shown, and the status says what went wrong.
        result.Status.SavedAt = savedAt;
    }
    _readStatus.insert(baseUrl, result.Status);
    Q_EMIT _changes->RepositoryChanged(baseUrl);
}

QCoro::Task<> CatalogReads::ReadAsync(QString baseUrl, ReadResult& result)
{
    using Outcome = RepositoryReadStatus::Outcome;
    bool offline = false;
    try {
        co_await ReadOnlineAsync(baseUrl, result);
        result.Status = result.NotACatalog.isEmpty() ? RepositoryReadStatus{Outcome::Read, QString()}
                                                     : RepositoryReadStatus{Outcome::NotACatalog, result.NotACatalog};
        if (result.Complete)
            result.Status.ReadAt = QDateTime::currentDateTimeUtc();
    } catch (const Platform::DocumentTooLargeError& e) {
        result.Status = RepositoryReadStatus{Outcome::TooLarge, e.Message(), e.DeclaredLength(), e.Limit()};
    } catch (const Feed::RefusedDocument& e) {
        result.Status = RepositoryReadStatus{Outcome::Refused, e.Message()};
    } catch (const Error& e) {
        // Unreachable or refused: this repository contributes nothing now and is asked again next time.
        result.Status = RepositoryReadStatus{Outcome::Unreachable, e.Message()};
        offline = IsUnreachable(e);
    } catch (const std::exception&) {
        result.Status = RepositoryReadStatus{Outcome::Unreachable, QString()};
    }
    if (!offline)
        co_return;
    if (result.ShownKey) {
        // Its saved catalog is on the screen already.
        result.Status.Result = Outcome::Saved;
        result.Status.SavedAt = _readStatus.value(baseUrl).SavedAt;
        co_return;
    }
    // Shown from its last good read, and asked again next time like any repository that did not answer.
    const QFuture<std::optional<SavedCatalog::Loaded>> reading =
        Platform::Run(SavedRead{baseUrl, PinnedKeyOf(baseUrl), DataService::AppTypeFilter::Current()});
    if (std::optional<SavedCatalog::Loaded> saved = co_await reading) {
        result.Apps = std::move(saved->Apps);
        result.Status.Result = Outcome::Saved;
        result.Status.SavedAt = saved->SavedAt;
    }
}

QCoro::Task<> CatalogReads::ReadOnlineAsync(QString baseUrl, ReadResult& result)
{
    // The settings the records are read under are taken here, on the caller's thread, as the read starts.
    const QByteArray languageCode = Feed::LanguageCode().toUtf8();
    const DataService::AppTypeFilter filter = DataService::AppTypeFilter::Current();
    Platform::HttpClient client;
    const QString indexUrl = Feed::IndexUrl(baseUrl);
    const QString pinnedKey = PinnedKeyOf(baseUrl);
    // A pinned repository's index is checked before its records are taken.
    Feed::SignedDocuments::Check check =
        co_await Feed::SignedDocuments::BeginAsync(client, baseUrl, indexUrl, Feed::SignedDocuments::Kind::Index);
    // The index is asked for only if it changed since the saved catalog was read from it, when that catalog is in
    // this read's language.
    const QFuture<std::optional<SavedCatalog::Key>> peeking =
        Platform::Run([baseUrl, pinnedKey] { return SavedCatalog::Peek(baseUrl, pinnedKey); });
    const std::optional<SavedCatalog::Key> saved = co_await peeking;
    Platform::HttpClient::Validators known;
    if (saved && saved->Language == languageCode)
        known = saved->Validators;
    Platform::HttpClient::Revision revision = co_await client.GetDocumentIfChangedAsync(indexUrl, known);
    QFuture<void> saving = QtFuture::makeReadyFuture();
    if (revision.Unchanged && saved && result.ShownKey == saved) {
        // Unchanged, and its saved records are those shown already: they stay.
        result.Apps = result.Shown;
        result.Complete = true;
        result.KeptShown = true;
        saving = Platform::Run([baseUrl] { SavedCatalog::Renew(baseUrl); });
    } else if (revision.Unchanged) {
        // Unchanged since it was read (and, for a pinned repository, verified): its saved records are taken.
        const QFuture<std::optional<SavedCatalog::Loaded>> loading =
            Platform::Run(SavedRead{baseUrl, pinnedKey, filter, true});
        if (std::optional<SavedCatalog::Loaded> loaded = co_await loading) {
            result.Apps = std::move(loaded->Apps);
            result.Complete = true;
        } else {
            // The copy did not read back (damaged since it was peeked at, say): the index is read whole.
            revision = co_await client.GetDocumentIfChangedAsync(indexUrl, {});
        }
    }
    if (!revision.Unchanged) {
        check.Update(revision.Body);
        check.Finish();
        const qint64 bodyBytes = revision.Body.size();
        IndexRead read{std::move(revision.Body), baseUrl, languageCode};
        const std::shared_ptr<QString> notACatalog = read.NotACatalog;
        // Read side by side with the other repositories' indexes, within the pool's memory bound for reads.
        const QFuture<std::optional<IndexRecords>> reading = Platform::RunHolding(bodyBytes, std::move(read));
        std::optional<IndexRecords> records = co_await reading;
        result.NotACatalog = *notACatalog;
        if (records) {
            SavedCatalog::Key key{baseUrl, pinnedKey, languageCode, revision.Version, records->Checksum};
            // An index read again unchanged (from a server that gives no validators) is not saved again, unless its
            // saved catalog was damaged since.
            saving = SaveCatalog(std::move(key), records->Apps, saved);
            result.Apps = Shown(std::move(records->Apps), filter);
            result.Complete = true;
        }
    }
    if (result.Complete && _searchTextAhead && !result.KeptShown) {
        // The search text is built while the catalog is saved.
        result.SearchText = std::make_shared<CatalogSearchIndex>(result.Apps);
        const QFuture<void> built = BuildSearchText(result.SearchText);
        co_await built;
    }
    co_await saving;
}

std::shared_ptr<CatalogSearchIndex> CatalogReads::SearchIndexFor(const QString& baseUrl, const QList<AppItemPtr>& apps)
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

void CatalogReads::Forget(const QString& baseUrl)
{
    _appsCache.remove(baseUrl);
    _searchIndex.remove(baseUrl);
    _pendingReads.remove(baseUrl);
    _readStatus.remove(baseUrl);
    _refreshes.remove(baseUrl);
    _shownSaved.remove(baseUrl);
    SavedCatalog::Remove(baseUrl);
    Q_EMIT _changes->RepositoryChanged(baseUrl);
}

void CatalogReads::Clear()
{
    _appsCache.clear();
    _searchIndex.clear();
    _pendingReads.clear();
    _readStatus.clear();
    _refreshes.clear();
    _shownSaved.clear();
    // The copies the reads keep on disk go too: what was downloaded, and the saved catalogs.
    Platform::HttpClient::ClearDiskCache();
    SavedCatalog::RemoveAll();
    QDir(RepositoryPictures::Folder()).removeRecursively();
}

QString CatalogReads::PinnedKeyOf(const QString& baseUrl) const
{
    const QList<RepositoryPtr> repositories = _repositories.Items();
    for (const RepositoryPtr& repository : repositories) {
        if (repository->Url == baseUrl)
            return repository->PublicKey;
    }
    return QString();
}

QString RepositoryReadStatus::AgeText(const QDateTime& savedAt, const QDateTime& now)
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

} // namespace Velmora

#include "CatalogReads.moc"
