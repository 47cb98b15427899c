// Reads one repository index document: both the "apps" list and the "packages" map arrive through the same bytes,
// parsed strictly and as a received body is (a byte-order mark dropped, damaged UTF-8 read leniently).

#include "FuzzSupport.h"

#include "Platform/Json.h"
#include "Services/Catalog/DataService.h"
#include "Services/Feeds/FeedReader.h"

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
                if (!app || !VelmoraFuzz::ChecksumsAreSound(*app))
                    __builtin_trap();
            }
        } catch (const Json::JsonError&) {
            // not an index: the documented failure
        }
    }

    const auto keep = [](const AppItem& app) { return !app.AppType.startsWith(u'u'); };
    try {
        for (const AppItemPtr& app :
             Feed::ReadIndexEntries(Json::ParseReceived(bytes), base, QByteArrayLiteral("de"), keep)) {
            if (!app || app->AppType.startsWith(u'u') || !VelmoraFuzz::ChecksumsAreSound(*app))
                __builtin_trap();
        }
    } catch (const Json::JsonError&) {
    }
    return 0;
}
