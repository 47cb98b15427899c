#pragma once

#include "Platform/Error.h"
#include "Platform/Signature.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

namespace Velmora::Platform {
class HttpClient;
}

namespace Velmora::Feed {

// A document of a repository whose key is pinned, refused: unsigned, signed by another key, changed, or (an index)
// older than one already accepted. The message names the document and says why.
class RefusedDocument : public Error
{
public:
    using Error::Error;
};

// The documents of a signed repository. Once a repository's key is pinned in the registry, each of its index.json
// and entry.json is checked against the signature beside it (the document's address with ".minisig" added) before
// anything of it is used; a document that does not verify is refused whole, and an index signed earlier than the
// newest one already accepted from that repository is refused as a rollback. Documents of repositories without a
// pinned key are read as they come. Usable from any thread.
class SignedDocuments
{
public:
    enum class Kind { Index, Entry };

    // The address of a document's signature: its path with ".minisig" added, the query kept.
    static QString SignatureUrl(const QString& documentUrl);
    // The signature file at `signatureUrl`, read no further than one byte past the largest signature file
    // (Signature::SignatureFile::MaxFileBytes), so that a server sending without end is not read on. Throws the
    // network's failure (Platform::HttpError) as HttpClient::GetAsync does.
    static QCoro::Task<QByteArray> FetchSignatureAsync(Platform::HttpClient& client, QString signatureUrl);

    // The pinned keys, by repository root: the registry publishes them whenever it is read or changed.
    static void SetPinnedKeys(const QHash<QString, QString>& keysByRepository);
    // The key pinned for a repository root (its base64 line), or an empty text.
    static QString PinnedKey(const QString& repositoryUrl);

    // One document being read and checked, piece by piece as it arrives. A document of a repository without a
    // pinned key passes unchecked.
    class Check
    {
    public:
        Check() = default;
        bool Pinned() const noexcept { return _verifier.has_value(); }
        void Update(QByteArrayView piece);
        // Throws RefusedDocument when the document does not verify or is a rolled-back index; an accepted index's
        // signing time is remembered.
        void Finish();

    private:
        friend class SignedDocuments;
        QString _repositoryUrl;
        QString _documentUrl;
        Kind _kind = Kind::Entry;
        bool _said = true;
        std::optional<Platform::Signature::Verifier> _verifier;
    };

    // Starts the check of the document at `documentUrl` of the repository `repositoryUrl`: for a pinned repository,
    // its signature is fetched first (a missing or unreadable one refuses the document at once). A server that cannot
    // be reached, or fails (a 5xx), is the network's failure (Platform::HttpError), not a refusal: an outage.
    static QCoro::Task<Check> BeginAsync(Platform::HttpClient& client, QString repositoryUrl, QString documentUrl,
                                         Kind kind, bool said = true);
    // The same with a given key, pinned or not yet. A repository being added says its refusal itself, as the
    // addition's failure: `said` false keeps it out of TakeRefusals.
    static QCoro::Task<Check> BeginWithKeyAsync(Platform::HttpClient& client, Platform::Signature::PublicKey key,
                                                QString repositoryUrl, QString documentUrl, Kind kind,
                                                bool said = true);

    // The one read of a repository's document outside the catalog's streamed index: the document as
    // HttpClient::GetUtf8Async gives it, after its check when the repository is pinned. Throws RefusedDocument or
    // the network's failure. A caller that says the refusal itself (the details page) passes `said` false.
    static QCoro::Task<QByteArray> GetCheckedAsync(Platform::HttpClient& client, QString repositoryUrl,
                                                   QString documentUrl, Kind kind, bool said = true);

    // The newest signing time accepted from a repository's index under a key (by its id), or nothing. It is kept in
    // signed_timestamps.json and, in case that file is damaged or lost, beside the repository's saved catalog.
    static std::optional<qint64> NewestAccepted(const QString& repositoryUrl, const QString& keyId);

    // The refusals since the last call, one sentence each and each once, for the user (the command line's standard
    // error, the home page's status); the list is emptied.
    static QStringList TakeRefusals();
    // The refusals not yet taken, left in place.
    static QStringList PendingRefusals();

private:
    [[noreturn]] static void Refuse(const QString& documentUrl, const QString& reason, bool said = true);
    static void AcceptTimestamp(const Check& check);
};

} // namespace Velmora::Feed
