// Reads one repository index document: both the "apps" list and the "packages" map arrive through the same bytes.

#include "FuzzSupport.h"

#include "Platform/Json.h"
#include "Services/Catalog/DataService.h"

VELMORA_FUZZ_INITIALIZE

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace Velmora;
    const std::optional<Json::Value> document = Json::TryParse(VelmoraFuzz::Bytes(data, size));
    if (!document)
        return 0;
    try {
        const QList<AppItemPtr> apps = DataService::ReadIndexApps(*document, QStringLiteral("https://repo.example/r"));
        for (const AppItemPtr& app : apps) {
            if (!app)
                __builtin_trap();
        }
    } catch (const Json::JsonError&) {
        // not an index: the documented failure
    }
    return 0;
}
