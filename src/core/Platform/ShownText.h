#pragma once

#include <QLocale>
#include <QString>

namespace Velmora::Platform::ShownText {

// Texts from a repository are shown cut to a length a person can read, with an ellipsis: laying out a title of a
// megabyte would hold the interface for minutes. Only what is shown is cut, never the stored record.
constexpr qsizetype NameLength = 300;     // titles, names, publishers, versions, addresses
constexpr qsizetype SummaryLength = 3000; // summaries and the texts of dialogs

// The text's first `length` UTF-16 units, or one fewer when the cut would split a character made of two: every cut
// of a text that is shown goes through here.
QString Prefix(const QString& text, qsizetype length);

// The text itself when it is at most `length` characters long, else its Prefix of `length` followed by "…".
QString Cut(const QString& text, qsizetype length);

inline QString Name(const QString& text)
{
    return Cut(text, NameLength);
}

inline QString Summary(const QString& text)
{
    return Cut(text, SummaryLength);
}

// A size as a person reads it, in binary units with the locale's digits: "800 bytes", "12.0 KiB", "7.4 MiB".
QString Size(qint64 bytes, const QLocale& locale = QLocale::c());
// `part` as a bare number in the unit Size gives `whole`: "3.1" of a whole of 7.4 MiB, so that a part and its whole
// read in one unit ("3.1 of 7.4 MiB").
QString SizeNumber(qint64 part, qint64 whole, const QLocale& locale = QLocale::c());

} // namespace Velmora::Platform::ShownText
