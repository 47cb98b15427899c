#pragma once

#include "Models/AppVersionInfo.h"

#include <QList>

namespace Velmora {

// Reorders versions newest first under CompareVersionStrings; equal versions keep their order. Version texts from a
// feed need not be consistently ordered (numeric and text rules mix): the order is always a permutation of the
// input, whatever the comparisons say.
QList<AppVersionInfo> SortVersionsNewestFirst(QList<AppVersionInfo> versions);

} // namespace Velmora
