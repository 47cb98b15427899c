#pragma once

#include "Models/AppVersionInfo.h"

#include <QList>
#include <QString>

#include <span>

namespace Velmora {

// Reorders versions newest first under CompareVersionStrings; equal versions keep their order. Version texts from a
// feed need not be consistently ordered (numeric and text rules mix): the order is always a permutation of the
// input, whatever the comparisons say.
QList<AppVersionInfo> SortVersionsNewestFirst(QList<AppVersionInfo> versions);

// The same order as positions: order[k] is the position in `versions` of the k-th newest.
void NewestFirstOrder(std::span<const QString> versions, std::span<qsizetype> order);

} // namespace Velmora
