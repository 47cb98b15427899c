#pragma once

#include <QDateTime>

#include <cstdint>

namespace Velmora::Platform {

class Clock
{
public:
    // The current local time.
    static QDateTime Now();
    // The current local time as 100-nanosecond intervals since 00:00 of 1 January of the year 1, the value that
    // makes "?v=" request addresses unique.
    static std::int64_t Ticks();
};

} // namespace Velmora::Platform
