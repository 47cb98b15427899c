#include "Services/Feeds/EntryDetails.h"

#include "Platform/HttpClient.h"
#include "Services/Catalog/DataService.h"

namespace Velmora {

namespace {

void TakeIfNotEmpty(QString& field, const QString& value)
{
    if (!value.isEmpty())
        field = value;
}

} // namespace

QString EntryDetails::CombineUrls(const QString& baseUrl, const QString& relativeUrl)
{
    if (!relativeUrl.isEmpty()
        && (relativeUrl.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
            || relativeUrl.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)))
        return relativeUrl;
    return DataService::CombineUrls(baseUrl, relativeUrl);
}

void EntryDetails::Merge(AppItem& app, const Json::Object& entry)
{
    using DS = DataService;
    TakeIfNotEmpty(app.Id, DS::GetJsonString(entry, "id"));
    TakeIfNotEmpty(app.Name, DS::GetJsonString(entry, "title"));
    TakeIfNotEmpty(app.Description, DS::GetJsonLocalizedString(entry, "description"));
    TakeIfNotEmpty(app.Summary, DS::GetJsonLocalizedString(entry, "summary"));
    TakeIfNotEmpty(app.Publisher, DS::GetJsonString(entry, "creator"));
    TakeIfNotEmpty(app.AppUrl, DS::GetJsonString(entry, "app_url"));
    TakeIfNotEmpty(app.AppType, DS::GetJsonString(entry, "app_type"));

    const QString icon = DS::GetJsonString(entry, "icon");
    if (!icon.isEmpty())
        TakeIfNotEmpty(app.Icon, CombineUrls(app.AppUrl, icon));
    const QString banner = DS::GetJsonString(entry, "banner");
    if (!banner.isEmpty())
        TakeIfNotEmpty(app.Banner, CombineUrls(app.AppUrl, banner));

    const QString folder = app.AppUrl.isEmpty() ? app.BaseUrl : app.AppUrl;
    const QString download = DS::GetJsonString(entry, "download_url");
    if (!download.isEmpty())
        TakeIfNotEmpty(app.DownloadUrl, CombineUrls(folder, download));

    if (const auto capabilities = entry.TryGet(std::string_view("capabilities")); capabilities && capabilities->IsArray()) {
        app.Capabilities.clear();
        for (const Json::Value element : capabilities->GetArray()) {
            if (element.IsString())
                app.Capabilities.append(element.GetString());
        }
    }

    const QString certificate = DS::GetJsonString(entry, "cer_url");
    if (!certificate.isEmpty())
        TakeIfNotEmpty(app.CertificateUrl, CombineUrls(app.BaseUrl, certificate));

    if (const auto screenshots = entry.TryGet(std::string_view("screenshots")); screenshots && screenshots->IsArray()) {
        app.Screenshots.clear();
        for (const Json::Value element : screenshots->GetArray()) {
            if (element.IsString())
                app.Screenshots.append(CombineUrls(folder, element.GetString()));
        }
    }

    if (const auto versions = entry.TryGet(std::string_view("versions")); versions && versions->IsArray()) {
        QList<AppVersionInfo> list;
        for (const Json::Value element : versions->GetArray()) {
            if (!element.IsObject())
                continue;
            const Json::Object version = element.GetObject();
            const QString text = DS::GetJsonString(version, "version");
            QString url = DS::GetJsonString(version, "download_url");
            const QString file = DS::GetJsonString(version, "app_file");
            if (url.isEmpty() && !file.isEmpty())
                url = CombineUrls(folder, file);
            if (!text.isEmpty() && !url.isEmpty())
                list.append(AppVersionInfo{text, url});
        }
        app.Versions = list;
        if (!list.isEmpty()) {
            app.Versions = DS::SortVersionsNewestFirst(std::move(list));
            app.Version = app.Versions.first().Version;
            app.DownloadUrl = app.Versions.first().DownloadUrl;
        }
    }
}

QCoro::Task<> EntryDetails::LoadEntryJsonAsync(AppItemPtr app)
{
    if (!app || app->EntryJsonUrl.isEmpty())
        co_return;
    try {
        Platform::HttpClient client;
        const Json::Value root = Json::Parse(co_await client.GetUtf8Async(app->EntryJsonUrl));
        Merge(*app, root.GetObject());
    } catch (const Error&) {
        // the page shows what the catalog gave
    }
}

} // namespace Velmora
