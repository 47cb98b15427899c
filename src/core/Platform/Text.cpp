#include "Text.h"

#include <simdjson.h>

namespace Velmora::Text {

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

QString NeverNull(const QString& text)
{
    return text.isNull() ? QString(QLatin1String("")) : text;
}

} // namespace Velmora::Text
