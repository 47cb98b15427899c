#include "ShownText.h"

namespace Velmora::Platform::ShownText {

QString Cut(const QString& text, qsizetype length)
{
    if (text.size() <= length)
        return text;
    qsizetype end = length;
    if (end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end) + QChar(0x2026);
}

} // namespace Velmora::Platform::ShownText
