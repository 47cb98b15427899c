/*
 * Fetches an application's entry.json, decides how far the repository's index vouches for it, and
 * merges it into the record the details page shows. LoadEntryJsonAsync drives this.
 * GetBoundEntryAsync picks the trust, Merge copies keys into the record under that trust, and for
 * a pinned repository HoldNamedChecksums then restores the checksums the index record gave.
 * PackagesNamed and ChecksumNamed read a copy of the index record taken before the merge, so the
 * merge cannot change what they find. Refusals and network failures end as an EntryLoad rather
 * than an exception.
 */
#include "Services/Feeds/EntryDetails.h"

#include "Platform/HttpClient.h"
#include "Services/Versions/VersionSort.h"
#include "Services/Feeds/FeedFormat.h"
#include "Services/Feeds/FeedReader.h"
#include "Services/Feeds/SignedDocuments.h"

#include "Platform/Text.h"

#include <QCryptographicHash>
#include <QScopeGuard>

namespace Velmora {

namespace {

void TakeIfNotEmpty(QString& field, const QString& value)
{
    if (!value.isEmpty())
        field = value;
}

// The checksum travels with its address: a new address takes the checksum given beside it (none when none is),
// and the same address given again keeps the one it had unless a checksum is given now.
void TakeAddress(AppItem& app, const QString& address, const QString& sha256)
{
    // An empty address leaves both the address and its checksum as they were.
    if (address.isEmpty())
        return;
    // Example: the record holds address U with checksum H. Giving U again with no checksum keeps
    // H. Giving V with no checksum clears Sha256, so an old checksum never sticks to a new
    // package.
    if (address != app.DownloadUrl || !sha256.isEmpty())
        app.Sha256 = sha256;
    app.DownloadUrl = address;
}

std::optional<Json::Array> ArrayOf(const Json::Object& entry, std::string_view key)
{
    const auto value = entry.TryGet(key);
    // A missing key, or one holding anything but an array, gives nullopt, and the caller's list
    // stays untouched. An empty array still gives a list and so clears it.
    return value && value->IsArray() ? std::optional<Json::Array>(value->GetArray()) : std::nullopt;
}

void TakeCapabilities(AppItem& app, const Json::Object& entry)
{
    if (const auto capabilities = ArrayOf(entry, Feed::EntryKey::Capabilities)) {
        // The list is cleared once the key holds an array, so an array holding only non-strings
        // leaves it empty.
        app.Capabilities.clear();
        for (const Json::Value element : *capabilities) {
            if (element.IsString())
                app.Capabilities.append(element.GetString());
        }
    }
}

void TakeScreenshots(AppItem& app, const Json::Object& entry, const QString& folder)
{
    if (const auto screenshots = ArrayOf(entry, Feed::EntryKey::Screenshots)) {
        app.Screenshots.clear();
        for (const Json::Value element : *screenshots) {
            // Non-string elements are skipped; each string is joined with the folder, so absolute
            // addresses stay as given.
            if (element.IsString())
                app.Screenshots.append(Feed::CombineUrls(folder, element.GetString()));
        }
    }
}

// The lists an entry whose identity is not vouched for may still give, in the order of a whole merge.
void TakeDescriptiveLists(AppItem& app, const Json::Object& entry)
{
    TakeCapabilities(app, entry);
    // This is the same folder choice as a whole merge: the application's folder, else the
    // repository root when the record has none.
    TakeScreenshots(app, entry, app.AppUrl.isEmpty() ? app.BaseUrl : app.AppUrl);
}

QString Sha256Hex(QByteArrayView bytes)
{
    // Gives 64 lower-case hexadecimal digits, compared as text with the index's entry_sha256.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Where an index record names a package address with a checksum, that checksum holds for the address, whichever
// list names it now.
void HoldNamedChecksums(AppItem& app, const AppItem& indexed)
{
    // ChecksumNamed gives nullopt for an address the index does not name, and empty when it names
    // it without a checksum. Only a non-empty checksum replaces the entry's own.
    auto hold = [&indexed](const QString& address, QString& sha256) {
        if (const std::optional<QString> named = EntryDetails::ChecksumNamed(indexed, address);
            named && !named->isEmpty())
            sha256 = *named;
    };
    // The main address first, then each version's, since both can name the same package.
    hold(app.DownloadUrl, app.Sha256);
    for (AppVersionInfo& version : app.Versions)
        hold(version.DownloadUrl, version.Sha256);
}

} // namespace

void EntryDetails::Merge(AppItem& app, const Json::Object& entry, Trust trust)
{
    // Noted when done, also when a member of the wrong kind ends it (what was taken before stays): a walk that
    // reads the count afterwards sees the whole amendment.
    const auto noted = qScopeGuard([] { NoteRecordAmended(); });
    using namespace Feed::EntryKey;
    // The language code chooses among texts given by language for description and summary.
    const QByteArray language = Feed::LanguageCode().toUtf8();
    auto text = [&entry](std::string_view key) { return Feed::TextOf(entry, key); };
    auto localized = [&entry, &language](std::string_view key) { return Feed::LocalizedTextOf(entry, key, language); };
    auto array = [&entry](std::string_view key) { return ArrayOf(entry, key); };

    // Descriptive trust takes only description, summary, capabilities and screenshots. Identity,
    // addresses, versions and checksums stay as the index gave them.
    if (trust == Trust::Descriptive) {
        TakeIfNotEmpty(app.Description, localized(Description));
        TakeIfNotEmpty(app.Summary, localized(Summary));
        TakeDescriptiveLists(app, entry);
        return;
    }
    // AppUrl is taken before icon, banner and folder so that these join with the entry's own
    // folder when it gives one.
    TakeIfNotEmpty(app.Id, text(Id));
    TakeIfNotEmpty(app.Name, text(Title));
    TakeIfNotEmpty(app.Description, localized(Description));
    TakeIfNotEmpty(app.Summary, localized(Summary));
    TakeIfNotEmpty(app.Publisher, text(Creator));
    TakeIfNotEmpty(app.AppUrl, text(AppUrl));
    TakeIfNotEmpty(app.AppType, text(AppType));

    // Joined with AppUrl alone; with an empty AppUrl, CombineUrls returns the icon text itself.
    if (const QString icon = text(Icon); !icon.isEmpty())
        TakeIfNotEmpty(app.Icon, Feed::CombineUrls(app.AppUrl, icon));
    if (const QString banner = text(Banner); !banner.isEmpty())
        TakeIfNotEmpty(app.Banner, Feed::CombineUrls(app.AppUrl, banner));

    const QString folder = app.AppUrl.isEmpty() ? app.BaseUrl : app.AppUrl;
    if (const QString download = text(DownloadUrl); !download.isEmpty())
        TakeAddress(app, Feed::CombineUrls(folder, download), Feed::Sha256Of(text(Sha256)));

    TakeCapabilities(app, entry);

    if (const QString certificate = text(CerUrl); !certificate.isEmpty())
        TakeIfNotEmpty(app.CertificateUrl, Feed::CombineUrls(app.BaseUrl, certificate));

    TakeScreenshots(app, entry, folder);

    if (const auto versions = array(Versions)) {
        QList<AppVersionInfo> list;
        for (const Json::Value element : *versions) {
            if (!element.IsObject())
                continue;
            const Json::Object version = element.GetObject();
            const QString number = Feed::TextOf(version, Feed::VersionKey::Version);
            QString url = Feed::TextOf(version, Feed::VersionKey::DownloadUrl);
            const QString file = Feed::TextOf(version, Feed::VersionKey::AppFile);
            // A version's download_url is used over its app_file; only app_file is joined with the
            // folder.
            if (url.isEmpty() && !file.isEmpty())
                url = Feed::CombineUrls(folder, file);
            const QString sha256 = Feed::Sha256Of(Feed::TextOf(version, Feed::VersionKey::Sha256));
            // A version without a number or an address is dropped.
            if (!number.isEmpty() && !url.isEmpty())
                list.append(AppVersionInfo{number, url, sha256});
        }
        app.Versions = list;
        // An array with no usable version empties Versions but leaves Version and the download
        // address as they were.
        if (!list.isEmpty()) {
            app.Versions = SortVersionsNewestFirst(std::move(list));
            app.Version = app.Versions.first().Version;
            // The newest version's address and checksum override any top-level download_url taken
            // above, by TakeAddress's rule.
            TakeAddress(app, app.Versions.first().DownloadUrl, app.Versions.first().Sha256);
        }
    }
}

QCoro::Task<EntryDetails::BoundEntry> EntryDetails::GetBoundEntryAsync(Platform::HttpClient& client,
                                                                       QString repositoryUrl, QString entryUrl,
                                                                       QString entrySha256)
{
    using Feed::SignedDocuments;
    // An unpinned repository gets Whole trust. A pinned one whose index gives no digest gets
    // Descriptive trust, and its document must pass GetCheckedAsync's check.
    if (SignedDocuments::PinnedKey(repositoryUrl).isEmpty() || entrySha256.isEmpty()) {
        BoundEntry entry;
        entry.Trusted = SignedDocuments::PinnedKey(repositoryUrl).isEmpty() ? Trust::Whole : Trust::Descriptive;
        entry.Document = co_await SignedDocuments::GetCheckedAsync(client, std::move(repositoryUrl),
                                                                   std::move(entryUrl), SignedDocuments::Kind::Entry,
                                                                   false);
        co_return entry;
    }
    // With a pinned key and a digest, the raw bytes are fetched and must match the digest exactly
    // as text.
    QByteArray bytes = co_await client.GetDocumentAsync(entryUrl);
    if (const QString digest = Sha256Hex(bytes); digest != entrySha256)
        throw Feed::RefusedDocument(
            QStringLiteral("%1 was refused: its SHA-256 is %2, not the entry_sha256 %3 its signed index names.")
                .arg(entryUrl, digest, entrySha256));
    co_return BoundEntry{Text::FromUtf8Lossy(std::move(bytes)), Trust::Whole};
}

QList<AppVersionInfo> EntryDetails::PackagesNamed(const AppItem& record)
{
    QList<AppVersionInfo> named;
    // Room for the record's own address plus one per version.
    named.reserve(record.Versions.size() + 1);
    // The record's own address comes first, with its Version and Sha256; relative addresses become
    // absolute against BaseUrl.
    if (!record.DownloadUrl.isEmpty())
        named.append(AppVersionInfo{record.Version, Feed::CombineUrls(record.BaseUrl, record.DownloadUrl),
                                    record.Sha256});
    for (const AppVersionInfo& version : record.Versions)
        named.append(AppVersionInfo{version.Version, Feed::CombineUrls(record.BaseUrl, version.DownloadUrl),
                                    version.Sha256});
    return named;
}

std::optional<QString> EntryDetails::ChecksumNamed(const AppItem& record, const QString& address)
{
    if (address.isEmpty())
        return std::nullopt;
    // Joined the same way as PackagesNamed, so the relative and absolute forms of one package
    // match.
    const QString absolute = Feed::CombineUrls(record.BaseUrl, address);
    std::optional<QString> found;
    for (const AppVersionInfo& package : PackagesNamed(record)) {
        if (package.DownloadUrl != absolute)
            continue;
        // An address named twice, once with a checksum, has that checksum.
        if (!found || found->isEmpty())
            found = package.Sha256;
    }
    return found;
}

QCoro::Task<EntryDetails::EntryLoad> EntryDetails::LoadEntryJsonAsync(AppItemPtr app)
{
    // No record or no entry address: nothing is fetched and no message is given.
    if (!app || app->EntryJsonUrl.isEmpty())
        co_return EntryLoad{};
    try {
        Platform::HttpClient client;
        const BoundEntry entry = co_await GetBoundEntryAsync(client, app->BaseUrl, app->EntryJsonUrl,
                                                             app->EntrySha256);
        const Json::Value root = Json::Parse(entry.Document);
        const bool pinned = !Feed::SignedDocuments::PinnedKey(app->BaseUrl).isEmpty();
        // The index's view of the record, kept for HoldNamedChecksums after Merge has changed
        // *app.
        const AppItem indexed = *app;
        Merge(*app, root.GetObject(), entry.Trusted);
        // In a pinned repository the signed index's checksum overrides the entry's for the same
        // address, even under Whole trust.
        if (pinned)
            HoldNamedChecksums(*app, indexed);
    } catch (const Feed::RefusedDocument& refusal) {
        // A refusal reports its reason and leaves Unreachable empty.
        co_return EntryLoad{refusal.Message(), QString()};
    } catch (const Platform::HttpError& failure) {
        // the page shows what the catalog gave, and says why no more came when the server was not there
        if (failure.Unreachable())
            co_return EntryLoad{QString(), failure.Message()};
    } catch (const Error&) {
        // the page shows what the catalog gave
    }
    // Reached on success and on swallowed failures alike, so an empty EntryLoad says nothing about
    // whether the merge happened.
    co_return EntryLoad{};
}

} // namespace Velmora
