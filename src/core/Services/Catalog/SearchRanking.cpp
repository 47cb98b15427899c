/*
 * Splits a typed query into lower-cased words and decides whether a name matches it, exactly or
 * within a bounded number of slips. Parse fixes each word's slip allowance once. BoundedDistance
 * gives an edit distance capped at a limit, with early exits. NameMatches tries a plain substring
 * hit first and falls back to BoundedDistance against each word of the name. Weight maps a place
 * to its score.
 */
#include "Services/Catalog/SearchRanking.h"

#include <algorithm>

namespace Velmora::SearchRanking {

int Weight(Place place) noexcept
{
    // Place::None, and any value outside the enumeration, weighs 0.
    switch (place) {
    case Place::NameStart: return 80;
    case Place::NameWord: return 60;
    case Place::NameInside: return 40;
    case Place::Summary: return 20;
    case Place::Publisher: return 15;
    case Place::Description: return 5;
    case Place::None: break;
    }
    return 0;
}

Query Query::Parse(const QString& text)
{
    Query query;
    const QString lower = text.toLower();
    qsizetype i = 0;
    const qsizetype n = lower.size();
    while (i < n) {
        // The separator of the plain search's fields counts as white space here: a word never spans two fields.
        while (i < n && (lower.at(i).isSpace() || lower.at(i).isNull()))
            ++i;
        const qsizetype start = i;
        while (i < n && !lower.at(i).isSpace() && !lower.at(i).isNull())
            ++i;
        // Only trailing white space leaves an empty slice here; it is skipped rather than made a
        // word.
        if (i == start)
            continue;
        Word word;
        word.Wide = lower.mid(start, i - start);
        word.IsAscii = std::all_of(word.Wide.cbegin(), word.Wide.cend(), [](QChar c) { return c.unicode() < 0x80; });
        if (word.IsAscii)
            word.Narrow = word.Wide.toLatin1();
        // For example, "firefox" (7 letters) gets 1 slip, and "tab" (3) gets none, so it must be
        // found exactly.
        word.Slips = SlipsFor(word.Wide.size());
        if (!query.Joined.isEmpty())
            query.Joined += u' ';
        query.Joined += word.Wide;
        query.Words.append(std::move(word));
    }
    // JoinedNarrow stays empty when any word holds a non-ASCII letter.
    if (std::all_of(query.Words.cbegin(), query.Words.cend(), [](const Word& word) { return word.IsAscii; }))
        query.JoinedNarrow = query.Joined.toLatin1();
    return query;
}

int BoundedDistance(QStringView a, QStringView b, int limit) noexcept
{
    constexpr qsizetype Longest = 64;
    const qsizetype n = a.size(), m = b.size();
    // Each edit changes the length by at most one, so a length gap above the limit already exceeds
    // it.
    if (std::abs(n - m) > limit)
        return limit + 1;
    // The rows are fixed stack arrays of 65 cells, so longer texts are only tested for equality.
    if (n > Longest || m > Longest)
        return a == b ? 0 : limit + 1;
    // Three rows of the table: the one before last is needed for a swap of two neighbours.
    int rows[3][Longest + 1];
    int* before = rows[0];
    int* previous = rows[1];
    int* current = rows[2];
    for (qsizetype j = 0; j <= m; ++j)
        previous[j] = int(j);
    for (qsizetype i = 1; i <= n; ++i) {
        current[0] = int(i);
        int best = current[0];
        for (qsizetype j = 1; j <= m; ++j) {
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            int value = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
            // A swap of two neighbours: for "teh" against "the" at i = j = 3 this takes before[1]
            // + 1 = 1.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                value = std::min(value, before[j - 2] + 1);
            current[j] = value;
            best = std::min(best, value);
        }
        // Every later cell is at least the smallest of this row.
        if (best > limit)
            return limit + 1;
        // The rows are rotated, not copied: the oldest becomes the next current row.
        int* const spare = before;
        before = previous;
        previous = current;
        current = spare;
    }
    // After the last rotation the final row is in previous, and its last cell is the distance of
    // the whole texts.
    return std::min(previous[m], limit + 1);
}

bool NameMatches(const Query& query, const QString& name)
{
    if (query.Words.isEmpty())
        return true;
    const QString lower = name.toLower();
    const std::u16string_view text(reinterpret_cast<const char16_t*>(lower.utf16()), std::size_t(lower.size()));
    for (const Word& word : query.Words) {
        // A substring hit anywhere in the lower-cased name satisfies the word without any distance
        // work.
        if (text.find(word.Utf16()) != std::u16string_view::npos)
            continue;
        bool near = false;
        // Only words with slips look further. For example, "fierfox" (1 slip) matches the word
        // "firefox" of "Firefox Nightly" by one swap.
        if (word.Slips > 0) {
            ForEachWord(text, [&](std::size_t start, std::size_t length) {
                if (!near && qsizetype(length) >= ShortestNearWord)
                    near = BoundedDistance(QStringView(lower).sliced(qsizetype(start), qsizetype(length)), word.Wide,
                                           word.Slips)
                        <= word.Slips;
            });
        }
        // Every word must match, and the first that matches neither way rejects the name.
        if (!near)
            return false;
    }
    return true;
}

} // namespace Velmora::SearchRanking
