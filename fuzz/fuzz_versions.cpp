// Compares two version texts split from the input (at the first NUL byte), and sorts the input's lines as versions.

#include "FuzzSupport.h"

#include "Services/Versions/VersionComparer.h"
#include "Services/Versions/VersionSort.h"

VELMORA_FUZZ_INITIALIZE

namespace {

int Sign(int value)
{
    return (value > 0) - (value < 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace Velmora;
    const auto [first, second] = VelmoraFuzz::TwoTexts(data, size);
    // An order must be antisymmetric, whatever mix of numeric and text rules decides it.
    if (Sign(CompareVersionStrings(first, second)) != -Sign(CompareVersionStrings(second, first)))
        __builtin_trap();
    if (CompareVersionStrings(first, first) != 0)
        __builtin_trap();
    if (IsNewerVersion(first, second) && IsNewerVersion(second, first))
        __builtin_trap();
    if (IsNewerVersion(first, first))
        __builtin_trap();

    QList<AppVersionInfo> versions;
    const QString all = VelmoraFuzz::Text(data, size);
    for (const QString& line : all.split(u'\n'))
        versions.append({line, QString()});
    const QList<AppVersionInfo> sorted = Velmora::SortVersionsNewestFirst(versions);
    if (sorted.size() != versions.size())
        __builtin_trap();
    return 0;
}
