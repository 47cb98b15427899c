/*
 * Cuts texts for display without splitting a surrogate pair, and writes byte counts in binary
 * units with one decimal place above bytes.
 */
#include "ShownText.h"

#include <algorithm>

namespace Velmora::Platform::ShownText {

namespace {

// The binary unit a size is given in: 0 bytes, 1 KiB, 2 MiB, ...
int UnitOf(qint64 bytes)
{
    int power = 0;
    // Finds the largest power, at most 4 (TiB), whose unit the size reaches: 1023 gives 0, 1536
    // gives 1, and anything from 1 TiB up stays in TiB.
    while (power < 4 && bytes >= (qint64(1) << (10 * (power + 1))))
        ++power;
    return power;
}

QString Number(qint64 bytes, int power, const QLocale& locale)
{
    if (power == 0)
        return locale.toString(bytes);
    // One decimal place in the locale's form: 1536 bytes at power 1 gives "1.5".
    return locale.toString(double(bytes) / double(qint64(1) << (10 * power)), 'f', 1);
}

} // namespace

QString Prefix(const QString& text, qsizetype length)
{
    if (length >= text.size())
        return text;
    qsizetype end = std::max<qsizetype>(length, 0);
    // If the last kept unit is a high surrogate and the next one is its low half, the pair is
    // dropped whole. A length of 5 with a pair at units 4 and 5 keeps 4 units.
    if (end > 0 && text.at(end - 1).isHighSurrogate() && text.at(end).isLowSurrogate())
        --end;
    return text.left(end);
}

QString Cut(const QString& text, qsizetype length)
{
    if (text.size() <= length)
        return text;
    // U+2026 is the ellipsis, so the result is at most length + 1 units long.
    return Prefix(text, length) + QChar(0x2026);
}

QString Size(qint64 bytes, const QLocale& locale)
{
    static const char* const units[] = {"bytes", "KiB", "MiB", "GiB", "TiB"};
    // The clamp only picks the unit: a negative size gets power 0 and is shown as its own negative
    // number of bytes.
    const int power = UnitOf(std::max<qint64>(bytes, 0));
    return Number(bytes, power, locale) + QLatin1Char(' ') + QLatin1String(units[power]);
}

QString SizeNumber(qint64 part, qint64 whole, const QLocale& locale)
{
    // The unit comes from `whole` alone, so a part far larger than its whole can show a big
    // figure, such as "2048.0" for 2 MiB against 1.5 KiB.
    return Number(part, UnitOf(std::max<qint64>(whole, 0)), locale);
}

} // namespace Velmora::Platform::ShownText
