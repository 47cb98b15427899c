#pragma once

#include <QString>

namespace Velmora::Platform::ShownText {

// Texts from a repository are shown cut to a length a person can read, with an ellipsis: laying out a title of a
// megabyte would hold the interface for minutes. Only what is shown is cut, never the stored record.
constexpr qsizetype NameLength = 300;     // titles, names, publishers, versions, addresses
constexpr qsizetype SummaryLength = 3000; // summaries and the texts of dialogs

// The text itself when it is at most `length` characters long, else its first `length` characters (a character
// made of two UTF-16 units is not split) followed by "…".
QString Cut(const QString& text, qsizetype length);

inline QString Name(const QString& text)
{
    return Cut(text, NameLength);
}

inline QString Summary(const QString& text)
{
    return Cut(text, SummaryLength);
}

} // namespace Velmora::Platform::ShownText
