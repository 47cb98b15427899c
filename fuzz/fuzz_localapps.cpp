// Reads installed_apps.json; what was read must survive being written and read again.

#include "FuzzSupport.h"

#include "Services/Updates/LocalAppsManager.h"

VELMORA_FUZZ_INITIALIZE

namespace {

// Compares the listed fields one by one; the install dates are compared by their ISO text, so two
// dates count as equal when they write the same text.
bool Same(const Velmora::TrackedApp& a, const Velmora::TrackedApp& b)
{
    return a.Id == b.Id && a.Name == b.Name && a.Icon == b.Icon && a.InstalledVersion == b.InstalledVersion &&
           a.RepositoryUrl == b.RepositoryUrl && a.AppUrl == b.AppUrl &&
           a.InstallDate.ToIsoString() == b.InstallDate.ToIsoString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace Velmora;
    const QList<TrackedApp> apps = LocalAppsManager::ReadApps(VelmoraFuzz::Bytes(data, size));
    // Writing what was read and reading it back must give the same number of records, in the same
    // order, each Same as its original; any difference traps, which the fuzzer reports as a crash.
    const QList<TrackedApp> again = LocalAppsManager::ReadApps(LocalAppsManager::WriteApps(apps));
    if (again.size() != apps.size())
        __builtin_trap();
    for (qsizetype i = 0; i < apps.size(); ++i) {
        if (!Same(apps.at(i), again.at(i)))
            __builtin_trap();
    }
    return 0;
}
