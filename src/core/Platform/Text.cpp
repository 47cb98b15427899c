#include "Text.h"

#include <simdjson.h>

#include <cstdint>
#include <cstring>

namespace Velmora::Text {

namespace {

// Sixteen bytes, compared side by side by the compiler's generic vectors: one path, which the compiler lowers to
// whatever the processor it builds for has (SSE2 on x86-64, NEON on ARM).
using Bytes = unsigned char __attribute__((vector_size(16)));
constexpr std::size_t BytesWidth = sizeof(Bytes);

Bytes LoadBytes(const char* at) noexcept
{
    Bytes bytes;
    std::memcpy(&bytes, at, sizeof bytes);
    return bytes;
}

bool AnySet(Bytes bytes) noexcept
{
    std::uint64_t halves[2];
    std::memcpy(halves, &bytes, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

} // namespace

// Sixteen starting places are looked at a time: a place is a candidate when both the needle's first and its last
// byte are where they would be, which few places are, and only candidates are compared whole. The C library's
// memmem looks at one byte after another for the short needles that are typed; this reads the text several times
// as fast.
std::size_t FindBytes(std::string_view text, std::string_view needle) noexcept
{
    const std::size_t length = needle.size();
    constexpr std::size_t none = std::string_view::npos;
    if (length == 0)
        return 0;
    if (length > text.size())
        return none;
    if (length == 1) {
        const void* const found = std::memchr(text.data(), needle[0], text.size());
        return found ? std::size_t(static_cast<const char*>(found) - text.data()) : none;
    }
    const std::size_t places = text.size() - length + 1;
    const auto matches = [text, needle](std::size_t at) {
        return text[at] == needle[0] && text.substr(at, needle.size()) == needle;
    };
    const Bytes first = Bytes{} + static_cast<unsigned char>(needle.front());
    const Bytes last = Bytes{} + static_cast<unsigned char>(needle.back());
    std::size_t at = 0;
    for (; at + BytesWidth <= places; at += BytesWidth) {
        const Bytes starts = LoadBytes(text.data() + at);
        const Bytes ends = LoadBytes(text.data() + at + length - 1);
        if (!AnySet(Bytes((starts == first) & (ends == last))))
            continue;
        for (std::size_t candidate = at; candidate < at + BytesWidth; ++candidate) {
            if (matches(candidate))
                return candidate;
        }
    }
    for (; at < places; ++at) {
        if (matches(at))
            return at;
    }
    return none;
}

bool ContainsBytes(std::string_view text, std::string_view needle) noexcept
{
    return FindBytes(text, needle) != std::string_view::npos;
}

bool IsValidUtf8(const char* data, qsizetype size)
{
    return simdjson::validate_utf8(data, std::size_t(size));
}

QByteArray FromUtf8Lossy(QByteArray bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    if (IsValidUtf8(bytes.constData(), bytes.size()))
        return bytes;
    // Qt's decoder turns each invalid sequence into U+FFFD.
    return QString::fromUtf8(bytes).toUtf8();
}

QString SizeText(qint64 bytes)
{
    constexpr qint64 KiB = 1024;
    constexpr qint64 MiB = 1024 * KiB;
    if (bytes >= MiB)
        return QStringLiteral("%1 MiB").arg(bytes / MiB);
    if (bytes >= KiB)
        return QStringLiteral("%1 KiB").arg(bytes / KiB);
    return QStringLiteral("%1 bytes").arg(bytes);
}

QString NeverNull(const QString& text)
{
    return text.isNull() ? QString(QLatin1String("")) : text;
}

} // namespace Velmora::Text
