#include "Services/Catalog/VersionSort.h"

#include "Services/Catalog/VersionComparer.h"

#include <QVarLengthArray>

#include <algorithm>

namespace Velmora {

QList<AppVersionInfo> SortVersionsNewestFirst(QList<AppVersionInfo> versions)
{
    // A plain merge sort: version texts from a feed need not be consistently ordered (numeric and text rules mix),
    // and unlike the standard sorts a merge never leaves its ranges whatever the comparison says. It orders
    // positions, each text read once into a key; the versions are then moved into that order (the keys are not
    // used after that: they refer to the texts).
    const qsizetype n = versions.size();
    if (n < 2)
        return versions;
    AppVersionInfo* items = versions.data();
    QVarLengthArray<VersionSortKey, 8> keys;
    keys.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        keys.append(VersionSortKey(items[i].Version));
    QVarLengthArray<qsizetype, 16> first(n);
    QVarLengthArray<qsizetype, 16> second(n);
    qsizetype* order = first.data();
    qsizetype* buffer = second.data();
    for (qsizetype i = 0; i < n; ++i)
        order[i] = i;
    auto newer = [&keys](qsizetype a, qsizetype b) { return VersionSortKey::Compare(keys[a], keys[b]) > 0; };
    for (qsizetype width = 1; width < n; width *= 2) {
        for (qsizetype left = 0; left < n; left += 2 * width) {
            const qsizetype mid = std::min(left + width, n);
            const qsizetype right = std::min(left + 2 * width, n);
            qsizetype i = left, j = mid, k = left;
            while (i < mid && j < right)
                buffer[k++] = newer(order[j], order[i]) ? order[j++] : order[i++];
            while (i < mid)
                buffer[k++] = order[i++];
            while (j < right)
                buffer[k++] = order[j++];
        }
        std::swap(order, buffer);
    }
    QVarLengthArray<AppVersionInfo, 8> moved;
    moved.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        moved.append(std::move(items[order[i]]));
    for (qsizetype i = 0; i < n; ++i)
        items[i] = std::move(moved[i]);
    return versions;
}

} // namespace Velmora
