#pragma once

#include <QString>

#include <array>

namespace Velmora {

// Orders two version texts: negative when the first is older, zero when equal, positive when newer. A null
// QString is the absent text and orders below every text. Texts of two to four numeric parts compare as versions;
// anything else compares segment by segment (split at ".", "-", "_").
int CompareVersionStrings(const QString& first, const QString& second);

// A version text read once for comparing it many times (sorting): Compare(a, b) gives what
// CompareVersionStrings gives for their texts. The key refers to the text, which must outlive it.
class VersionSortKey
{
public:
    VersionSortKey(); // the key of the absent (null) text
    explicit VersionSortKey(const QString& text);
    static int Compare(const VersionSortKey& first, const VersionSortKey& second);

private:
    const QString* _text;
    std::array<qint64, 4> _parts{};
    bool _isVersion = false;
};

// True when `offered` is a newer version than `installed`: as versions when both read as versions, otherwise by
// text, ordinal and ignoring case.
bool IsNewerVersion(const QString& installed, const QString& offered);

// Ordinal comparison of UTF-16 code units after the invariant upper-case mapping; a null text is the smallest.
int CompareOrdinalIgnoreCase(const QString& first, const QString& second);

} // namespace Velmora
