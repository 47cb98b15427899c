/*
 * Expands composite patterns in one pass over the pattern: plain characters are copied, doubled
 * braces collapse to one, and each placeholder is replaced by its argument, padded with spaces to
 * its alignment width. Any malformed part throws through Malformed, so no partial result is
 * returned.
 */
#include "CompositeFormat.h"

#include "Error.h"

namespace Velmora::Text {

namespace {

[[noreturn]] void Malformed(const QString& pattern)
{
    throw Error(QStringLiteral("The text pattern \"%1\" is malformed.").arg(pattern));
}

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

QString FormatComposite(const QString& pattern, const QStringList& arguments)
{
    QString out;
    out.reserve(pattern.size() + 32);
    const qsizetype n = pattern.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = pattern[i];
        // A closing brace outside a placeholder stands for itself only when doubled; a lone one is
        // malformed.
        if (c == u'}') {
            if (i + 1 < n && pattern[i + 1] == u'}') {
                out += c;
                i += 2;
                continue;
            }
            Malformed(pattern);
        }
        if (c != u'{') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < n && pattern[i + 1] == u'{') {
            out += c;
            i += 2;
            continue;
        }
        // A placeholder: index, optional alignment, optional format, closing brace.
        ++i;
        qint64 index = 0;
        const qsizetype digitsStart = i;
        // The cap stops the index before it can overflow; digits past it stay unread and make the
        // placeholder malformed further on.
        while (i < n && IsDigit(pattern[i]) && index < 1000000) {
            index = index * 10 + (pattern[i].unicode() - u'0');
            ++i;
        }
        // A placeholder with no digits, as in "{}" or "{x}", is malformed, as is an index with no
        // argument, such as "{2}" given two arguments.
        if (i == digitsStart || index >= arguments.size())
            Malformed(pattern);
        while (i < n && pattern[i] == u' ')
            ++i;
        qint64 width = 0;
        bool leftAligned = false;
        if (i < n && pattern[i] == u',') {
            ++i;
            while (i < n && pattern[i] == u' ')
                ++i;
            if (i < n && pattern[i] == u'-') {
                leftAligned = true;
                ++i;
            }
            const qsizetype widthStart = i;
            while (i < n && IsDigit(pattern[i]) && width < 1000000) {
                width = width * 10 + (pattern[i].unicode() - u'0');
                ++i;
            }
            // A comma needs a width: "{0,}" and "{0,-}" are malformed.
            if (i == widthStart)
                Malformed(pattern);
            while (i < n && pattern[i] == u' ')
                ++i;
        }
        if (i < n && pattern[i] == u':') {
            // The format applies to numbers and dates; a text argument ignores it.
            ++i;
            // The format runs to the next closing brace with no escaping inside it, so "{0:{" is
            // malformed.
            while (i < n && pattern[i] != u'}') {
                if (pattern[i] == u'{')
                    Malformed(pattern);
                ++i;
            }
        }
        if (i >= n || pattern[i] != u'}')
            Malformed(pattern);
        ++i;
        const QString& argument = arguments[qsizetype(index)];
        // The width only pads and never truncates: "ab" in "{0,5}" becomes three spaces then "ab",
        // and in "{0,-5}" it becomes "ab" then three spaces.
        if (width > argument.size()) {
            const QString padding(qsizetype(width) - argument.size(), QLatin1Char(' '));
            out += leftAligned ? argument + padding : padding + argument;
        } else {
            out += argument;
        }
    }
    return out;
}

} // namespace Velmora::Text
