/*
 * Checks a Velmora repository the way the client reads it, whether the repository is served over
 * http(s) or is a local folder, and gathers findings that each name a rule of RuleTable.
 * RepositoryLinter::LintAsync makes a Linter that writes into a LintReport. RunAsync opens the
 * target, reads and parses index.json, checks the index's signature when it names a public_key,
 * finds the entry list, and lints the entries eight at a time. Each entry gets kind, translation
 * and Markdown checks, a read as the catalog reads it, an id check and an app_url check, and may
 * then have its entry.json fetched and merged, its fields compared, and its addresses and package
 * checksums checked. Entries share the probe cache, the table of ids already seen and the index's
 * key, while each entry's findings are kept apart until they are appended in index order.
 */
#include "Services/Lint/RepositoryLint.h"

#include "Platform/Error.h"
#include "Platform/HttpClient.h"
#include "Platform/Json.h"
#include "Platform/LocalFolder.h"
#include "Services/Catalog/DataService.h"
#include "Services/Versions/VersionComparer.h"
#include "Services/Feeds/EntryDetails.h"
#include "Services/Feeds/FeedFormat.h"
#include "Services/Feeds/FeedReader.h"
#include "Services/Feeds/SignedDocuments.h"
#include "Platform/Signature.h"
#include "Services/Markdown/MarkdownRenderer.h"
#include "Services/Versions/VersionSort.h"
#include "Platform/Text.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>
#include <tuple>
#include <vector>

namespace Velmora::Lint {

namespace {

using Platform::HttpClient;

// Each row is an id, a severity and the message that Add puts into a finding. RuleById finds rows
// by comparing ids exactly, so any id passed to Add must be spelled as it is in a row here.
// Rules() gives out the table in this order.
constexpr LintRule RuleTable[] = {
    // Documents
    {"index-unreadable", Severity::Error, "index.json cannot be read, so Velmora shows nothing of this repository"},
    {"not-utf8", Severity::Error, "the document is not valid UTF-8"},
    {"json-syntax", Severity::Error, "the document is not valid JSON"},
    {"wrong-kind", Severity::Error, "a value has the wrong JSON kind; Velmora reads it as missing"},
    {"no-app-list", Severity::Error, "index.json has neither an \"apps\" array nor a \"packages\" object"},
    {"both-lists", Severity::Warning, "index.json has both \"apps\" and \"packages\"; Velmora reads only \"apps\""},
    {"entry-skipped", Severity::Error, "Velmora skips this entry"},
    {"duplicate-id", Severity::Error, "another entry has the same id; installs and updates mix the two up"},
    {"entry-unreadable", Severity::Warning, "the entry's entry.json cannot be read; the details page shows only the index's fields"},
    // Fields
    {"missing-title", Severity::Error, "the entry has no title (nor name); Velmora lists it without a name"},
    {"missing-summary", Severity::Warning, "the entry has no summary (nor description)"},
    {"missing-version", Severity::Warning, "the entry has no version and no versions; updates cannot be found"},
    {"unknown-category", Severity::Warning, "the category is not one of Velmora's; the entry is listed under \"other\""},
    {"ungoverned-app-type", Severity::Warning, "no package-type setting governs this app_type; it is hidden as soon as a user hides any type"},
    {"version-order", Severity::Warning, "versions compare equal or sort unexpectedly under Velmora's version order"},
    {"missing-translation", Severity::Warning, "a localised text has only one of \"en\" and \"ru\""},
    // Addresses
    {"address-missing", Severity::Error, "the address does not lead to a file of the repository"},
    {"address-unresolved", Severity::Error, "the address is still relative once Velmora combines it (is app_url an absolute address?), so it cannot be fetched"},
    {"address-outside", Severity::Error, "the address climbs out of the repository's folder"},
    {"app-url-elsewhere", Severity::Warning, "the absolute app_url points somewhere other than the repository itself"},
    {"insecure-http", Severity::Warning, "the address uses http where https is expected"},
    {"dot-segments", Severity::Warning, "the address has \".\" or \"..\" segments, which the client resolves before asking"},
    {"file-name-refused", Severity::Error, "Velmora refuses this file name: no plain name remains"},
    {"file-name-changed", Severity::Warning, "Velmora saves this file under another name: only the last plain segment is kept"},
    // Descriptions
    {"markdown-unclosed-code", Severity::Warning, "a ``` code block is never closed: the rest of the description shows as code"},
    {"link-without-target", Severity::Warning, "the details page shows this link but it opens nothing (only http, https and mailto open)"},
    // Packages
    {"checksum-mismatch", Severity::Error, "the package's SHA-256 is not its \"sha256\"; Velmora deletes the download and installs nothing"},
    {"checksum-missing", Severity::Warning, "the package has no \"sha256\" (64 hexadecimal digits) beside its address, so a swapped package cannot be told"},
    // Signatures (a repository whose index names a "public_key")
    {"public-key-unreadable", Severity::Error, "\"public_key\" is not a minisign public key, so no signature of this repository can be checked"},
    {"signature-missing", Severity::Error, "the document has no signature beside it (its name with \".minisig\"); Velmora refuses it once the key is pinned"},
    {"signature-invalid", Severity::Error, "the document's signature does not verify with the index's public_key; Velmora refuses it once the key is pinned"},
    {"entry-digest-missing", Severity::Warning, "the index names no \"entry_sha256\" for this entry.json, so Velmora takes only its description, summary, screenshots and capabilities, never its id, addresses, versions or checksums"},
    {"entry-digest-mismatch", Severity::Error, "the entry.json's SHA-256 is not the index's \"entry_sha256\"; in a signed repository Velmora refuses it"},
    {"signature-no-timestamp", Severity::Warning, "the index's trusted comment has no \"timestamp:\", so an older copy of the index cannot be told from a newer one"},
    // Sizes
    {"index-too-large", Severity::Error, "index.json is larger than Velmora reads"},
    {"too-many-entries", Severity::Error, "index.json lists more entries than Velmora reads; the rest are ignored"},
    {"entries-not-fetched", Severity::Warning, "the checker asked for the entry.json and addresses of the first entries only; the others were checked from the index alone"},
    {"image-too-large", Severity::Warning, "the image is far larger than Velmora shows it"},
};

// Larger than Velmora shows them by far: an icon is shown at most 100 px wide, a banner or screenshot a screen wide.
constexpr int MaxIconPixels = 1024;
// CheckImageAsync flags an icon that is more than 1024 px on either side, and otherwise one whose
// known size is more than 1 MiB (1,048,576 bytes).
constexpr qint64 MaxIconBytes = 1024 * 1024;
constexpr int MaxPicturePixels = 4096;
// Banners and screenshots use the feed's own picture bound, so the checker and the client agree on
// it.
constexpr qint64 MaxPictureBytes = Feed::MaxPictureBytes;

// Entries checked side by side, and how many entries of a served repository are asked for their entry.json and
// addresses (each entry costs a few requests).
constexpr qsizetype EntriesSideBySide = 8;
// Applies only to a served repository. In folder mode every entry is fetched whole.
constexpr qsizetype MaxFetchedEntries = RepositoryLinter::MaxFetchedEntries;

// The text fields of an entry that Velmora reads as strings, and those that may also be localised objects.
using namespace Feed::EntryKey;
// CheckKinds reports any of these that is present with a kind other than string or null. A null
// counts as absent.
constexpr std::string_view StringFields[] = {Id,      Title,  Name,        Author, Creator, Size,   Version, Category, Os,
                                             AppType, DownloadUrl, CerUrl, MinVer, Icon,    Banner, AppUrl,  BaseUrl,
                                             Sha256,  EntrySha256};
// These may also be objects keyed by language. CheckTranslations compares their "en" and "ru"
// members, and CheckDescriptions renders only the description.
constexpr std::string_view LocalizedFields[] = {Summary, Description};

// Gives the kind with its article, for finding details such as "a number where a string is read".
// The empty result can be reached only by a value outside the six cases.
QString KindName(Json::Kind kind)
{
    switch (kind) {
    case Json::Kind::Null: return QStringLiteral("null");
    case Json::Kind::Boolean: return QStringLiteral("a boolean");
    case Json::Kind::Number: return QStringLiteral("a number");
    case Json::Kind::String: return QStringLiteral("a string");
    case Json::Kind::Array: return QStringLiteral("an array");
    case Json::Kind::Object: return QStringLiteral("an object");
    }
    return QString();
}

// Uses the explicit size because a string_view need not end in a null. Rule ids, messages and JSON
// keys all go through here.
QString Key(std::string_view key)
{
    return QString::fromUtf8(key.data(), qsizetype(key.size()));
}

using Platform::LocalFolder;

// Width and height of a PNG from its header, or nothing for another format.
std::optional<std::pair<quint32, quint32>> PngSize(const QByteArray& head)
{
    // 24 bytes are the 8-byte PNG signature, the first chunk's length and type, and then the IHDR
    // width and height as big-endian 32-bit values at offsets 16 and 20. For a shorter head or
    // another format the result is nothing, and CheckImageAsync then judges the image by its byte
    // size alone.
    if (head.size() < 24 || !head.startsWith("\x89PNG\r\n\x1a\n"))
        return std::nullopt;
    // Each byte goes through quint8 before it is widened, so that a char above 0x7F does not
    // sign-extend. For example, bytes 00 00 04 00 give 1024.
    auto be32 = [&head](int at) {
        return (quint32(quint8(head[at])) << 24) | (quint32(quint8(head[at + 1])) << 16)
               | (quint32(quint8(head[at + 2])) << 8) | quint32(quint8(head[at + 3]));
    };
    return std::pair{be32(16), be32(20)};
}

// What probing an address found.
struct Probe
{
    // Set true in folder mode also for a file that was too large to read whole, so that callers
    // can report the size instead of a missing file.
    bool Found = false;
    qint64 Size = -1;  // -1 when not known
    QByteArray Head;   // the first bytes, for the image checks
    QByteArray Body;   // the whole document, when it was asked for
    // True when a whole-document read went past HttpClient::DefaultMaxTextBytes. Body is then
    // empty.
    bool TooLarge = false;
    QString Problem;   // why it was not found
};

enum class Place { Inside, Outside, Escapes };

// One Linter serves one RunAsync. Its probe cache, id table and key are kept across every entry of
// that run.
class Linter
{
public:
    // Keeps only a reference to the report. LintAsync holds the report and the linter in the same
    // frame, so the report outlives every write.
    explicit Linter(LintReport& report) : _report(report) {}

    QCoro::Task<> RunAsync(QString target);

private:
    // Served or folder mode, and the repository's root. Throws Error for a target that is neither.
    void OpenTarget(const QString& target);
    // index.json read, parsed and its signature checked; nothing when no entry can be checked.
    QCoro::Task<std::optional<Json::Value>> ReadIndexAsync();
    // The list of entries Velmora reads from the index, as the catalog finds it; nothing when there is none.
    std::optional<Feed::IndexList> ReadList(const Json::Value& document);
    // Builds a finding from the rule's row, adding `detail` in parentheses when it is given.
    void Add(QList<Finding>& out, std::string_view rule, const QString& where, const QString& detail = QString());

    // Where an address leads in folder mode, and the file's path when it is inside the folder.
    Place Locate(const QString& address, QString* path) const;
    QString Describe(const QString& address) const;
    QCoro::Task<Probe> FetchAsync(QString address, bool wholeDocument);
    // The address checks; returns the probe when the address was checked and found.
    QCoro::Task<std::optional<Probe>> CheckAddressAsync(QList<Finding>* out, QString where, QString address);
    QCoro::Task<> CheckImageAsync(QList<Finding>* out, QString where, QString address, bool icon);

    // The UTF-8 and JSON checks of a fetched document; nothing when it cannot be read.
    std::optional<Json::Value> ParseDocument(QList<Finding>& out, const QString& where, const QByteArray& body);
    void CheckKinds(QList<Finding>& out, const QString& where, Json::Ref entry);
    void CheckTranslations(QList<Finding>& out, const QString& where, Json::Ref entry);
    void CheckDescriptions(QList<Finding>& out, const QString& where, Json::Ref entry);
    void CheckVersions(QList<Finding>& out, const QString& where, const AppItem& app);
    // One entry's findings go to `out`, so that entries checked side by side still report in index order. Without
    // `fetch`, the entry is checked from the index alone (its entry.json and addresses are not asked for).
    QCoro::Task<> LintEntryAsync(QList<Finding>* out, QString where, Json::Ref entry,
                                 std::optional<QString> explicitId, bool fetch);
    void CheckId(QList<Finding>& out, const QString& where, const AppItem& app);
    // An absolute "app_url" (or "base_url") that leads away from the repository.
    void CheckAppUrl(QList<Finding>& out, const QString& where, Json::Ref entry);
    // The entry's entry.json checked and merged into `app` as the details page merges it; returns where the merged
    // record's findings are (the entry.json, or the entry when it could not be read).
    QCoro::Task<QString> MergeEntryJsonAsync(QList<Finding>* out, QString where, QString id, AppItem* app);
    // The fields of the merged record (`app`) against what Velmora needs of them, and against the index's record.
    void CheckFields(QList<Finding>& out, const QString& where, const QString& entryWhere, const AppItem& indexRecord,
                     const AppItem& app);
    // The addresses of a record, each checked once per entry (`seen`).
    QCoro::Task<> CheckRecordAddressesAsync(QList<Finding>* out, QString where, AppItem app, QSet<QString>* seen);
    // The SHA-256 of the package at `address`, read whole; nothing when it cannot be read.
    QCoro::Task<std::optional<QByteArray>> HashAsync(QString address);
    // The checksums of a record's packages (the index's record, then the merged one): each package that can be
    // read is hashed; a checksum given for it must match, and a package that no record gives one for is warned
    // about.
    QCoro::Task<> CheckChecksumsAsync(QList<Finding>* out, QList<std::pair<QString, AppItem>> records);
    // The entries of the index, a few side by side.
    QCoro::Task<> LintEntriesAsync(QList<std::pair<QString, Json::Ref>> entries, bool explicitIds);
    // The signature beside a document of a repository that names its key, checked as Velmora checks it.
    QCoro::Task<> CheckSignatureAsync(QList<Finding>* out, QString where, QString address, QByteArray body, bool index);
    void CheckEntryDigest(QList<Finding>& out, const QString& where, const AppItem& app, const QByteArray& body);

    LintReport& _report;
    // Set by OpenTarget from the target's scheme. It decides whether FetchAsync and HashAsync go
    // through _http or read the disk.
    bool _served = false;
    QString _root;   // the folder, in folder mode
    QString _base;   // the repository's root address, as Velmora combines addresses with it
    QString _origin; // scheme://host:port of a served repository
    HttpClient _http;
    // Head probes keyed by the exact address text, so that an icon shared by many entries is
    // fetched once. Only CheckAddressAsync fills it, and each entry still gets its own finding
    // from the cached probe.
    QHash<QString, Probe> _probed;
    // Filled by CheckId across the whole run, so that a duplicate is reported with the place where
    // its id first appeared.
    QHash<QString, QString> _ids; // id -> where first seen
    // Stays empty when public_key is absent or does not parse. CheckSignatureAsync then returns at
    // once, and CheckEntryDigest runs only when the index gives a digest.
    std::optional<Platform::Signature::PublicKey> _key; // the index's "public_key", when it names one
};

// Served: the signature is fetched through SignedDocuments' own bounded fetch, and any Error it
// throws, an HTTP failure included, is reported as a missing signature. Folder: the file is probed
// first and read whole only when it fits within a signature file's largest size. The document's
// bytes are verified exactly as they were fetched, before any parsing.
QCoro::Task<> Linter::CheckSignatureAsync(QList<Finding>* out, QString where, QString address, QByteArray body, bool index)
{
    if (!_key)
        co_return;
    const QString signatureAddress = Feed::SignedDocuments::SignatureUrl(address);
    // Read as Velmora reads it: no further than a signature file can be long, whatever the server or file offers.
    QByteArray bytes;
    if (_served) {
        try {
            bytes = co_await Feed::SignedDocuments::FetchSignatureAsync(_http, signatureAddress);
        } catch (const Error& error) {
            Add(*out, "signature-missing", where, signatureAddress + QStringLiteral(": ") + error.Message());
            co_return;
        }
    } else {
        Probe probe = co_await FetchAsync(signatureAddress, false);
        if (!probe.Found) {
            Add(*out, "signature-missing", where, Describe(signatureAddress) + QStringLiteral(": ") + probe.Problem);
            co_return;
        }
        // A file longer than a signature file can be is never read whole. `bytes` then stays
        // empty, and the parse below reports it as not a signature file.
        if (probe.Size <= Platform::Signature::SignatureFile::MaxFileBytes)
            probe = co_await FetchAsync(signatureAddress, true);
        bytes = probe.Body;
    }
    const auto signature = Platform::Signature::SignatureFile::Parse(bytes);
    if (!signature) {
        Add(*out, "signature-invalid", where, Describe(signatureAddress) + QStringLiteral(" is not a signature file"));
        co_return;
    }
    // Verify gives a failure text, which becomes the finding's detail, or nothing when the
    // signature holds.
    if (const std::optional<QString> failure = Platform::Signature::Verify(*_key, *signature, body)) {
        Add(*out, "signature-invalid", where, *failure);
        co_return;
    }
    // Only an index needs a timestamp, since SignedDocuments refuses an index whose signing time
    // is older than the newest one already accepted from that repository.
    if (index && !signature->Timestamp())
        Add(*out, "signature-no-timestamp", where, QString::fromUtf8(signature->TrustedComment));
}

// Example: the rule "address-missing" with the detail "icon.png: HTTP 404" gives "the address does
// not lead to a file of the repository (icon.png: HTTP 404)".
void Linter::Add(QList<Finding>& out, std::string_view rule, const QString& where, const QString& detail)
{
    const LintRule& row = RuleById(rule);
    QString message = Key(row.Message);
    if (!detail.isEmpty())
        message += QStringLiteral(" (") + detail + QLatin1Char(')');
    out.append(Finding{Key(row.Id), row.Level, where, message});
}

Place Linter::Locate(const QString& address, QString* path) const
{
    QString rest;
    if (address.startsWith(_base + QLatin1Char('/')))
        rest = address.mid(_base.size());
    else {
        const QUrl url(address, QUrl::TolerantMode);
        const QString scheme = url.scheme().toLower();
        if ((scheme != u"http" && scheme != u"https") || !HttpClient::IsLoopbackHost(url.host()))
            return Place::Outside;
        rest = url.path(QUrl::FullyEncoded);
    }
    // The address's path, without its query, decoded as a server decodes it.
    rest = rest.section(QLatin1Char('?'), 0, 0).section(QLatin1Char('#'), 0, 0);
    // The path is decoded before it is cleaned, so that an encoded "%2e%2e" climbs just as ".."
    // does. Example: with _root "/srv/repo", the rest "/a/../../etc" cleans to "/srv/etc" and is
    // Escapes.
    const QString decoded = QUrl::fromPercentEncoding(rest.toUtf8());
    const QString cleaned = QDir::cleanPath(_root + QLatin1Char('/') + decoded);
    // The test is against _root + "/", so that a sibling folder such as "/srv/repo2" does not
    // count as inside "/srv/repo".
    if (cleaned != _root && !cleaned.startsWith(_root + QLatin1Char('/')))
        return Place::Escapes;
    *path = cleaned;
    return Place::Inside;
}

// Folder mode shows an inside address as a path relative to the folder. Every other address, and
// every address in served mode, is shown as it is.
QString Linter::Describe(const QString& address) const
{
    QString path;
    if (!_served && Locate(address, &path) == Place::Inside)
        return QDir(_root).relativeFilePath(path);
    return address;
}

// Reads either the first 64 bytes, for the image checks, or the whole document, bounded by
// DefaultMaxTextBytes. No failure is thrown: it ends up in probe.Problem.
QCoro::Task<Probe> Linter::FetchAsync(QString address, bool wholeDocument)
{
    Probe probe;
    if (!_served) {
        QString path;
        const Place place = Locate(address, &path);
        if (place != Place::Inside) {
            probe.Problem = QStringLiteral("not in the repository's folder");
            co_return probe;
        }
        // Read as Velmora reads a file: a regular one only (a link is followed, as a server follows it), never
        // further than a document can be long.
        QFile file;
        // The head read only opens the file and reads from `file` below. The whole read is bounded
        // by the document limit.
        LocalFolder::GuardedRead read = wholeDocument
                                            ? LocalFolder::ReadGuarded(path, HttpClient::DefaultMaxTextBytes, LocalFolder::Links::Followed)
                                            : LocalFolder::OpenGuarded(file, path, LocalFolder::Links::Followed);
        // A file that is too large still counts as found, so that the caller reports its size
        // instead of a missing file.
        probe.Found = read.Ok() || read.Result == LocalFolder::GuardedRead::Outcome::TooLarge;
        probe.Size = read.Size;
        probe.TooLarge = read.Result == LocalFolder::GuardedRead::Outcome::TooLarge;
        if (!probe.Found)
            probe.Problem = QStringLiteral("no file %1").arg(QDir(_root).relativeFilePath(path));
        else if (wholeDocument)
            probe.Body = std::move(read.Bytes);
        else
            probe.Head = file.read(64);
        co_return probe;
    }
    // Only status 200 counts as found. Any other status becomes the problem "HTTP n".
    try {
        std::unique_ptr<Platform::HttpResponse> response = co_await _http.GetAsync(address);
        probe.Found = response->StatusCode() == 200;
        if (!probe.Found) {
            probe.Problem = QStringLiteral("HTTP %1").arg(response->StatusCode());
            co_return probe;
        }
        // Without a Content-Length header, a head probe leaves Size at -1, so CheckImageAsync
        // cannot judge its bytes.
        if (const auto length = response->ContentLength())
            probe.Size = *length;
        if (!wholeDocument) {
            probe.Head = co_await response->ReadChunkAsync(64);
            co_return probe;
        }
        // Reads 1 MiB chunks until an empty one comes. Once the body passes DefaultMaxTextBytes it
        // is dropped and reading stops, which matches folder mode's bound. Size is then only what
        // Content-Length said.
        while (true) {
            QByteArray chunk = co_await response->ReadChunkAsync(1 << 20);
            if (chunk.isEmpty())
                break;
            probe.Body += chunk;
            if (probe.Body.size() > HttpClient::DefaultMaxTextBytes) {
                probe.TooLarge = true;
                probe.Body.clear();
                break;
            }
        }
        if (!probe.TooLarge)
            probe.Size = probe.Body.size();
    } catch (const Error& error) {
        probe.Found = false;
        probe.Problem = error.Message();
    }
    co_return probe;
}

// The http and dot-segment warnings are given even for an address that is later found unresolved.
// The address is then resolved, placed in folder mode, and probed through the cache.
QCoro::Task<std::optional<Probe>> Linter::CheckAddressAsync(QList<Finding>* out, QString where, QString address)
{
    if (address.isEmpty())
        co_return std::nullopt;
    const QUrl url(address, QUrl::TolerantMode);
    // Plain http to a loopback host is not warned about.
    if (url.scheme().compare(u"http", Qt::CaseInsensitive) == 0 && !HttpClient::IsLoopbackHost(url.host()))
        Add(*out, "insecure-http", where, address);
    const QStringList segments = QString(address).section(QLatin1Char('?'), 0, 0).split(QLatin1Char('/'));
    if (segments.contains(QStringLiteral("..")) || segments.mid(1).contains(QStringLiteral(".")))
        Add(*out, "dot-segments", where, Describe(address));

    if (!Feed::IsAbsoluteAddress(address) && !(!_served && address.startsWith(_base + QLatin1Char('/')))) {
        Add(*out, "address-unresolved", where, address);
        co_return std::nullopt;
    }
    if (!_served) {
        QString path;
        const Place place = Locate(address, &path);
        if (place == Place::Escapes) {
            Add(*out, "address-outside", where, Describe(address));
            co_return std::nullopt;
        }
        // Folder mode cannot judge an address on the web, so it is passed over without a finding.
        if (place == Place::Outside)
            co_return std::nullopt; // elsewhere on the web: a folder cannot tell
    }
    if (!_probed.contains(address))
        _probed.insert(address, co_await FetchAsync(address, false));
    const Probe probe = _probed.value(address);
    if (!probe.Found) {
        Add(*out, "address-missing", where, Describe(address) + QStringLiteral(": ") + probe.Problem);
        co_return std::nullopt;
    }
    co_return probe;
}

// The pixel check comes first. The byte check runs only when the pixel check gave no finding.
// Example: a 512×512 PNG icon of 2,000,000 bytes is within 1024 px but over 1,048,576 bytes, so it
// is flagged by bytes. An image whose size is unknown (-1) is never flagged by bytes.
QCoro::Task<> Linter::CheckImageAsync(QList<Finding>* out, QString where, QString address, bool icon)
{
    const std::optional<Probe> probe = co_await CheckAddressAsync(out, where, address);
    if (!probe)
        co_return;
    const int maxPixels = icon ? MaxIconPixels : MaxPicturePixels;
    const qint64 maxBytes = icon ? MaxIconBytes : MaxPictureBytes;
    const auto size = PngSize(probe->Head);
    if (size && (size->first > quint32(maxPixels) || size->second > quint32(maxPixels)))
        Add(*out, "image-too-large", where, QStringLiteral("%1×%2 px, more than %3 px").arg(size->first).arg(size->second).arg(maxPixels));
    else if (probe->Size > maxBytes)
        Add(*out, "image-too-large", where, QStringLiteral("%1 bytes, more than %2").arg(probe->Size).arg(Text::SizeText(maxBytes)));
}

// The UTF-8 decode serves only to detect bad bytes; the text it gives is not used, and the JSON is
// parsed from the raw bytes. Invalid UTF-8 gives not-utf8 without a JSON attempt.
std::optional<Json::Value> Linter::ParseDocument(QList<Finding>& out, const QString& where, const QByteArray& body)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(body);
    if (decoder.hasError()) {
        Add(out, "not-utf8", where);
        return std::nullopt;
    }
    try {
        return Json::Parse(body);
    } catch (const Error& error) {
        Add(out, "json-syntax", where, error.Message());
        return std::nullopt;
    }
}

// Each wrong kind is reported under a dotted path such as "apps[0].version" or "….screenshots[2]".
void Linter::CheckKinds(QList<Finding>& out, const QString& where, Json::Ref entry)
{
    for (const std::string_view key : StringFields) {
        const auto value = entry.TryGet(key);
        if (value && !value->IsString() && !value->IsNull())
            Add(out, "wrong-kind", where + QLatin1Char('.') + Key(key), QStringLiteral("%1 where a string is read").arg(KindName(value->GetKind())));
    }
    for (const std::string_view key : LocalizedFields) {
        const auto value = entry.TryGet(key);
        if (value && !value->IsString() && !value->IsObject() && !value->IsNull())
            Add(out, "wrong-kind", where + QLatin1Char('.') + Key(key),
                QStringLiteral("%1 where a string or an object of languages is read").arg(KindName(value->GetKind())));
    }
    if (const auto shots = entry.TryGet(Feed::EntryKey::Screenshots)) {
        if (!shots->IsArray() && !shots->IsNull())
            Add(out, "wrong-kind", where + QStringLiteral(".screenshots"), QStringLiteral("%1 where an array is read").arg(KindName(shots->GetKind())));
        else if (shots->IsArray()) {
            qsizetype i = 0;
            for (const Json::Ref shot : shots->Elements()) {
                if (!shot.IsString())
                    Add(out, "wrong-kind", where + QStringLiteral(".screenshots[%1]").arg(i), KindName(shot.GetKind()));
                ++i;
            }
        }
    }
    if (const auto versions = entry.TryGet(Feed::EntryKey::Versions)) {
        if (!versions->IsArray() && !versions->IsNull())
            Add(out, "wrong-kind", where + QStringLiteral(".versions"), QStringLiteral("%1 where an array is read").arg(KindName(versions->GetKind())));
        else if (versions->IsArray()) {
            qsizetype i = 0;
            for (const Json::Ref version : versions->Elements()) {
                // The first version that is not an object stops the loop, and the versions after
                // it are left unchecked, as the finding says.
                if (!version.IsObject()) {
                    Add(out, "wrong-kind", where + QStringLiteral(".versions[%1]").arg(i),
                        QStringLiteral("%1 where an object is read; the versions after it are not read").arg(KindName(version.GetKind())));
                    break;
                }
                const auto file = version.TryGet(Feed::VersionKey::AppFile);
                if (file && file->IsString()) {
                    const QString name = file->GetString();
                    // PlainName gives the name Velmora saves under. An empty result means the name
                    // is refused, and a different one means the file is saved under another name.
                    const QString plain = Platform::LocalFolder::PlainName(name);
                    if (plain.isEmpty())
                        Add(out, "file-name-refused", where + QStringLiteral(".versions[%1].app_file").arg(i), name);
                    else if (plain != name)
                        Add(out, "file-name-changed", where + QStringLiteral(".versions[%1].app_file").arg(i), name + QStringLiteral(" → ") + plain);
                }
                ++i;
            }
        }
    }
}

// Only object values are looked at. A finding comes only when exactly one of "en" and "ru" is
// present. Having neither or both is silent, and other languages are ignored.
void Linter::CheckTranslations(QList<Finding>& out, const QString& where, Json::Ref entry)
{
    for (const std::string_view key : LocalizedFields) {
        const auto value = entry.TryGet(key);
        if (!value || !value->IsObject())
            continue;
        const bool en = value->TryGet(std::string_view("en")).has_value();
        const bool ru = value->TryGet(std::string_view("ru")).has_value();
        if (en != ru)
            Add(out, "missing-translation", where + QLatin1Char('.') + Key(key), en ? QStringLiteral("no \"ru\"") : QStringLiteral("no \"en\""));
    }
}

// The links of rendered text that open nothing.
void CollectDeadLinks(const RichText::InlineCollection& inlines, QStringList& dead)
{
    for (const RichText::Inline& element : inlines) {
        if (element.Kind == RichText::InlineKind::Hyperlink && element.NavigateUri.isEmpty()) {
            QString text;
            for (const RichText::Inline& part : element.Inlines)
                text += part.Text;
            dead.append(text);
        }
        CollectDeadLinks(element.Inlines, dead);
    }
}

// Only the description is checked, as Markdown. A string is checked as one text, an object is
// checked one language at a time, and members that are not strings are skipped.
void Linter::CheckDescriptions(QList<Finding>& out, const QString& where, Json::Ref entry)
{
    const auto value = entry.TryGet(Feed::EntryKey::Description);
    if (!value)
        return;
    QList<QPair<QString, QString>> texts; // (where, Markdown)
    if (value->IsString())
        texts.append({where + QStringLiteral(".description"), value->GetString()});
    else if (value->IsObject()) {
        for (const Json::Ref::Member member : value->Members()) {
            if (member.Val.IsString())
                texts.append({where + QStringLiteral(".description.") + Key(member.Key), member.Val.GetString()});
        }
    }
    for (const auto& [place, markdown] : texts) {
        // Counts the lines whose trimmed start is ```. An odd count means one block is left open.
        // Example: three fence lines give 3 % 2 = 1, so a finding. This is counted apart from the
        // renderer.
        qsizetype fences = 0;
        for (const QStringView line : QStringView(markdown).tokenize(u'\n'))
            fences += line.trimmed().startsWith(u"```") ? 1 : 0;
        if (fences % 2 != 0)
            Add(out, "markdown-unclosed-code", place);
        // The description is rendered by the client's own Markdown renderer, and then every
        // top-level block is walked for links.
        RichText::RichTextDocument document;
        MarkdownRenderer::Render(document, markdown);
        QStringList dead;
        for (const RichText::Paragraph& paragraph : document.Blocks)
            CollectDeadLinks(paragraph.Inlines, dead);
        for (const QString& link : dead)
            Add(out, "link-without-target", place, link);
    }
}

// Plain dotted numbers, compared number by number: what an author expects of "1.10" and "1.9".
std::optional<int> PlainOrder(const QString& first, const QString& second)
{
    // Both texts must be groups of 1 to 9 digits, so toInt cannot overflow, and anything else
    // gives nothing. A missing group counts as 0, so "1.0" equals "1". Example: for "1.10" against
    // "1.9", 10 > 9 gives 1.
    static const QRegularExpression dotted(QStringLiteral("^\\d{1,9}(\\.\\d{1,9})*$"));
    if (!dotted.match(first).hasMatch() || !dotted.match(second).hasMatch())
        return std::nullopt;
    const QStringList a = first.split(QLatin1Char('.'));
    const QStringList b = second.split(QLatin1Char('.'));
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const int x = a.value(i, QStringLiteral("0")).toInt();
        const int y = b.value(i, QStringLiteral("0")).toInt();
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

// Compares every pair of versions, n(n−1)/2 comparisons. A pair that CompareVersionStrings finds
// equal is reported. Otherwise the pair is reported when PlainOrder is defined and disagrees: if
// "1.10" were placed before "1.9", the finding would read "Velmora orders 1.10 before 1.9".
void Linter::CheckVersions(QList<Finding>& out, const QString& where, const AppItem& app)
{
    const QList<AppVersionInfo>& versions = app.Versions;
    for (qsizetype i = 0; i < versions.size(); ++i) {
        for (qsizetype j = i + 1; j < versions.size(); ++j) {
            const QString& a = versions[i].Version;
            const QString& b = versions[j].Version;
            const int velmora = CompareVersionStrings(a, b);
            if (velmora == 0) {
                Add(out, "version-order", where + QStringLiteral(".versions"), QStringLiteral("%1 and %2 compare equal").arg(a, b));
                continue;
            }
            const std::optional<int> plain = PlainOrder(a, b);
            // No finding comes when PlainOrder calls the pair equal but CompareVersionStrings does
            // not, for example "1" and "1.0".
            if (plain && *plain != 0 && (*plain < 0) != (velmora < 0))
                Add(out, "version-order", where + QStringLiteral(".versions"),
                    QStringLiteral("Velmora orders %1 %2 %3").arg(a, velmora < 0 ? QStringLiteral("before") : QStringLiteral("after"), b));
        }
    }
    // "version" must compare equal to the first version that SortVersionsNewestFirst gives, which
    // is the one updates are taken from.
    if (!app.Version.isEmpty() && !versions.isEmpty()) {
        const QList<AppVersionInfo> sorted = SortVersionsNewestFirst(versions);
        if (CompareVersionStrings(app.Version, sorted.constFirst().Version) != 0)
            Add(out, "version-order", where + QStringLiteral(".version"),
                QStringLiteral("\"version\" is %1 but the newest of \"versions\" is %2").arg(app.Version, sorted.constFirst().Version));
    }
}

// The digest of an entry.json against the index's "entry_sha256": a wrong one is an error wherever it is given, and
// a signed repository's index without one is told the value to copy.
void Linter::CheckEntryDigest(QList<Finding>& out, const QString& where, const AppItem& app, const QByteArray& body)
{
    // Nothing is checked for an unsigned repository whose index gives no digest. The comparison
    // below is exact against toHex's lower-case digits.
    if (!_key && app.EntrySha256.isEmpty())
        return;
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex());
    if (app.EntrySha256.isEmpty())
        Add(out, "entry-digest-missing", where, QStringLiteral("\"entry_sha256\": \"%1\"").arg(digest));
    else if (app.EntrySha256 != digest)
        Add(out, "entry-digest-mismatch", where + QStringLiteral(".entry_sha256"),
            QStringLiteral("the index says %1, entry.json's SHA-256 is %2").arg(app.EntrySha256, digest));
}

QCoro::Task<> Linter::LintEntryAsync(QList<Finding>* out, QString where, Json::Ref entry,
                                     std::optional<QString> explicitId, bool fetch)
{
    // Anything but an object is skipped whole, with nothing else checked.
    if (!entry.IsObject()) {
        Add(*out, "entry-skipped", where, QStringLiteral("%1, not an object").arg(KindName(entry.GetKind())));
        co_return;
    }
    // Every finding about an entry names it: "apps[0] (notes)". (A "packages" entry is named by its key already.)
    const QString ownId = Feed::TextOf(entry, Feed::EntryKey::Id);
    // Only "apps" entries get their id added, and only when they have one.
    if (!explicitId && !ownId.isEmpty())
        where += QStringLiteral(" (%1)").arg(ownId);
    // The raw JSON is checked before ReadEntry, so that its findings appear even when ReadEntry
    // throws and the entry is skipped.
    CheckKinds(*out, where, entry);
    CheckTranslations(*out, where, entry);
    CheckDescriptions(*out, where, entry);
    AppItemPtr app;
    try {
        // ReadEntry combines relative addresses with _base and picks texts in the current language
        // code, as the catalog does.
        app = Feed::ReadEntry(entry, _base, explicitId, Feed::LanguageCode().toUtf8());
    } catch (const Error& error) {
        Add(*out, "entry-skipped", where, error.Message());
        co_return;
    }
    CheckId(*out, where, *app);
    CheckAppUrl(*out, where, entry);

    // A copy of the index's record is kept before the merge. It is compared with the merged
    // record, and its own addresses and checksums are checked.
    const AppItem indexRecord = *app;
    // The details page's entry.json, merged into the record as the page merges it.
    QString entryWhere = where;
    // Without a fetch, entryWhere stays `where`, and the merged record is the index's record
    // unchanged.
    if (fetch)
        entryWhere = co_await MergeEntryJsonAsync(out, where, explicitId ? *explicitId : ownId, app.get());
    CheckFields(*out, where, entryWhere, indexRecord, *app);

    // The index's own addresses (what Velmora uses while entry.json is not read), then the merged record's.
    if (!fetch)
        co_return;
    // One `seen` set serves both passes, so an address found in both records is checked once,
    // under the index's place.
    QSet<QString> seen;
    co_await CheckRecordAddressesAsync(out, where, indexRecord, &seen);
    co_await CheckRecordAddressesAsync(out, entryWhere, *app, &seen);
    QList<std::pair<QString, AppItem>> records;
    records.append({where, indexRecord});
    records.append({entryWhere, *app});
    // Checksums are weighed over both records together, so that a digest given in either one
    // covers the package.
    co_await CheckChecksumsAsync(out, std::move(records));
}

void Linter::CheckId(QList<Finding>& out, const QString& where, const AppItem& app)
{
    // An empty id is not recorded. The first place where an id is reached is remembered for the
    // whole run.
    if (app.Id.isEmpty())
        return;
    if (_ids.contains(app.Id))
        Add(out, "duplicate-id", where, QStringLiteral("\"%1\", first at %2").arg(app.Id, _ids.value(app.Id)));
    else
        _ids.insert(app.Id, where);
}

void Linter::CheckAppUrl(QList<Finding>& out, const QString& where, Json::Ref entry)
{
    // "app_url" is used when present and "base_url" otherwise, and only an absolute address is
    // judged.
    QString rawAppUrl = Feed::TextOf(entry, Feed::EntryKey::AppUrl);
    if (rawAppUrl.isEmpty())
        rawAppUrl = Feed::TextOf(entry, Feed::EntryKey::BaseUrl);
    if (!Feed::IsAbsoluteAddress(rawAppUrl))
        return;
    // A scheme-relative "//host/…" gets "http:" so that QUrl can find its host.
    const QUrl url(rawAppUrl.startsWith(u"//") ? QStringLiteral("http:") + rawAppUrl : rawAppUrl);
    const bool own = _served ? url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
                                       .toString(QUrl::FullyEncoded).compare(_origin, Qt::CaseInsensitive) == 0
                             : HttpClient::IsLoopbackHost(url.host());
    if (!own)
        Add(out, "app-url-elsewhere", where + QStringLiteral(".app_url"), rawAppUrl);
}

// Without an entry.json address, nothing is merged. A failed or oversized read gives a warning,
// and the index's record stands. The signature and digest are checked on the raw bytes before
// parsing, so a document that fails to parse still gets them. The result tells CheckFields where
// the merged record's findings belong.
QCoro::Task<QString> Linter::MergeEntryJsonAsync(QList<Finding>* out, QString where, QString id, AppItem* app)
{
    if (app->EntryJsonUrl.isEmpty())
        co_return where;
    const Probe probe = co_await FetchAsync(app->EntryJsonUrl, true);
    QString document = Describe(app->EntryJsonUrl);
    if (!id.isEmpty())
        document += QStringLiteral(" (%1)").arg(id);
    if (!probe.Found) {
        Add(*out, "entry-unreadable", where, document + QStringLiteral(": ") + probe.Problem);
        co_return where;
    }
    // A body that is too large was dropped by FetchAsync, so nothing further can be checked.
    if (probe.TooLarge) {
        Add(*out, "entry-unreadable", where, document + QStringLiteral(": larger than Velmora reads"));
        co_return where;
    }
    co_await CheckSignatureAsync(out, document, app->EntryJsonUrl, probe.Body, false);
    // Digest findings name the entry, where "entry_sha256" is written, not the entry.json.
    CheckEntryDigest(*out, where, *app, probe.Body);
    const auto parsed = ParseDocument(*out, document, probe.Body);
    if (!parsed)
        co_return where;
    if (!parsed->IsObject()) {
        Add(*out, "wrong-kind", document, QStringLiteral("%1 where an object is read").arg(KindName(parsed->GetKind())));
        co_return where;
    }
    const Json::Object details = parsed->GetObject();
    CheckKinds(*out, document, details.AsRef());
    CheckTranslations(*out, document, details.AsRef());
    CheckDescriptions(*out, document, details.AsRef());
    // A signed repository's entry.json that its index does not vouch for only describes.
    EntryDetails::Merge(*app, details,
                        _key && app->EntrySha256.isEmpty() ? EntryDetails::Trust::Descriptive : EntryDetails::Trust::Whole);
    co_return document;
}

void Linter::CheckFields(QList<Finding>& out, const QString& where, const QString& entryWhere, const AppItem& indexRecord,
                         const AppItem& app)
{
    // These checks are made on the merged record but reported under the entry's place.
    if (app.Name.isEmpty())
        Add(out, "missing-title", where);
    if (app.Summary.isEmpty())
        Add(out, "missing-summary", where);
    if (app.Version.isEmpty() && app.Versions.isEmpty())
        Add(out, "missing-version", where);
    // The catalog files a category under its lower-case key.
    if (!DataService::CategoryOrder().contains(app.Category.toLower()))
        Add(out, "unknown-category", where + QStringLiteral(".category"),
            app.Category.isEmpty() ? QStringLiteral("none given") : QStringLiteral("\"%1\"").arg(app.Category));
    // A blank app_type is skipped. AppTypeClass::Any means that no package-type setting governs
    // it.
    if (!app.AppType.trimmed().isEmpty() && DataService::ClassifyAppType(app.AppType) == DataService::AppTypeClass::Any)
        Add(out, "ungoverned-app-type", where + QStringLiteral(".app_type"), QStringLiteral("\"%1\"").arg(app.AppType));
    CheckVersions(out, entryWhere, app);
    const QString& indexVersion = indexRecord.Version;
    // Without a fetch, both records are the same and this never fires.
    if (!indexVersion.isEmpty() && !app.Version.isEmpty() && CompareVersionStrings(indexVersion, app.Version) != 0)
        Add(out, "version-order", where + QStringLiteral(".version"),
            QStringLiteral("the index says %1 but the newest version of entry.json is %2").arg(indexVersion, app.Version));
}

// Kind codes: 0 is a plain address, 1 an icon, 2 a banner or screenshot. Addresses are checked one
// after another, and empty or already seen ones are skipped.
QCoro::Task<> Linter::CheckRecordAddressesAsync(QList<Finding>* out, QString where, AppItem app, QSet<QString>* seen)
{
    QList<std::tuple<QString, QString, int>> addresses; // (where, address, 0 address / 1 icon / 2 picture)
    addresses.append({where + QStringLiteral(".icon"), app.Icon, 1});
    addresses.append({where + QStringLiteral(".banner"), app.Banner, 2});
    for (qsizetype i = 0; i < app.Screenshots.size(); ++i)
        addresses.append({where + QStringLiteral(".screenshots[%1]").arg(i), app.Screenshots[i], 2});
    addresses.append({where + QStringLiteral(".download_url"), app.DownloadUrl, 0});
    addresses.append({where + QStringLiteral(".cer_url"), app.CertificateUrl, 0});
    for (const AppVersionInfo& version : app.Versions)
        addresses.append({where + QStringLiteral(".versions (%1)").arg(version.Version), version.DownloadUrl, 0});
    for (qsizetype i = 0; i < addresses.size(); ++i) {
        const QString place = std::get<0>(addresses[i]);
        const QString address = std::get<1>(addresses[i]);
        const int kind = std::get<2>(addresses[i]);
        if (address.isEmpty() || seen->contains(address))
            continue;
        seen->insert(address);
        if (kind == 0)
            (void)co_await CheckAddressAsync(out, place, address);
        else
            co_await CheckImageAsync(out, place, address, kind == 1);
    }
}

// Reads the whole package in 1 MiB chunks, without the size bound that FetchAsync keeps. It gives
// lower-case hex. In folder mode, an empty read before the end counts as unreadable. In served
// mode, a status other than 200 or a thrown Error gives nothing.
QCoro::Task<std::optional<QByteArray>> Linter::HashAsync(QString address)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!_served) {
        QString path;
        if (Locate(address, &path) != Place::Inside)
            co_return std::nullopt;
        QFile file;
        if (!LocalFolder::OpenGuarded(file, path, LocalFolder::Links::Followed).Ok())
            co_return std::nullopt;
        while (!file.atEnd()) {
            const QByteArray chunk = file.read(1 << 20);
            if (chunk.isEmpty())
                co_return std::nullopt;
            hash.addData(chunk);
        }
        co_return hash.result().toHex();
    }
    try {
        std::unique_ptr<Platform::HttpResponse> response = co_await _http.GetAsync(address);
        if (response->StatusCode() != 200)
            co_return std::nullopt;
        while (true) {
            const QByteArray chunk = co_await response->ReadChunkAsync(1 << 20);
            if (chunk.isEmpty())
                break;
            hash.addData(chunk);
        }
    } catch (const Error&) {
        co_return std::nullopt; // the address rules say why
    }
    co_return hash.result().toHex();
}

// Packages come from both records, the index's first. A package without a checksum is skipped when
// another record gives one for the same address. Each address-and-checksum pair is hashed once.
// Example: the index gives X with A, and entry.json gives X with no checksum and X with B. Then X
// is hashed for A and for B, and the bare X is skipped.
QCoro::Task<> Linter::CheckChecksumsAsync(QList<Finding>* out, QList<std::pair<QString, AppItem>> records)
{
    struct Package
    {
        QString Where;
        QString Address;
        QString Sha256;
    };
    QList<Package> packages;
    QSet<QString> given; // the addresses some record gives a checksum for
    for (const auto& [where, app] : records) {
        packages.append({where + QStringLiteral(".download_url"), app.DownloadUrl, app.Sha256});
        for (const AppVersionInfo& version : app.Versions)
            packages.append({where + QStringLiteral(".versions (%1)").arg(version.Version), version.DownloadUrl, version.Sha256});
    }
    for (const Package& package : packages) {
        if (!package.Sha256.isEmpty())
            given.insert(package.Address);
    }
    // Each package is read once per checksum given for it, and once when none is.
    QSet<QString> done;
    for (const Package& package : packages) {
        if (package.Address.isEmpty() || (package.Sha256.isEmpty() && given.contains(package.Address)))
            continue;
        const QString key = package.Address + QLatin1Char(' ') + package.Sha256;
        if (done.contains(key))
            continue;
        done.insert(key);
        const std::optional<QByteArray> actual = co_await HashAsync(package.Address);
        if (!actual)
            continue; // a package that cannot be read: the address rules say why
        // The hex from HashAsync is compared exactly, so a checksum in upper case does not match.
        const QString sha256 = QString::fromLatin1(*actual);
        if (package.Sha256.isEmpty())
            Add(*out, "checksum-missing", package.Where,
                QStringLiteral("%1: its SHA-256 is %2").arg(Describe(package.Address), sha256));
        else if (sha256 != package.Sha256)
            Add(*out, "checksum-mismatch", package.Where,
                QStringLiteral("%1: \"sha256\" is %2, the file's is %3").arg(Describe(package.Address), package.Sha256, sha256));
    }
}

// Entries run in batches of EntriesSideBySide (8). All tasks of a batch are made first and then
// awaited in order, and each entry's findings are appended once it ends, so the report keeps index
// order whatever order they finish in. Example: 20 entries run as 0–7, 8–15 and 16–19.
QCoro::Task<> Linter::LintEntriesAsync(QList<std::pair<QString, Json::Ref>> entries, bool explicitIds)
{
    const QString indexName = QString::fromLatin1(Feed::IndexFileName);
    // A served repository is asked for each entry's entry.json and addresses, several at once; past a bound the
    // entries are checked from the index alone, so that a huge index ends in reasonable time. A folder is read
    // from the disk, which is quick: all of its entries are checked whole.
    const qsizetype fetched = _served ? std::min(entries.size(), MaxFetchedEntries) : entries.size();
    for (qsizetype first = 0; first < entries.size(); first += EntriesSideBySide) {
        const qsizetype count = std::min(EntriesSideBySide, entries.size() - first);
        std::vector<QList<Finding>> findings(static_cast<std::size_t>(count));
        std::vector<QCoro::Task<>> running;
        running.reserve(std::size_t(count));
        for (qsizetype i = 0; i < count; ++i) {
            auto& [where, entry] = entries[first + i];
            // A "packages" entry's name is its key, which becomes the entry's explicit id. Its
            // place reads "index.json: packages.<key>".
            const std::optional<QString> id = explicitIds ? std::optional<QString>(where) : std::nullopt;
            const QString place = explicitIds ? QStringLiteral("%1: packages.%2").arg(indexName, where) : where;
            running.push_back(LintEntryAsync(&findings[std::size_t(i)], place, entry, id, first + i < fetched));
        }
        for (std::size_t i = 0; i < running.size(); ++i) {
            co_await std::move(running[i]);
            _report.Findings.append(findings[i]);
        }
    }
    // The note comes after all entries' findings, and only when some entries were not fetched.
    if (fetched < entries.size())
        Add(_report.Findings, "entries-not-fetched", indexName,
            QStringLiteral("%1 of %2 entries checked whole").arg(fetched).arg(entries.size()));
}

void Linter::OpenTarget(const QString& target)
{
    _report.Target = target;
    if (target.startsWith(u"http://", Qt::CaseInsensitive) || target.startsWith(u"https://", Qt::CaseInsensitive)) {
        _served = true;
        _base = Feed::RepositoryRoot(target);
        const QUrl url(_base);
        _origin = url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).toString(QUrl::FullyEncoded);
    } else if (QFileInfo(target).isDir()) {
        // The canonical path has links resolved and no trailing "/", which Locate's prefix tests
        // rely on.
        _root = QFileInfo(target).canonicalFilePath();
        _base = QStringLiteral("file://") + _root;
    } else {
        throw Error(QStringLiteral("%1 is neither a folder nor an http(s) address.").arg(target));
    }
}

// Stops at the first stage that fails: not found, too large, unreadable, or not an object. A
// public_key that is present and not null is parsed when it is a string. Any other public_key is
// reported as unreadable, and the signature check then returns at once because _key is empty.
QCoro::Task<std::optional<Json::Value>> Linter::ReadIndexAsync()
{
    const QString indexName = QString::fromLatin1(Feed::IndexFileName);
    const Probe index = co_await FetchAsync(Feed::IndexUrl(_base), true);
    if (!index.Found) {
        Add(_report.Findings, "index-unreadable", indexName, index.Problem);
        co_return std::nullopt;
    }
    if (index.TooLarge) {
        Add(_report.Findings, "index-too-large", indexName,
            QStringLiteral("more than %1").arg(Text::SizeText(HttpClient::DefaultMaxTextBytes)));
        co_return std::nullopt;
    }
    std::optional<Json::Value> document = ParseDocument(_report.Findings, indexName, index.Body);
    if (!document)
        co_return std::nullopt;
    if (!document->IsObject()) {
        Add(_report.Findings, "wrong-kind", indexName, QStringLiteral("%1 where an object is read").arg(KindName(document->GetKind())));
        co_return std::nullopt;
    }
    const Json::Object root = document->GetObject();
    if (const auto key = root.TryGet(Feed::IndexKey::PublicKey); key && !key->IsNull()) {
        if (key->IsString())
            _key = Platform::Signature::PublicKey::Parse(key->GetString().toUtf8());
        if (!_key)
            Add(_report.Findings, "public-key-unreadable", indexName + QStringLiteral(": public_key"));
        co_await CheckSignatureAsync(&_report.Findings, indexName, Feed::IndexUrl(_base), index.Body, true);
    }
    co_return document;
}

std::optional<Feed::IndexList> Linter::ReadList(const Json::Value& document)
{
    const QString indexName = QString::fromLatin1(Feed::IndexFileName);
    const Json::Object root = document.GetObject();
    // Having both lists is only a warning: FindIndexList decides which one is read.
    if (root.Has(Feed::IndexKey::Apps) && root.Has(Feed::IndexKey::Packages))
        Add(_report.Findings, "both-lists", indexName);
    std::optional<Feed::IndexList> list = Feed::FindIndexList(root);
    if (!list) {
        Add(_report.Findings, "no-app-list", indexName);
        return std::nullopt;
    }
    // What the catalog itself makes of the index, with the package-type settings in force here.
    try {
        (void)DataService::ReadIndexApps(document, _base);
    } catch (const Error& error) {
        Add(_report.Findings, "wrong-kind", indexName + QStringLiteral(": ") + Key(list->Key), error.Message());
        return std::nullopt;
    }
    _report.ListShape = Key(list->Key);
    // Entries holds the full count, which can be more than the number of entries checked. RunAsync
    // compares it with MaxIndexEntries.
    _report.Entries = qsizetype(list->Size());
    return list;
}

QCoro::Task<> Linter::RunAsync(QString target)
{
    // A target that is neither a folder nor an http(s) address throws here, and the throw ends the
    // run.
    OpenTarget(target);
    // The document lives until every entry is checked: the entries are borrowed from it.
    const std::optional<Json::Value> document = co_await ReadIndexAsync();
    if (!document)
        co_return;
    const std::optional<Feed::IndexList> list = ReadList(*document);
    if (!list)
        co_return;

    // Only the entries Velmora reads are checked.
    const QString indexName = QString::fromLatin1(Feed::IndexFileName);
    QList<std::pair<QString, Json::Ref>> entries;
    // A keyed list names each entry by its key. An "apps" list names each entry "index.json:
    // apps[i]", where i is the count so far.
    list->Walk([&](std::optional<std::string_view> name, Json::Ref entry) {
        // Returning false stops the walk, so only the first MaxIndexEntries entries are collected,
        // as the catalog reads them.
        if (entries.size() >= DataService::MaxIndexEntries)
            return false;
        entries.append({name ? Key(*name) : QStringLiteral("%1: apps[%2]").arg(indexName).arg(entries.size()), entry});
        return true;
    });
    co_await LintEntriesAsync(std::move(entries), list->Keyed());
    if (_report.Entries > DataService::MaxIndexEntries)
        Add(_report.Findings, "too-many-entries", indexName,
            QStringLiteral("%1 entries, %2 read").arg(_report.Entries).arg(DataService::MaxIndexEntries));
}

} // namespace

std::span<const LintRule> Rules()
{
    return RuleTable;
}

// Linear search over the table. Q_ASSERT checks the id is found in builds where asserts are
// enabled.
const LintRule& RuleById(std::string_view id)
{
    const auto row = std::find_if(std::begin(RuleTable), std::end(RuleTable), [id](const LintRule& rule) { return rule.Id == id; });
    Q_ASSERT(row != std::end(RuleTable));
    return *row;
}

qsizetype LintReport::Count(Severity level) const
{
    // Counts the findings of one severity, for example the errors a caller sums up.
    return std::count_if(Findings.begin(), Findings.end(), [level](const Finding& finding) { return finding.Level == level; });
}

// The report is filled in place by the linter and returned when RunAsync ends. An Error from
// OpenTarget reaches the caller through this task.
QCoro::Task<LintReport> RepositoryLinter::LintAsync(QString target)
{
    LintReport report;
    Linter linter(report);
    co_await linter.RunAsync(target);
    co_return report;
}

} // namespace Velmora::Lint
