#pragma once

#include "Models/AppItem.h"
#include "Services/Catalog/SavedCatalog.h"

#include <QCoro/QCoroTask>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace Velmora {

class CatalogSearchIndex;
class PendingIndexRead;
class RepositoryCollection;

// How the last read of a repository's index went, for the pages and the command line to say. Kept until the
// repository is read again; forgotten with the caches.
struct RepositoryReadStatus
{
    enum class Outcome {
        NotRead,     // not asked yet, or forgotten since
        Read,        // it answered with a catalog
        NotACatalog, // it answered with a document that is not a catalog (an HTML page, broken JSON): Message says why
        Unreachable, // no answer: refused, unknown name, timed out, an error status
        Saved,       // no answer (refused, unknown name, timed out, a server error): shown from its saved copy
        TooLarge,    // its index is larger than Velmora reads; refused unread when its length said so
        Refused,     // it answered, but its pinned key did not verify the index (said with the refusals)
    };
    Outcome Result = Outcome::NotRead;
    QString Message;           // the failure in the network layer's words; empty when it was read
    qint64 DeclaredLength = -1; // TooLarge: the length the server declared, -1 when it declared none
    qint64 Limit = 0;           // TooLarge: the most Velmora reads
    QDateTime SavedAt = QDateTime(); // Saved: when the copy shown was read online
    QDateTime ReadAt = QDateTime();  // Read: when the records shown were read (or confirmed unchanged) online
    // Saved: the copy is shown while a fresh read of the repository is under way (the interface's start), rather
    // than because the repository could not be reached.
    bool Updating = false;
    // "3 hours ago", "just now": the age of a saved copy as the command line gives it.
    static QString AgeText(const QDateTime& savedAt, const QDateTime& now);
};

// Tells the pages that what is shown of a repository changed: its records (a fresh read replaced the saved ones
// shown first) or its read status (a read ended, it was forgotten). Lives on the interface thread.
class CatalogChanges : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void RepositoryChanged(const QString& baseUrl);
};

// The catalog reads of the registry's repositories: each repository's index read into records (or its saved catalog
// taken instead), the records cached by repository address with their search text, and how each read went. Belongs
// to the interface thread; the parsing and the saved catalog's files are done off it.
class CatalogReads
{
public:
    // `repositories` (the registry, which outlives this) gives the key each repository pins.
    explicit CatalogReads(const RepositoryCollection& repositories);
    ~CatalogReads();
    CatalogReads(const CatalogReads&) = delete;
    CatalogReads& operator=(const CatalogReads&) = delete;

    // A repository's records, with the package types the settings hide left out: from the cache, from a read of
    // the same repository already under way, or from a new read. Never throws for the repository's sake: one that
    // fails contributes nothing (or its saved catalog, when it cannot be reached) and its status says why.
    //
    // With SetSavedFirst, a repository not read yet that has a saved catalog is answered from it at once (its status
    // Saved and Updating), and the fresh read runs behind it: when it ends, its records replace the cached ones (or
    // the saved ones stay, when it failed) and Changes() says so. Otherwise the answer waits for the fresh read.
    QCoro::Task<QList<AppItemPtr>> GetAppsAsync(QString baseUrl);
    RepositoryReadStatus StatusOf(const QString& baseUrl) const { return _readStatus.value(baseUrl); }
    // The records shown of a repository now: its cached list, empty when it has none; never starts a read.
    QList<AppItemPtr> ShownApps(const QString& baseUrl) const { return _appsCache.value(baseUrl); }
    CatalogChanges& Changes() noexcept { return *_changes; }

    // Whether reads answer from the saved catalog first (the interface) or wait for the fresh read (the default:
    // the command line, whose every answer is the repository's as it is now).
    void SetSavedFirst(bool savedFirst) { _savedFirst = savedFirst; }
    // Called when a fresh read replaced the records of a repository that others may have counted.
    void OnRecordsReplaced(std::function<void(const QString& baseUrl)> replaced) { _replaced = std::move(replaced); }

    // The lower-cased search text of a repository's cached list, built on first use and dropped with the list.
    std::shared_ptr<CatalogSearchIndex> SearchIndexFor(const QString& baseUrl, const QList<AppItemPtr>& apps);

    // Whether a read builds its records' search text before handing them out (the default), so that the first
    // keystroke finds it made; otherwise the first search or category listing that walks them builds it.
    void SetSearchTextAhead(bool ahead) { _searchTextAhead = ahead; }

    // Forgets what is held for one repository (its saved catalog too), or for all of them.
    void Forget(const QString& baseUrl);
    void Clear();

private:
    // What one read of a repository gave; filled as the read goes, so that a failure keeps what was taken before it.
    struct ReadResult
    {
        QList<AppItemPtr> Apps;
        bool Complete = false; // a whole catalog was taken (read online, or its unchanged saved copy)
        std::shared_ptr<CatalogSearchIndex> SearchText;
        RepositoryReadStatus Status;
        QString NotACatalog; // why the index that arrived is not a catalog; empty when it is one
        // The saved catalog was taken to be shown first (the status is then Saved and Updating).
        bool SavedFirst = false;
        // A fresh read behind the saved catalog already shown: that copy is not loaded again, neither when the
        // index is unchanged nor when the repository cannot be reached.
        std::optional<SavedCatalog::Key> ShownKey;
        QList<AppItemPtr> Shown;
        bool KeptShown = false; // the index is unchanged: the records shown stay (Apps is Shown)
    };
    // The saved catalog, when there is one, taken as the answer of a repository not read yet.
    QCoro::Task<> ReadSavedAsync(QString baseUrl, ReadResult& result);
    // The fresh read behind the saved catalog shown first: its records replace the shown ones when it gives a
    // catalog; else the shown ones stay, with the status of the read.
    QCoro::Task<> RefreshAsync(QString baseUrl);
    // Reads the repository: online, else, when it cannot be reached, from its saved catalog.
    QCoro::Task<> ReadAsync(QString baseUrl, ReadResult& result);
    // Asks for the repository's index and takes its records (or, when it is unchanged, its saved records); throws
    // what the network, the signature check or the saved catalog's peek throws.
    QCoro::Task<> ReadOnlineAsync(QString baseUrl, ReadResult& result);
    // The key the registry pins for a repository (empty when none): a saved copy is shown only under the key it
    // was checked with.
    QString PinnedKeyOf(const QString& baseUrl) const;

    const RepositoryCollection& _repositories;
    QHash<QString, QList<AppItemPtr>> _appsCache;
    QHash<QString, std::shared_ptr<CatalogSearchIndex>> _searchIndex;
    QHash<QString, std::shared_ptr<PendingIndexRead>> _pendingReads; // reads in progress, by repository
    QHash<QString, RepositoryReadStatus> _readStatus;
    QHash<QString, std::shared_ptr<int>> _refreshes;            // fresh reads behind a saved catalog shown first
    QHash<QString, SavedCatalog::Key> _shownSaved;              // the saved copy each such repository shows
    std::unique_ptr<CatalogChanges> _changes;
    std::function<void(const QString&)> _replaced;
    bool _searchTextAhead = true;
    bool _savedFirst = false;
};

} // namespace Velmora
