#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <string_view>

namespace Velmora::SearchRanking {

// The search a person types: best matches first. A record matches when every word of the query is found in it
// somewhere, in any order. Texts are compared lower-cased by Qt's rules, as the plain search compares them (no
// other folding: "é" finds "é" and "É", not "e").
//
// Where a word is found gives its weight; a word counts once, at its best place:
//     the start of the name          80        the summary          20
//     the start of a word of the name 60       the publisher        15
//     inside the name                40        the description (or the package type)  5
// and the whole query adds:
//     the name is exactly the query  +400      the name starts with the query  +150
//     the words cover the name       up to +30 (in proportion to the name's letters they cover)
//
// A slip: a word of 4 letters or more that is found nowhere as it is also matches a word of the name, summary or
// publisher within one slip (a letter added, dropped, changed, or two neighbours swapped); one of 8 letters or more
// within two. A near match weighs as its place less 10 a slip, and a record with any near match ranks below every
// record whose words all matched exactly. Equal relevance keeps the registry's order.
enum class Place : std::uint8_t { NameStart, NameWord, NameInside, Summary, Publisher, Description, None };

int Weight(Place place) noexcept;
constexpr int WholeNameBonus = 400;
constexpr int NameStartsWithQueryBonus = 150;
constexpr int NameCoverBonus = 30;
constexpr int SlipPenalty = 10;
// The words near matches look among are at least this long: a 4-letter word one letter short.
constexpr int ShortestNearWord = 3;

// The slips a word of `letters` letters may have.
constexpr int SlipsFor(qsizetype letters) noexcept
{
    return letters >= 8 ? 2 : letters >= 4 ? 1 : 0;
}

struct Word
{
    QString Wide;      // lower-cased
    QByteArray Narrow; // its ASCII bytes, when IsAscii
    bool IsAscii = false;
    int Slips = 0;

    std::u16string_view Utf16() const noexcept
    {
        return {reinterpret_cast<const char16_t*>(Wide.utf16()), std::size_t(Wide.size())};
    }
    std::string_view Bytes() const noexcept { return {Narrow.constData(), std::size_t(Narrow.size())}; }
};

struct Query
{
    QList<Word> Words;
    QString Joined;         // the words joined by single spaces
    QByteArray JoinedNarrow; // its ASCII bytes, when every word is ASCII

    // Lower-cases the text and splits it at white space.
    static Query Parse(const QString& text);
};

// The optimal-string-alignment (Damerau) distance of a and b when it is at most `limit`; otherwise limit + 1.
int BoundedDistance(QStringView a, QStringView b, int limit) noexcept;

// A letter or digit: what words are made of.
inline bool IsWordChar(char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
}
inline bool IsWordChar(char16_t c) noexcept
{
    return c < 0x80 ? IsWordChar(char(c)) : QChar(c).isLetterOrNumber();
}

// Calls f(start, length) for each word (run of letters and digits) of `text`.
template<typename Char, typename F>
void ForEachWord(std::basic_string_view<Char> text, F&& f)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        while (i < n && !IsWordChar(text[i]))
            ++i;
        const std::size_t start = i;
        while (i < n && IsWordChar(text[i]))
            ++i;
        if (i > start)
            f(start, i - start);
    }
}

// The category page's filter, over names only: every word of the query is contained in the name or, as above,
// within its slips of a word of the name. The empty query matches every name.
bool NameMatches(const Query& query, const QString& name);

} // namespace Velmora::SearchRanking
