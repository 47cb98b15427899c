/*
 * Gives the current local time, both as a Qt date-time and as a count of 100-nanosecond ticks from
 * the start of year 1.
 */
#include "Clock.h"

#include <chrono>

namespace Velmora::Platform {

QDateTime Clock::Now()
{
    return QDateTime::currentDateTime();
}

std::int64_t Clock::Ticks()
{
    // Ticks of the Unix epoch counted from the start of year 1.
    constexpr std::int64_t EpochTicks = 621355968000000000LL;
    const auto now = std::chrono::system_clock::now();
    const std::int64_t sinceEpoch =
        std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count() / 100;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    // The local offset in effect at this second, scaled to ticks: UTC+2 adds 7200 × 10000000.
    const std::int64_t offset =
        std::int64_t(QDateTime::fromSecsSinceEpoch(seconds).offsetFromUtc()) * 10000000LL;
    return EpochTicks + sinceEpoch + offset;
}

} // namespace Velmora::Platform
