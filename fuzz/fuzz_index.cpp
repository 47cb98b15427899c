// Reads one repository index document: both the "apps" list and the "packages" map arrive through the same bytes.
// Reading it as it arrives, in pieces, must give exactly what reading it whole gives, or fail where that fails.

#include "FuzzSupport.h"

#include "Platform/Json.h"
#include "Services/Catalog/DataService.h"
#include "Services/Feeds/FeedReader.h"
#include "Services/Feeds/IndexStream.h"

namespace {

// Every field of every record, an unset text told apart from an empty one.
QStringList Fields(const QList<Velmora::AppItemPtr>& apps)
{
    QStringList fields;
    for (const Velmora::AppItemPtr& app : apps) {
        for (const QString* text : {&app->Id, &app->Name, &app->Summary, &app->Description, &app->Icon, &app->Banner,
                                    &app->Publisher, &app->DownloadUrl, &app->CertificateUrl, &app->Size,
                                    &app->Version, &app->MinVersion, &app->Category, &app->BaseUrl, &app->AppUrl,
                                    &app->EntryJsonUrl, &app->OS, &app->AppType})
            fields << (text->isNull() ? QStringLiteral("<null>") : u'"' + *text);
        for (const Velmora::AppVersionInfo& version : app->Versions)
            fields << version.Version << version.DownloadUrl;
        fields << app->Screenshots << QStringLiteral("<end>");
    }
    return fields;
}

} // namespace

VELMORA_FUZZ_INITIALIZE

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace Velmora;
    const QByteArray bytes = VelmoraFuzz::Bytes(data, size);
    const QString base = QStringLiteral("https://repo.example/r");
    if (const std::optional<Json::Value> document = Json::TryParse(bytes)) {
        try {
            const QList<AppItemPtr> apps = DataService::ReadIndexApps(*document, base);
            for (const AppItemPtr& app : apps) {
                if (!app)
                    __builtin_trap();
            }
        } catch (const Json::JsonError&) {
            // not an index: the documented failure
        }
    }

    const auto keep = [](const AppItem& app) { return !app.AppType.startsWith(u'u'); };
    std::optional<QStringList> whole;
    try {
        whole = Fields(Feed::ReadIndexEntries(Json::ParseReceived(bytes), base, QByteArrayLiteral("de"), keep));
    } catch (const Json::JsonError&) {
    }
    // Pieces of a size the input chooses, so that every cut of a value is met.
    const qsizetype piece = size == 0 ? 1 : qsizetype(data[size - 1] % 64) + 1;
    const qint64 declared = size > 0 && (data[0] & 1) ? bytes.size() : -1;
    Feed::IndexStream stream(base, QByteArrayLiteral("de"), keep);
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        stream.Append(bytes.mid(at, piece), declared);
    const std::optional<QList<AppItemPtr>> read = stream.Finish();
    if (read.has_value() != whole.has_value() || (read && Fields(*read) != *whole))
        __builtin_trap();
    return 0;
}
