// Reads one repository index document: both the "apps" list and the "packages" map arrive through the same bytes,
// parsed strictly and as a received body is (a byte-order mark dropped, damaged UTF-8 read leniently), whole and an
// entry at a time.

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

    // Read whole and read an entry at a time, the same bytes give the same records, or fail alike.
    const auto keep = [](const AppItem& app) { return !app.AppType.startsWith(u'u'); };
    std::optional<QList<AppItemPtr>> whole, streamed;
    try {
        whole = Feed::ReadIndexEntries(Json::ParseReceived(bytes), base, QByteArrayLiteral("de"), keep);
    } catch (const Json::JsonError&) {
    }
    try {
        streamed = Feed::ReadIndexEntries(bytes, base, QByteArrayLiteral("de"), keep);
    } catch (const Json::JsonError&) {
    }
    if (whole.has_value() != streamed.has_value() || (whole && whole->size() != streamed->size()))
        __builtin_trap();
    for (qsizetype i = 0; whole && i < whole->size(); ++i) {
        const AppItem& a = *whole->at(i);
        const AppItem& b = *streamed->at(i);
        if (a.Id != b.Id || a.Id.isNull() != b.Id.isNull() || a.Name != b.Name || a.Summary != b.Summary
            || a.Description != b.Description || a.Publisher != b.Publisher || a.Category != b.Category
            || a.Version != b.Version || a.DownloadUrl != b.DownloadUrl || a.Screenshots != b.Screenshots
            || a.Versions.size() != b.Versions.size() || a.AppType.startsWith(u'u') || !VelmoraFuzz::ChecksumsAreSound(a))
            __builtin_trap();
    }
    return 0;
}
