#pragma once

#include "Models/AppItem.h"
#include "Platform/Json.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace Velmora::Platform {
class HttpClient;
}

namespace Velmora {

// Reading an application's own entry.json into the record the details page shows.
class EntryDetails
{
public:
    // How much of an entry.json a record takes.
    enum class Trust {
        Whole,       // every key: an unsigned repository's entry, or one whose digest its signed index names
        Descriptive, // only what describes the application (its description and summary, screenshots and
                     // capabilities), never its identifier, an address, a version or a checksum
    };

    // Merges the entry's keys into `app` in the details page's order; a key replaces a field only when it yields a
    // non-empty text, lists only when the key holds an array. A damaged element skips only itself.
    static void Merge(AppItem& app, const Json::Object& entry, Trust trust = Trust::Whole);

    // An application's entry.json as far as its repository's index vouches for it. Of a repository without a
    // pinned key, the document as it comes, whole. Of a pinned one, the signed index is what is trusted: with the
    // digest the index names for the entry (`entrySha256`), the document must have exactly that digest and is taken
    // whole; without one, it must carry its own valid signature and is taken only as Descriptive, so that a
    // document signed for another application or for an older release cannot change what is installed. Throws
    // Feed::RefusedDocument (not kept for TakeRefusals: the caller says it) or the network's failure.
    struct BoundEntry
    {
        QByteArray Document;
        Trust Trusted = Trust::Whole;
    };
    static QCoro::Task<BoundEntry> GetBoundEntryAsync(Platform::HttpClient& client, QString repositoryUrl,
                                                      QString entryUrl, QString entrySha256);

    // The package addresses an index record names (its own and its versions'), each with its version and checksum,
    // relative addresses joined with the repository's root.
    static QList<AppVersionInfo> PackagesNamed(const AppItem& record);
    // The checksum `record` gives beside `address` (joined with the repository's root when relative): an empty
    // text when it names the address without one, nothing when it does not name the address.
    static std::optional<QString> ChecksumNamed(const AppItem& record, const QString& address);

    // How the details page's fetch of an entry.json went.
    struct EntryLoad
    {
        QString Refusal;     // the entry of a signed repository did not verify: why (else empty)
        QString Unreachable; // its server could not be reached or failed itself: the network's words (else empty)
    };
    // The details page's arrival: fetches the record's EntryJsonUrl (when it has one) and merges the document into
    // the record, as far as GetBoundEntryAsync trusts it; a checksum the signed index gives for an address then
    // holds wherever the address is named. Never fails: a failed fetch or a document that is not an object leaves
    // the record as it was. The entry of a signed repository that does not verify is refused and leaves the record
    // as it was too. The result says a refusal, or that the server could not be reached, for the page to say.
    static QCoro::Task<EntryLoad> LoadEntryJsonAsync(AppItemPtr app);
};

} // namespace Velmora
