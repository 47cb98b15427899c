/*
 * Parses dotted version text into four 16-bit numbers. Current reads the build's version text
 * unless a test has set its own, which then holds for every later call until the test sets
 * another.
 */
#include "PackageVersion.h"

#include "Platform/Error.h"

#include <QStringList>

namespace Velmora::Shell {

namespace {

std::optional<QString> g_override;

} // namespace

PackageVersion PackageVersion::Parse(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.isEmpty() || parts.size() > 4)
        throw Error(QStringLiteral("\"%1\" is not a version.").arg(text));
    std::uint16_t numbers[4] = {0, 0, 0, 0};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        bool ok = false;
        const uint value = parts.at(i).toUInt(&ok);
        // A part must read as a number up to 65535 and start with a digit: "1..2" fails on its
        // empty part, "1.+2" on its sign and "1.70000" on its size.
        if (!ok || value > 0xFFFF || parts.at(i).isEmpty() || !parts.at(i).at(0).isDigit())
            throw Error(QStringLiteral("\"%1\" is not a version.").arg(text));
        numbers[i] = std::uint16_t(value);
    }
    // Parts not given stay 0, so "3.1" reads as 3.1.0.0.
    return {numbers[0], numbers[1], numbers[2], numbers[3]};
}

PackageVersion PackageVersion::Current()
{
    return Parse(g_override.value_or(QStringLiteral(VELMORA_APP_VERSION)));
}

void PackageVersion::SetVersionTextForTesting(std::optional<QString> text)
{
    g_override = std::move(text);
}

} // namespace Velmora::Shell
