#include "Services/Versions/VersionSort.h"

#include "Services/Versions/VersionComparer.h"

#include <QVarLengthArray>

#include <algorithm>

namespace Velmora {

void NewestFirstOrder(std::span<const QString> versions, std::span<qsizetype> order)
{
    // A plain merge sort: version texts from a feed need not be consistently ordered (numeric and text rules mix),
    // and unlike the standard sorts a merge never leaves its ranges whatever the comparison says. It orders
    // positions, each text read once into a key.
    const auto n = qsizetype(versions.size());
    for (qsizetype i = 0; i < n; ++i)
        order[std::size_t(i)] = i;
    if (n < 2)
        return;
    QVarLengthArray<VersionSortKey, 8> keys;
    keys.reserve(n);
    for (const QString& version : versions)
        keys.append(VersionSortKey(version));
    QVarLengthArray<qsizetype, 16> spare(n);
    qsizetype* from = order.data();
    qsizetype* into = spare.data();
    auto newer = [&keys](qsizetype a, qsizetype b) { return VersionSortKey::Compare(keys[a], keys[b]) > 0; };
    for (qsizetype width = 1; width < n; width *= 2) {
        for (qsizetype left = 0; left < n; left += 2 * width) {
            const qsizetype mid = std::min(left + width, n);
            const qsizetype right = std::min(left + 2 * width, n);
            qsizetype i = left, j = mid, k = left;
            while (i < mid && j < right)
                into[k++] = newer(from[j], from[i]) ? from[j++] : from[i++];
            while (i < mid)
                into[k++] = from[i++];
            while (j < right)
                into[k++] = from[j++];
        }
        std::swap(from, into);
    }
    if (from != order.data())
        std::copy(from, from + n, order.data());
}

QList<AppVersionInfo> SortVersionsNewestFirst(QList<AppVersionInfo> versions)
{
    const qsizetype n = versions.size();
    if (n < 2)
        return versions;
    QVarLengthArray<QString, 8> texts;
    texts.reserve(n);
    for (const AppVersionInfo& version : std::as_const(versions))
        texts.append(version.Version);
    QVarLengthArray<qsizetype, 16> order(n);
    NewestFirstOrder(std::span<const QString>(texts.data(), std::size_t(n)),
                     std::span<qsizetype>(order.data(), std::size_t(n)));
    QVarLengthArray<AppVersionInfo, 8> moved;
    moved.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        moved.append(std::move(versions[order[i]]));
    for (qsizetype i = 0; i < n; ++i)
        versions[i] = std::move(moved[i]);
    return versions;
}

} // namespace Velmora
