#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace Velmora::Shell {

// The application's version, four 16-bit numbers, as the build states it.
struct PackageVersion
{
    std::uint16_t Major = 0;
    std::uint16_t Minor = 0;
    std::uint16_t Build = 0;
    std::uint16_t Revision = 0;

    // The version of this build. Throws Error when the build's version text does not read as a version.
    static PackageVersion Current();
    // Reads "a.b.c.d" (missing trailing parts are 0); throws Error for anything else.
    static PackageVersion Parse(const QString& text);
    // Replaces the build's version text (tests); nothing returns to the build's own.
    static void SetVersionTextForTesting(std::optional<QString> text);
};

} // namespace Velmora::Shell
