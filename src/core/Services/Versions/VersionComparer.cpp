/*
 * Compares version texts. A text of two to four full-stop-separated parts, each a non-negative
 * number that fits int32, reads as four numbers, with absent parts set to -1, and compares part by
 * part. Any other text splits at ".", "-" and "_" and compares segment by segment as upper-cased
 * ordinal text. A one-pass reader handles plain digit-and-dot texts first, and the general reading
 * decides the rest. VersionSortKey keeps a pointer to its text, so that text must outlive the key.
 */
#include "Services/Versions/VersionComparer.h"

#include <QList>
#include <QStringView>

#include <array>
#include <limits>
#include <optional>

namespace Velmora {

namespace {

// Up to four components; an absent component is -1 so that it orders below 0.
using ParsedVersion = std::array<qint64, 4>;

bool IsSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || (u >= 0x09 && u <= 0x0D);
}

// One part: optional white space, optional sign, ASCII digits, optional white space; non-negative, fits int32.
std::optional<qint64> ParsePart(QStringView part)
{
    // Sign and spaces are accepted here but "-0" is the only signed negative that passes, since
    // the range check comes after negation.
    qsizetype i = 0;
    const qsizetype n = part.size();
    while (i < n && IsSpace(part[i]))
        ++i;
    bool negative = false;
    if (i < n && (part[i] == u'+' || part[i] == u'-')) {
        negative = part[i] == u'-';
        ++i;
    }
    const qsizetype digitsStart = i;
    qint64 value = 0;
    while (i < n && part[i] >= u'0' && part[i] <= u'9') {
        value = value * 10 + (part[i].unicode() - u'0');
        // Stopping just past the int32 range keeps long digit runs from overflowing qint64; the
        // final range check below decides.
        if (value > qint64(std::numeric_limits<qint32>::max()) + 1)
            return std::nullopt;
        ++i;
    }
    if (i == digitsStart)
        return std::nullopt;
    while (i < n && IsSpace(part[i]))
        ++i;
    if (i != n)
        return std::nullopt;
    if (negative)
        value = -value;
    if (value < 0 || value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return value;
}

// Most version texts are plain: two to four parts of ASCII digits between full stops. This reads such a text in
// one pass; for any other text (white space, signs, empty or oversized parts, too many parts) it gives up, and
// ParseVersion's general reading, which agrees with it on plain texts, decides.
std::optional<ParsedVersion> ParsePlainVersion(QStringView text)
{
    // "1.2.3" gives {1,2,3,-1}. "1" gives up (count 0), and so do "1..2" and "1." because a dot
    // needs digits before it.
    ParsedVersion version{-1, -1, -1, -1};
    std::size_t count = 0;
    qint64 value = 0;
    bool digits = false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9') {
            value = value * 10 + (u - u'0');
            if (value > std::numeric_limits<qint32>::max())
                return std::nullopt;
            digits = true;
        } else if (u == u'.' && digits && count < 3) {
            version[count++] = value;
            value = 0;
            digits = false;
        } else {
            return std::nullopt;
        }
    }
    if (!digits || count == 0)
        return std::nullopt;
    version[count] = value;
    return version;
}

std::optional<ParsedVersion> ParseVersion(const QString& text)
{
    if (text.isNull())
        return std::nullopt;
    if (const auto plain = ParsePlainVersion(text))
        return plain;
    // The general reading accepts " 1 . +2" as {1,2,-1,-1}, which the plain reader rejected.
    ParsedVersion version{-1, -1, -1, -1};
    int count = 0;
    qsizetype start = 0;
    for (;;) {
        const qsizetype dot = text.indexOf(u'.', start);
        const QStringView part = dot < 0 ? QStringView(text).mid(start) : QStringView(text).mid(start, dot - start);
        // Checked before parsing, so a fifth part rejects the text even when it is malformed.
        if (count == 4)
            return std::nullopt;
        const auto value = ParsePart(part);
        if (!value)
            return std::nullopt;
        version[std::size_t(count++)] = *value;
        if (dot < 0)
            break;
        start = dot + 1;
    }
    // A single number such as "5" is not a version; it compares as text.
    if (count < 2)
        return std::nullopt;
    return version;
}

int CompareParsed(const ParsedVersion& a, const ParsedVersion& b)
{
    // "1.2" {1,2,-1,-1} against "1.2.0" {1,2,0,-1}: -1 < 0, so "1.2" is older.
    for (std::size_t i = 0; i < 4; ++i) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}

QList<QStringView> Segments(const QString& text)
{
    QList<QStringView> segments;
    qsizetype start = 0;
    const qsizetype n = text.size();
    // i == n flushes the last segment. Empty segments from doubled separators are skipped, so
    // "1..2" splits like "1.2".
    for (qsizetype i = 0; i <= n; ++i) {
        if (i == n || text[i] == u'.' || text[i] == u'-' || text[i] == u'_') {
            if (i > start)
                segments.append(QStringView(text).mid(start, i - start));
            start = i + 1;
        }
    }
    return segments;
}

char16_t UpperInvariant(char16_t c)
{
    // ASCII maps directly; other code units map one at a time through QChar, so a mapping that
    // changes length cannot apply.
    if (c < 0x80)
        return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
    return QChar(c).toUpper().unicode();
}

int CompareOrdinalIgnoreCaseView(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = UpperInvariant(a[i].unicode());
        const char16_t y = UpperInvariant(b[i].unicode());
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

} // namespace

int CompareOrdinalIgnoreCase(const QString& first, const QString& second)
{
    if (first.isNull())
        return second.isNull() ? 0 : -1;
    if (second.isNull())
        return 1;
    return CompareOrdinalIgnoreCaseView(first, second);
}

VersionSortKey::VersionSortKey()
{
    // A static null text gives a default key something to point at that never dangles, and it
    // compares as absent.
    static const QString absent;
    _text = &absent;
}

VersionSortKey::VersionSortKey(const QString& text)
    : _text(&text)
{
    if (const auto parsed = ParseVersion(text)) {
        _parts = *parsed;
        _isVersion = true;
    }
}

int VersionSortKey::Compare(const VersionSortKey& firstKey, const VersionSortKey& secondKey)
{
    const QString& first = *firstKey._text;
    const QString& second = *secondKey._text;
    if (first.isNull())
        return second.isNull() ? 0 : -1;
    if (second.isNull())
        return 1;
    // When only one side is a version, both fall to segments. For example, "1.10" against
    // "1.9-beta" compares "10" with "9" as text, '1' < '9', so "1.10" orders first.
    if (firstKey._isVersion && secondKey._isVersion)
        return CompareParsed(firstKey._parts, secondKey._parts);

    const QList<QStringView> left = Segments(first);
    const QList<QStringView> right = Segments(second);
    const qsizetype n = std::min(left.size(), right.size());
    for (qsizetype i = 0; i < n; ++i) {
        // A single segment never holds a full stop, so it never reads as a version: segments compare as text.
        const int result = CompareOrdinalIgnoreCaseView(left[i], right[i]);
        if (result != 0)
            return result;
    }
    if (left.size() == right.size())
        return 0;
    return left.size() < right.size() ? -1 : 1;
}

int CompareVersionStrings(const QString& first, const QString& second)
{
    return VersionSortKey::Compare(VersionSortKey(first), VersionSortKey(second));
}

bool IsNewerVersion(const QString& installed, const QString& offered)
{
    const auto a = ParseVersion(installed);
    const auto b = ParseVersion(offered);
    if (a && b)
        return CompareParsed(*b, *a) > 0;
    // The fallback compares whole texts, not segments. An absent installed text (null) therefore
    // makes any offered text newer.
    return CompareOrdinalIgnoreCase(offered, installed) > 0;
}

} // namespace Velmora
