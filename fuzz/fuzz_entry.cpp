// Merges an application's entry.json into a record read from a small fixed index (whose address has a checksum),
// whole and as a signed repository's entry that its index does not vouch for.

#include "FuzzSupport.h"

#include "Platform/Json.h"
#include "Services/Catalog/DataService.h"
#include "Services/Feeds/EntryDetails.h"

VELMORA_FUZZ_INITIALIZE

namespace {

const Velmora::AppItem& BaseRecord()
{
    static const Velmora::AppItem record = [] {
        const QByteArray index(
            "{\"repo_name\":\"R\",\"creator\":\"C\",\"last_updated\":\"2025-01-15\",\"apps\":[{\"id\":"
            "\"hello-tiles\",\"title\":\"Hello Tiles\",\"summary\":{\"en\":\"Slide the tiles.\"},\"author\":"
            "\"Samples\",\"category\":\"games\",\"app_type\":\"uwp\",\"version\":\"1.5\",\"icon\":\"icon.png\","
            "\"download_url\":\"apps/hello-tiles/hello-tiles_1.5.appx\",\"sha256\":"
            "\"9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08\",\"app_url\":\"https://repo.example/r/apps/"
            "hello-tiles/\"}]}");
        const QList<Velmora::AppItemPtr> apps =
            Velmora::DataService::ReadIndexApps(Velmora::Json::Parse(index), QStringLiteral("https://repo.example/r"));
        if (apps.isEmpty() || apps.first()->Sha256.isEmpty())
            __builtin_trap();
        return *apps.first();
    }();
    return record;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace Velmora;
    const std::optional<Json::Value> document = Json::TryParse(VelmoraFuzz::Bytes(data, size));
    if (!document || !document->IsObject())
        return 0;
    AppItem app = BaseRecord();
    EntryDetails::Merge(app, document->GetObject());
    if (!VelmoraFuzz::ChecksumsAreSound(app))
        __builtin_trap();
    // An entry a signed index does not vouch for never changes what is installed.
    AppItem described = BaseRecord();
    EntryDetails::Merge(described, document->GetObject(), EntryDetails::Trust::Descriptive);
    const AppItem& base = BaseRecord();
    if (described.Id != base.Id || described.DownloadUrl != base.DownloadUrl || described.Sha256 != base.Sha256
        || described.Version != base.Version || !described.Versions.isEmpty() || described.AppUrl != base.AppUrl)
        __builtin_trap();
    return 0;
}
