#pragma once

#include <QByteArray>
#include <QString>

#include <string_view>

namespace Velmora::Text {

// Text read from outside (an HTTP body, a local file) as valid UTF-8: a leading byte-order mark is dropped and
// every invalid byte sequence becomes U+FFFD, so that a damaged document is read, not rejected.
QByteArray FromUtf8Lossy(QByteArray bytes);

// True when the bytes are valid UTF-8.
bool IsValidUtf8(const char* data, qsizetype size);

// The text, or the empty text for a null one: for places where "unset" and "empty" differ on output and the text
// is never unset.
QString NeverNull(const QString& text);

// A number of bytes as the messages give it, in whole binary units rounded down: "300 MiB", "12 KiB", "800 bytes".
QString SizeText(qint64 bytes);

// Whether `needle` occurs in `text`, byte for byte; the empty needle occurs everywhere. Several times as fast as the
// C library's memmem for the short needles a person types.
bool ContainsBytes(std::string_view text, std::string_view needle) noexcept;
// Where `needle` first occurs in `text`, or std::string_view::npos; the empty needle occurs at 0.
std::size_t FindBytes(std::string_view text, std::string_view needle) noexcept;

} // namespace Velmora::Text
