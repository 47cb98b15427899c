/*
 * Converts between DateTime's tick count and Qt's calendar types, writes the ISO 8601 form and
 * reads it back. A tick value maps to a day by its distance from the Julian day of 0001-01-01, and
 * its remainder within the day gives the time. The local zone's offset is looked up through
 * QDateTime, at a wall-clock time when formatting and at a UTC instant when parsing. Parse turns
 * every text with a zone into local ticks, so the caller never sees a UTC result from it.
 */
#include "DateTime.h"

#include "../Platform/Clock.h"

#include <cstdlib>

namespace Velmora {

namespace {

// Ticks are 100-nanosecond units, so one millisecond holds 10000 of them.
constexpr std::int64_t TicksPerMillisecond = 10000;
constexpr std::int64_t TicksPerMinute = DateTime::TicksPerSecond * 60;
constexpr std::int64_t TicksPerHour = TicksPerMinute * 60;
constexpr qint64 JulianDayOfYearOne = 1721426; // QDate(1, 1, 1).toJulianDay()

bool InRange(std::int64_t ticks)
{
    // MaxTicks itself is in range; negative ticks never are.
    return ticks >= 0 && ticks <= DateTime::MaxTicks;
}

QDate DateOf(std::int64_t ticks)
{
    // Integer division drops the time of day: TicksPerDay + 5 ticks falls on day 1, which is
    // 0001-01-02.
    return QDate::fromJulianDay(JulianDayOfYearOne + ticks / DateTime::TicksPerDay);
}

QTime TimeOf(std::int64_t ticks)
{
    // Anything below a millisecond is dropped: 12345 ticks into a day give a time of 1 ms.
    return QTime::fromMSecsSinceStartOfDay(int((ticks % DateTime::TicksPerDay) / TicksPerMillisecond));
}

// Seconds east of UTC that the local zone observes at this local wall-clock time.
int LocalOffsetAtLocal(std::int64_t localTicks)
{
    const QDateTime local(DateOf(localTicks), TimeOf(localTicks), Qt::LocalTime);
    // When QDateTime reports the local time as invalid, the offset falls back to 0.
    return local.isValid() ? local.offsetFromUtc() : 0;
}

// Seconds east of UTC that the local zone observes at this UTC instant.
int LocalOffsetAtUtc(std::int64_t utcTicks)
{
    const QDateTime utc(DateOf(utcTicks), TimeOf(utcTicks), Qt::UTC);
    const QDateTime local = utc.toLocalTime();
    return local.isValid() ? local.offsetFromUtc() : 0;
}

void AppendPadded(QString& out, std::int64_t value, int width)
{
    // rightJustified only pads and never cuts, so a value wider than `width` is written whole.
    out += QString::number(qint64(value)).rightJustified(width, QLatin1Char('0'));
}

// A small cursor over the text being parsed.
class Reader
{
public:
    explicit Reader(QStringView text) : _text(text) {}

    bool AtEnd() const { return _pos >= _text.size(); }
    QChar Peek() const { return AtEnd() ? QChar() : _text[_pos]; }
    bool Accept(char16_t c)
    {
        if (AtEnd() || _text[_pos] != c)
            return false;
        ++_pos;
        return true;
    }
    // Between `min` and `max` ASCII digits as a number; the count read goes to `count`.
    std::optional<int> Digits(int min, int max, int* count = nullptr)
    {
        int value = 0;
        int n = 0;
        // At most `max` digits are taken, and further digits stay unread: "12345" with max 4
        // yields 1234 and leaves "5" for the next step.
        while (n < max && !AtEnd() && _text[_pos] >= u'0' && _text[_pos] <= u'9') {
            value = value * 10 + (_text[_pos].unicode() - u'0');
            ++_pos;
            ++n;
        }
        if (count)
            *count = n;
        if (n < min)
            return std::nullopt;
        return value;
    }
    // A fraction of a second in ticks: every digit is read, the first seven count.
    std::int64_t Fraction(bool* ok)
    {
        std::int64_t value = 0;
        int n = 0;
        while (!AtEnd() && _text[_pos] >= u'0' && _text[_pos] <= u'9') {
            // Digits past the seventh are consumed but ignored, so the value is truncated, not
            // rounded: "123456789" gives 1234567.
            if (n < 7)
                value = value * 10 + (_text[_pos].unicode() - u'0');
            ++_pos;
            ++n;
        }
        // Short fractions are scaled to seven places: "5" becomes 5000000 ticks, which is half a
        // second.
        for (int i = n; i < 7; ++i)
            value *= 10;
        *ok = n > 0;
        return value;
    }

private:
    QStringView _text;
    qsizetype _pos = 0;
};

} // namespace

DateTime DateTime::Now()
{
    return DateTime{Platform::Clock::Ticks(), Kind::Local};
}

std::optional<DateTime> DateTime::FromParts(const QDate& date, const QTime& time, std::int64_t subMillisecondTicks,
                                            Kind kind)
{
    // Out-of-range parts give nothing, so a sub-millisecond part always stays within one
    // millisecond.
    if (!date.isValid() || !time.isValid() || date.year() < 1 || subMillisecondTicks < 0
        || subMillisecondTicks >= TicksPerMillisecond)
        return std::nullopt;
    const std::int64_t ticks = (date.toJulianDay() - JulianDayOfYearOne) * TicksPerDay
        + std::int64_t(time.msecsSinceStartOfDay()) * TicksPerMillisecond + subMillisecondTicks;
    if (!InRange(ticks))
        return std::nullopt;
    return DateTime{ticks, kind};
}

QDate DateTime::Date() const
{
    return DateOf(Ticks);
}

QTime DateTime::TimeOfDay() const
{
    return TimeOf(Ticks);
}

QDateTime DateTime::ToQDateTime() const
{
    return QDateTime(Date(), TimeOfDay(), TimeKind == Kind::Utc ? Qt::UTC : Qt::LocalTime);
}

QString DateTime::ToIsoString() const
{
    // A value outside the range is written as 0001-01-01T00:00:00.
    const std::int64_t ticks = InRange(Ticks) ? Ticks : 0;
    const QDate date = DateOf(ticks);
    const std::int64_t timeOfDay = ticks % TicksPerDay;
    QString out;
    // 27 characters for the date, time and fraction, plus 6 for the largest suffix ("+03:00").
    out.reserve(33);
    AppendPadded(out, date.year(), 4);
    out += QLatin1Char('-');
    AppendPadded(out, date.month(), 2);
    out += QLatin1Char('-');
    AppendPadded(out, date.day(), 2);
    out += QLatin1Char('T');
    AppendPadded(out, timeOfDay / TicksPerHour, 2);
    out += QLatin1Char(':');
    AppendPadded(out, timeOfDay / TicksPerMinute % 60, 2);
    out += QLatin1Char(':');
    AppendPadded(out, timeOfDay / TicksPerSecond % 60, 2);
    out += QLatin1Char('.');
    AppendPadded(out, timeOfDay % TicksPerSecond, 7);
    switch (TimeKind) {
    case Kind::Unspecified:
        break;
    case Kind::Utc:
        out += QLatin1Char('Z');
        break;
    case Kind::Local: {
        // The sign comes from the total minutes, so -210 minutes are written as "-03:30".
        const int offsetMinutes = LocalOffsetAtLocal(ticks) / 60;
        out += offsetMinutes < 0 ? QLatin1Char('-') : QLatin1Char('+');
        AppendPadded(out, std::abs(offsetMinutes) / 60, 2);
        out += QLatin1Char(':');
        AppendPadded(out, std::abs(offsetMinutes) % 60, 2);
        break;
    }
    }
    return out;
}

std::optional<DateTime> DateTime::Parse(QStringView text)
{
    Reader in(text.trimmed());
    // The year must have exactly four digits, while the month and day may have one or two.
    const auto year = in.Digits(4, 4);
    if (!year || !in.Accept(u'-'))
        return std::nullopt;
    const auto month = in.Digits(1, 2);
    if (!month || !in.Accept(u'-'))
        return std::nullopt;
    const auto day = in.Digits(1, 2);
    if (!day || !QDate::isValid(*year, *month, *day) || *year < 1)
        return std::nullopt;
    std::int64_t ticks = (QDate(*year, *month, *day).toJulianDay() - JulianDayOfYearOne) * TicksPerDay;
    // A date alone is midnight of unspecified kind.
    if (in.AtEnd())
        return DateTime{ticks, Kind::Unspecified};

    if (!in.Accept(u'T') && !in.Accept(u't') && !in.Accept(u' '))
        return std::nullopt;
    const auto hour = in.Digits(1, 2);
    // The hour takes one or two digits; the minute always takes two.
    if (!hour || *hour > 23 || !in.Accept(u':'))
        return std::nullopt;
    const auto minute = in.Digits(2, 2);
    if (!minute || *minute > 59)
        return std::nullopt;
    int second = 0;
    std::int64_t fraction = 0;
    // Seconds are optional, and a fraction is read only after them.
    if (in.Accept(u':')) {
        const auto s = in.Digits(2, 2);
        if (!s || *s > 59)
            return std::nullopt;
        second = *s;
        if (in.Accept(u'.') || in.Accept(u',')) {
            bool ok = false;
            fraction = in.Fraction(&ok);
            if (!ok)
                return std::nullopt;
        }
    }
    ticks += *hour * TicksPerHour + *minute * TicksPerMinute + second * TicksPerSecond + fraction;
    if (in.AtEnd())
        return DateTime{ticks, Kind::Unspecified};

    std::int64_t offsetTicks = 0;
    if (in.Accept(u'Z') || in.Accept(u'z')) {
        offsetTicks = 0;
    } else {
        // The sign is noted before Accept moves past it.
        const QChar sign = in.Peek();
        if (!in.Accept(u'+') && !in.Accept(u'-'))
            return std::nullopt;
        const auto offsetHours = in.Digits(2, 2);
        if (!offsetHours)
            return std::nullopt;
        int offsetMinutes = 0;
        // The colon is optional, so "+0530" and "+05:30" both read; "+05:" fails because digits
        // must follow.
        if (!in.AtEnd()) {
            in.Accept(u':');
            const auto m = in.Digits(2, 2);
            if (!m || *m > 59)
                return std::nullopt;
            offsetMinutes = *m;
        }
        // Offsets beyond 14 hours are refused.
        if (*offsetHours * 60 + offsetMinutes > 14 * 60)
            return std::nullopt;
        offsetTicks = (*offsetHours * TicksPerHour + offsetMinutes * TicksPerMinute) * (sign == u'-' ? -1 : 1);
    }
    if (!in.AtEnd())
        return std::nullopt;

    // The UTC instant is the wall clock minus the offset: 10:00+03:00 gives 07:00 UTC.
    const std::int64_t utc = ticks - offsetTicks;
    if (!InRange(utc))
        return std::nullopt;
    // The local offset is taken at that instant, so the daylight-saving rule of that date applies.
    const std::int64_t local = utc + std::int64_t(LocalOffsetAtUtc(utc)) * TicksPerSecond;
    if (!InRange(local))
        return std::nullopt;
    return DateTime{local, Kind::Local};
}

} // namespace Velmora
