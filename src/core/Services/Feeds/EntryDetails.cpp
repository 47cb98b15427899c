#include "Services/Feeds/EntryDetails.h"

#include "Platform/HttpClient.h"
#include "Services/Catalog/VersionSort.h"
#include "Services/Feeds/FeedFormat.h"
#include "Services/Feeds/FeedReader.h"
#include "Services/Feeds/SignedDocuments.h"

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
    if (address.isEmpty())
        return;
    if (address != app.DownloadUrl || !sha256.isEmpty())
        app.Sha256 = sha256;
    app.DownloadUrl = address;
}

} // namespace

QString EntryDetails::CombineUrls(const QString& baseUrl, const QString& relativeUrl)
{
    return Feed::CombineDetailsUrls(baseUrl, relativeUrl);
}

void EntryDetails::Merge(AppItem& app, const Json::Object& entry)
{
    // Noted when done, also when a member of the wrong kind ends it (what was taken before stays): a walk that
    // reads the count afterwards sees the whole amendment.
    const auto noted = qScopeGuard([] { NoteRecordAmended(); });
    using namespace Feed::EntryKey;
    const QByteArray language = Feed::LanguageCode().toUtf8();
    auto text = [&entry](std::string_view key) { return Feed::TextOf(entry, key); };
    auto localized = [&entry, &language](std::string_view key) { return Feed::LocalizedTextOf(entry, key, language); };
    auto array = [&entry](std::string_view key) {
        const auto value = entry.TryGet(key);
        return value && value->IsArray() ? std::optional<Json::Array>(value->GetArray()) : std::nullopt;
    };

    TakeIfNotEmpty(app.Id, text(Id));
    TakeIfNotEmpty(app.Name, text(Title));
    TakeIfNotEmpty(app.Description, localized(Description));
    TakeIfNotEmpty(app.Summary, localized(Summary));
    TakeIfNotEmpty(app.Publisher, text(Creator));
    TakeIfNotEmpty(app.AppUrl, text(AppUrl));
    TakeIfNotEmpty(app.AppType, text(AppType));

    if (const QString icon = text(Icon); !icon.isEmpty())
        TakeIfNotEmpty(app.Icon, CombineUrls(app.AppUrl, icon));
    if (const QString banner = text(Banner); !banner.isEmpty())
        TakeIfNotEmpty(app.Banner, CombineUrls(app.AppUrl, banner));

    const QString folder = app.AppUrl.isEmpty() ? app.BaseUrl : app.AppUrl;
    if (const QString download = text(DownloadUrl); !download.isEmpty())
        TakeAddress(app, CombineUrls(folder, download), Feed::Sha256Of(text(Sha256)));

    if (const auto capabilities = array(Capabilities)) {
        app.Capabilities.clear();
        for (const Json::Value element : *capabilities) {
            if (element.IsString())
                app.Capabilities.append(element.GetString());
        }
    }

    if (const QString certificate = text(CerUrl); !certificate.isEmpty())
        TakeIfNotEmpty(app.CertificateUrl, CombineUrls(app.BaseUrl, certificate));

    if (const auto screenshots = array(Screenshots)) {
        app.Screenshots.clear();
        for (const Json::Value element : *screenshots) {
            if (element.IsString())
                app.Screenshots.append(CombineUrls(folder, element.GetString()));
        }
    }

    if (const auto versions = array(Versions)) {
        QList<AppVersionInfo> list;
        for (const Json::Value element : *versions) {
            if (!element.IsObject())
                continue;
            const Json::Object version = element.GetObject();
            const QString number = Feed::TextOf(version, Feed::VersionKey::Version);
            QString url = Feed::TextOf(version, Feed::VersionKey::DownloadUrl);
            const QString file = Feed::TextOf(version, Feed::VersionKey::AppFile);
            if (url.isEmpty() && !file.isEmpty())
                url = CombineUrls(folder, file);
            const QString sha256 = Feed::Sha256Of(Feed::TextOf(version, Feed::VersionKey::Sha256));
            if (!number.isEmpty() && !url.isEmpty())
                list.append(AppVersionInfo{number, url, sha256});
        }
        app.Versions = list;
        if (!list.isEmpty()) {
            app.Versions = SortVersionsNewestFirst(std::move(list));
            app.Version = app.Versions.first().Version;
            TakeAddress(app, app.Versions.first().DownloadUrl, app.Versions.first().Sha256);
        }
    }
}

QCoro::Task<QString> EntryDetails::LoadEntryJsonAsync(AppItemPtr app)
{
    if (!app || app->EntryJsonUrl.isEmpty())
        co_return QString();
    try {
        Platform::HttpClient client;
        const Json::Value root = Json::Parse(co_await Feed::SignedDocuments::GetCheckedAsync(
            client, app->BaseUrl, app->EntryJsonUrl, Feed::SignedDocuments::Kind::Entry, false));
        Merge(*app, root.GetObject());
    } catch (const Feed::RefusedDocument& refusal) {
        co_return refusal.Message();
    } catch (const Error&) {
        // the page shows what the catalog gave
    }
    co_return QString();
}

} // namespace Velmora
