#pragma once

#include <QString>

namespace Velmora {

// Orders two version texts: negative when the first is older, zero when equal, positive when newer. A null
// QString is the absent text and orders below every text. Texts of two to four numeric parts compare as versions;
// anything else compares segment by segment (split at ".", "-", "_").
int CompareVersionStrings(const QString& first, const QString& second);

// True when `offered` is a newer version than `installed`: as versions when both read as versions, otherwise by
// text, ordinal and ignoring case.
bool IsNewerVersion(const QString& installed, const QString& offered);

// Ordinal comparison of UTF-16 code units after the invariant upper-case mapping; a null text is the smallest.
int CompareOrdinalIgnoreCase(const QString& first, const QString& second);

} // namespace Velmora
