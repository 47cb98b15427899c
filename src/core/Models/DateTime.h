#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace Velmora {

// A calendar date and time of day with 100-nanosecond precision, together with the clock it reads: the local zone,
// UTC, or neither (unspecified). It keeps all seven fraction digits of the installation dates Velmora writes, which
// QDateTime (milliseconds) would round away when a file is read and written back.
struct DateTime
{
    enum class Kind { Unspecified, Utc, Local };

    static constexpr std::int64_t TicksPerSecond = 10000000;
    static constexpr std::int64_t TicksPerDay = TicksPerSecond * 86400;
    // 9999-12-31T23:59:59.9999999, the last representable instant.
    static constexpr std::int64_t MaxTicks = 3652059 * TicksPerDay - 1;

    // 100-nanosecond units since 0001-01-01T00:00:00 on the clock that TimeKind names.
    std::int64_t Ticks = 0;
    Kind TimeKind = Kind::Unspecified;

    // The smallest value, 0001-01-01T00:00:00 of unspecified kind (also the default).
    static DateTime MinValue() { return {}; }
    // The current local time.
    static DateTime Now();
    // Builds a value from the calendar parts (no range check beyond what QDate/QTime accept); nothing if invalid.
    static std::optional<DateTime> FromParts(const QDate& date, const QTime& time, std::int64_t subMillisecondTicks,
                                             Kind kind);

    // ISO 8601 extended form with seven fraction digits, independent of the user's culture: the local zone's
    // offset ("+03:00") for a local time, "Z" for UTC and nothing for an unspecified kind.
    QString ToIsoString() const;

    // Reads a date-time leniently: the ISO 8601 forms (date alone, or date and time with optional seconds,
    // fraction, and "Z" or an offset; "T" or a blank between date and time). A value with "Z" or an offset
    // becomes the corresponding local time; one without is of unspecified kind. Nothing when the text does not
    // read or the result falls outside years 1 to 9999.
    static std::optional<DateTime> Parse(QStringView text);

    // The same instant for display, to the millisecond (an unspecified kind is shown as local time).
    QDateTime ToQDateTime() const;

    QDate Date() const;
    QTime TimeOfDay() const; // to the millisecond

    friend bool operator==(const DateTime&, const DateTime&) = default;
};

} // namespace Velmora
