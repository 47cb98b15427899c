#include "Services/Catalog/CatalogSearchIndex.h"

#include "Platform/Text.h"

#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Velmora {

namespace {

constexpr QChar Separator = QChar(u'\0');

const QString& FieldOf(const AppItem& app, int field)
{
    switch (field) {
    case 0: return app.Name;
    case 1: return app.Summary;
    case 2: return app.Description;
    case 3: return app.Publisher;
    case 4: return app.AppType;
    default: return app.Category;
    }
}

constexpr qsizetype TextBlockSize = 512 * 1024; // bytes

// Writes `field` lower-cased as QString::toLower would, one byte a character, if it is ASCII, and returns the end;
// returns null when it is not ASCII (what was written is then to be overwritten). Most feed texts are ASCII; the
// loop has no branch on the text, so the compiler can widen it.
char* WriteLowerAscii(char* out, const QString& field) noexcept
{
    const char16_t* const in = reinterpret_cast<const char16_t*>(field.constData());
    const qsizetype size = field.size();
    char16_t seen = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = in[i];
        seen |= unit;
        out[i] = char(unit + (char16_t(unit - u'A') < 26 ? u'a' - u'A' : 0));
    }
    return seen < 0x80 ? out + size : nullptr;
}

} // namespace

CatalogSearchIndex::CatalogSearchIndex(QList<AppItemPtr> apps) : _apps(std::move(apps))
{
    _marks.resize(std::size_t(_apps.size()));
    _details.resize(std::size_t(_apps.size()));
}

void CatalogSearchIndex::BuildAll()
{
    // Every record is built from its texts of now: only an amendment noted from here on can make one stale, so the
    // first walk need not look at every record for one.
    const std::uint64_t amendments = RecordAmendments().load(std::memory_order_relaxed);
    for (qsizetype i = 0; i < _apps.size(); ++i) {
        if (_apps.at(i))
            Build(i);
    }
    BuildWords();
    _amendmentsSeen = amendments;
}

bool CatalogSearchIndex::SameList(const QList<AppItemPtr>& a, const QList<AppItemPtr>& b) noexcept
{
    return a.size() == b.size() && (a.isEmpty() || a.constData() == b.constData());
}

void CatalogSearchIndex::Build(qsizetype index)
{
    const AppItem& app = *_apps.at(index);
    Mark& mark = _marks[std::size_t(index)];
    Detail& detail = _details[std::size_t(index)];
    // A record amended since the previous query may now contain texts it did not: the next query looks at all,
    // and the ranked search's word list is made again.
    if (mark.Built) {
        _hasLast = false;
        _hasRankedLast = false;
        _wordsCurrent = false;
    }
    for (int field = 0; field < FieldCount; ++field) {
        detail.Held[field] = FieldOf(app, field);
        mark.Data[field] = detail.Held[field].constData();
        mark.Size[field] = std::uint32_t(detail.Held[field].size());
    }
    // Each field is lower-cased on its own: the text is exactly the lower-cased fields, one after another. ASCII
    // (most feed texts) is lowered as it is written, a byte a character; anything else by Qt's full rules, which
    // may change its length, in UTF-16. Room is taken for the fields as ASCII, and the text is written again, with
    // room for the lowered lengths, only when some field is not ASCII.
    qsizetype total = 0;
    for (int field = 0; field < SearchedFields; ++field)
        total += FieldOf(app, field).size() + 1;
    char* start = TextSpace(total);
    char* out = start;
    int field = 0;
    for (; field < SearchedFields; ++field) {
        out = WriteLowerAscii(out, FieldOf(app, field));
        if (!out)
            break;
        detail.FieldEnds[field] = out - start;
        *out++ = '\0';
    }
    mark.Narrow = field == SearchedFields;
    if (!mark.Narrow) {
        QString lowered[SearchedFields];
        total = 0;
        for (int f = 0; f < SearchedFields; ++f) {
            lowered[f] = FieldOf(app, f).toLower();
            total += lowered[f].size() + 1;
        }
        _textUsed = start - _textBlocks.back().get(); // the room just taken, at the end of the current block
        start = TextSpace(total * qsizetype(sizeof(QChar)));
        QChar* wide = reinterpret_cast<QChar*>(start);
        QChar* const wideStart = wide;
        for (int f = 0; f < SearchedFields; ++f) {
            wide = std::copy(lowered[f].cbegin(), lowered[f].cend(), wide);
            detail.FieldEnds[f] = wide - wideStart;
            *wide++ = Separator;
        }
    }
    detail.LowerCategory = app.Category.toLower();
    mark.Text = start;
    mark.TextSize = total;
    mark.InVocabulary = DataService::CategoryOrder().contains(detail.LowerCategory);
    mark.Type = DataService::ClassifyAppType(app.AppType);
    mark.Built = true;
}

char* CatalogSearchIndex::TextSpace(qsizetype bytes)
{
    _textUsed += _textUsed & 1; // UTF-16 texts start on an even byte
    if (_textBlocks.empty() || _textUsed + bytes > _blockSize) {
        // A text longer than a block gets a block of its own; the rest of the current one is left unused.
        _blockSize = std::max(bytes, TextBlockSize);
        _textBlocks.push_back(std::make_unique_for_overwrite<char[]>(std::size_t(_blockSize)));
        _textUsed = 0;
    }
    // A block is never moved nor resized, so its characters stay where they are.
    char* const space = _textBlocks.back().get() + _textUsed;
    _textUsed += bytes;
    return space;
}

// The record a walk will look at a little later: the texts it will check are fetched into the cache meanwhile,
// so that checking whether the record was amended does not wait on memory.
void CatalogSearchIndex::Prefetch(qsizetype index, int first, int last) const noexcept
{
    if (index >= _apps.size())
        return;
    if (const AppItem* app = _apps.at(index).get()) {
        for (int field = first; field < last; ++field)
            __builtin_prefetch(&FieldOf(*app, field));
    }
}

const CatalogSearchIndex::Mark& CatalogSearchIndex::MarkFor(qsizetype index, int first, int last, bool* rebuilt)
{
    const Mark& mark = _marks[std::size_t(index)];
    const AppItem& app = *_apps.at(index);
    bool current = mark.Built;
    for (int field = first; current && field < last; ++field) {
        const QString& text = FieldOf(app, field);
        current = mark.Data[field] == text.constData() && mark.Size[field] == std::uint32_t(text.size());
    }
    if (!current) {
        Build(index);
        if (rebuilt)
            *rebuilt = true;
    }
    return mark;
}

bool CatalogSearchIndex::Contains(qsizetype index, const Needle& needle) const
{
    const Mark& mark = _marks[std::size_t(index)];
    const qsizetype* const ends = _details[std::size_t(index)].FieldEnds;
    if (mark.Narrow) {
        // A lower-cased ASCII text holds no character that is not ASCII.
        if (!needle.IsAscii)
            return false;
        const std::size_t length = std::size_t(needle.Narrow.size());
        if (!needle.AcrossSeparators)
            return Text::ContainsBytes({mark.Text, std::size_t(mark.TextSize)}, {needle.Narrow.constData(), length});
        qsizetype start = 0;
        for (int field = 0; field < SearchedFields; ++field) {
            if (Text::ContainsBytes({mark.Text + start, std::size_t(ends[field] - start)},
                                    {needle.Narrow.constData(), length}))
                return true;
            start = ends[field] + 1;
        }
        return false;
    }
    const QStringView text(reinterpret_cast<const QChar*>(mark.Text), mark.TextSize);
    if (!needle.AcrossSeparators)
        return text.indexOf(needle.Wide) >= 0;
    qsizetype start = 0;
    for (int field = 0; field < SearchedFields; ++field) {
        if (text.sliced(start, ends[field] - start).indexOf(needle.Wide) >= 0)
            return true;
        start = ends[field] + 1;
    }
    return false;
}

void CatalogSearchIndex::AppendMatches(const QString& lowerText, const DataService::AppTypeFilter& filter,
                                       QList<AppItemPtr>& out)
{
    Needle needle;
    needle.Wide = QStringView(lowerText);
    needle.AcrossSeparators = needle.Wide.contains(Separator);
    needle.IsAscii = std::all_of(lowerText.cbegin(), lowerText.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (needle.IsAscii)
        needle.Narrow = lowerText.toLatin1();
    // A query that extends the previous one can only be contained where the previous one was: only those records
    // are searched, and those rebuilt meanwhile.
    const bool narrowing = _hasLast && lowerText.startsWith(_lastQuery);
    // The records are looked at for an amendment only when one was noted since the last walk that looked: reading
    // every record's fields costs more than searching the texts of most queries.
    const std::uint64_t amendments = RecordAmendments().load(std::memory_order_relaxed);
    const bool checkAmendments = !_amendmentsSeen || *_amendmentsSeen != amendments;
    // The hits are written into the buffer of the query before the last, whose memory is already in use.
    std::vector<std::uint32_t> hits = std::move(_spareHits);
    hits.clear();
    out.reserve(out.size() + (narrowing ? qsizetype(_lastHits.size()) : _apps.size()));
    const auto take = [&](qsizetype i, const Mark& mark) {
        if (needle.Wide.isEmpty() || Contains(i, needle)) {
            hits.push_back(std::uint32_t(i));
            if (filter.Shows(mark.Type))
                out.append(_apps.at(i));
        }
    };
    // A hit is handed on as a shared record, whose count lies with the record, far from the texts searched: the
    // records a walk will come to are fetched into the cache meanwhile.
    const auto prefetchRecord = [this](qsizetype i) {
        if (i < _apps.size())
            __builtin_prefetch(_apps.at(i).get());
    };
    if (!checkAmendments && narrowing) {
        for (std::size_t k = 0; k < _lastHits.size(); ++k) {
            if (k + PrefetchDistance < _lastHits.size())
                prefetchRecord(qsizetype(_lastHits[k + PrefetchDistance]));
            take(qsizetype(_lastHits[k]), _marks[_lastHits[k]]);
        }
    } else if (!checkAmendments) {
        for (qsizetype i = 0; i < _apps.size(); ++i) {
            prefetchRecord(i + PrefetchDistance);
            if (!_apps.at(i))
                continue;
            const Mark& mark = _marks[std::size_t(i)];
            take(i, mark.Built ? mark : MarkFor(i, 0, SearchedFields));
        }
    } else {
        std::size_t previous = 0; // the next of the previous hits
        for (qsizetype i = 0; i < _apps.size(); ++i) {
            Prefetch(i + PrefetchDistance, 0, SearchedFields);
            if (!_apps.at(i))
                continue;
            bool rebuilt = false;
            const Mark& mark = MarkFor(i, 0, SearchedFields, &rebuilt);
            if (narrowing && !rebuilt) {
                while (previous < _lastHits.size() && _lastHits[previous] < std::uint32_t(i))
                    ++previous;
                if (previous == _lastHits.size() || _lastHits[previous] != std::uint32_t(i))
                    continue;
            }
            take(i, mark);
        }
        _amendmentsSeen = amendments;
    }
    _lastQuery = lowerText;
    _spareHits = std::move(_lastHits);
    _lastHits = std::move(hits);
    _hasLast = true;
}

void CatalogSearchIndex::AppendCategory(const QString& categoryKey, const DataService::AppTypeFilter& filter,
                                        QList<AppItemPtr>& out)
{
    const bool other = categoryKey == QLatin1String(DataService::OTHER_CATEGORY_KEY);
    for (qsizetype i = 0; i < _apps.size(); ++i) {
        Prefetch(i + PrefetchDistance, AppTypeField, FieldCount);
        if (!_apps.at(i))
            continue;
        const Mark& mark = MarkFor(i, AppTypeField, FieldCount);
        if (filter.Shows(mark.Type)
            && (other ? !mark.InVocabulary : _details[std::size_t(i)].LowerCategory == categoryKey))
            out.append(_apps.at(i));
    }
}

namespace {

using SearchRanking::Place;

// The [start, end) of field `field` in a record's text.
template<typename Char>
std::basic_string_view<Char> FieldText(std::basic_string_view<Char> text, const qsizetype* ends, int field)
{
    const qsizetype start = field == 0 ? 0 : ends[field - 1] + 1;
    return text.substr(std::size_t(start), std::size_t(ends[field] - start));
}

// Where `word` is found in a record's text (its fields lower-cased, one after another, each followed by a
// separator), at its best place no better than `from`, and, in the description, no earlier than `at`. The text is
// searched once, as the plain search does, from the first text that may hold the word: a record without it costs
// one scan, and where the first occurrence lies tells the place (only the publisher, after the description, is
// looked at on its own). A word holds no separator, so an occurrence lies within one text. A word found in the
// description (or the package type, which counts as it) is also told where: a longer word that starts with it is
// looked for from there.
template<typename Char, typename Find>
CatalogSearchIndex::Found BestPlace(std::basic_string_view<Char> text, const qsizetype* ends,
                                    std::basic_string_view<Char> word, Find find, Place from, std::size_t at)
{
    constexpr std::size_t npos = std::basic_string_view<Char>::npos;
    const std::size_t nameEnd = std::size_t(ends[0]), summaryEnd = std::size_t(ends[1]);
    const std::size_t descriptionStart = summaryEnd + 1;
    std::size_t start = 0;
    if (from == Place::Summary)
        start = nameEnd + 1;
    else if (from == Place::Publisher)
        start = descriptionStart;
    else if (from >= Place::Description)
        start = std::max(at, descriptionStart);
    if (start > text.size())
        return {Place::None, 0};
    std::size_t found = find(text.substr(start), word);
    if (found == npos)
        return {Place::None, 0};
    found += start;
    if (found < nameEnd) {
        const auto name = text.substr(0, nameEnd);
        // The occurrences come in order: the first that starts the name or one of its words is the best.
        for (; found != npos; found = name.find(word, found + 1)) {
            if (found == 0)
                return {Place::NameStart, 0};
            if (!SearchRanking::IsWordChar(name[found - 1]))
                return {Place::NameWord, 0};
        }
        return {Place::NameInside, 0};
    }
    if (found < summaryEnd)
        return {Place::Summary, 0};
    if (from <= Place::Publisher && FieldText(text, ends, 3).find(word) != npos)
        return {Place::Publisher, 0};
    // The first occurrence is in the description or the package type (in the publisher it would have been found
    // just now).
    return {Place::Description, std::uint32_t(found)};
}

} // namespace

// The start of a record's text and where its fields end, which a ranked walk will read a little later.
void CatalogSearchIndex::PrefetchText(std::uint32_t index) const noexcept
{
    const Mark& mark = _marks[index];
    __builtin_prefetch(mark.Text);
    __builtin_prefetch(mark.Text + 64);
    __builtin_prefetch(_details[index].FieldEnds);
}

CatalogSearchIndex::Found CatalogSearchIndex::ExactPlace(qsizetype index, const SearchRanking::Word& word,
                                                         SearchRanking::Place from, std::uint32_t at) const
{
    const Mark& mark = _marks[std::size_t(index)];
    const qsizetype* const ends = _details[std::size_t(index)].FieldEnds;
    if (mark.Narrow) {
        // A lower-cased ASCII text holds no character that is not ASCII.
        if (!word.IsAscii)
            return {Place::None, 0};
        return BestPlace(std::string_view(mark.Text, std::size_t(mark.TextSize)), ends, word.Bytes(),
                         [](std::string_view text, std::string_view needle) { return Text::FindBytes(text, needle); },
                         from, at);
    }
    return BestPlace(std::u16string_view(reinterpret_cast<const char16_t*>(mark.Text), std::size_t(mark.TextSize)), ends,
                     word.Utf16(),
                     [](std::u16string_view text, std::u16string_view needle) {
                         const qsizetype found = QStringView(text.data(), qsizetype(text.size()))
                                                     .indexOf(QStringView(needle.data(), qsizetype(needle.size())));
                         return found < 0 ? std::u16string_view::npos : std::size_t(found);
                     },
                     from, at);
}

int CatalogSearchIndex::NameBonus(qsizetype index, const SearchRanking::Query& query, int coveredLetters) const
{
    const Mark& mark = _marks[std::size_t(index)];
    const qsizetype* const ends = _details[std::size_t(index)].FieldEnds;
    const qsizetype nameLength = ends[0];
    int bonus = 0;
    if (nameLength > 0)
        bonus += SearchRanking::NameCoverBonus * int(std::min<qsizetype>(coveredLetters, nameLength)) / int(nameLength);
    bool equal = false, starts = false;
    if (mark.Narrow) {
        if (!query.JoinedNarrow.isNull()) {
            const std::string_view name(mark.Text, std::size_t(nameLength));
            const std::string_view joined(query.JoinedNarrow.constData(), std::size_t(query.JoinedNarrow.size()));
            equal = name == joined;
            starts = name.starts_with(joined);
        }
    } else {
        const QStringView name(reinterpret_cast<const QChar*>(mark.Text), nameLength);
        equal = name == query.Joined;
        starts = name.startsWith(query.Joined);
    }
    if (equal)
        bonus += SearchRanking::WholeNameBonus;
    else if (starts)
        bonus += SearchRanking::NameStartsWithQueryBonus;
    return bonus;
}

void CatalogSearchIndex::BuildWords()
{
    _words.clear();
    _wordsByLength.clear();
    _postings.clear();
    // Keyed by the word's UTF-8: an ASCII word is its bytes in the index's own text; any other is written out here.
    std::unordered_map<std::string_view, std::uint32_t> ids;
    std::deque<std::string> wideWords;
    ids.reserve(std::size_t(_apps.size()) * 2);
    for (qsizetype i = 0; i < _apps.size(); ++i) {
        const Mark& mark = _marks[std::size_t(i)];
        if (!_apps.at(i) || !mark.Built)
            continue;
        const qsizetype* const ends = _details[std::size_t(i)].FieldEnds;
        const auto add = [&](std::string_view key, QString word, Place place) {
            auto found = ids.find(key);
            std::uint32_t id;
            if (found == ids.end()) {
                if (word.isNull())
                    word = QString::fromLatin1(key.data(), qsizetype(key.size()));
                else
                    key = wideWords.emplace_back(key);
                id = std::uint32_t(_words.size());
                ids.emplace(key, id);
                const std::size_t length = std::size_t(word.size());
                if (_wordsByLength.size() <= length)
                    _wordsByLength.resize(length + 1);
                _wordsByLength[length].push_back(id);
                _words.push_back(std::move(word));
                _postings.emplace_back();
            } else {
                id = found->second;
            }
            std::vector<std::uint32_t>& records = _postings[id];
            const std::uint32_t entry = std::uint32_t(i) << 3 | std::uint32_t(place);
            if (!records.empty() && records.back() >> 3 == std::uint32_t(i)) {
                if ((records.back() & 7) > std::uint32_t(place))
                    records.back() = entry;
            } else {
                records.push_back(entry);
            }
        };
        for (const int field : {0, 1, 3}) {
            const Place fieldPlace = field == 0 ? Place::NameWord : field == 1 ? Place::Summary : Place::Publisher;
            bool first = field == 0;
            const auto placeOf = [&] {
                const Place place = first ? Place::NameStart : fieldPlace;
                first = false;
                return place;
            };
            if (mark.Narrow) {
                const std::string_view text = FieldText(std::string_view(mark.Text, std::size_t(mark.TextSize)), ends, field);
                SearchRanking::ForEachWord(text, [&](std::size_t start, std::size_t length) {
                    const Place place = placeOf();
                    if (length >= std::size_t(SearchRanking::ShortestNearWord))
                        add(text.substr(start, length), QString(), place);
                });
            } else {
                const std::u16string_view text = FieldText(
                    std::u16string_view(reinterpret_cast<const char16_t*>(mark.Text), std::size_t(mark.TextSize)),
                    ends, field);
                SearchRanking::ForEachWord(text, [&](std::size_t start, std::size_t length) {
                    const Place place = placeOf();
                    if (length < std::size_t(SearchRanking::ShortestNearWord))
                        return;
                    const QString word(reinterpret_cast<const QChar*>(text.data() + start), qsizetype(length));
                    const QByteArray utf8 = word.toUtf8();
                    add(std::string_view(utf8.constData(), std::size_t(utf8.size())), word, place);
                });
            }
        }
    }
    _wordsCurrent = true;
}

qsizetype CatalogSearchIndex::WordListBytes() const noexcept
{
    qsizetype bytes = 0;
    for (const QString& word : _words)
        bytes += qsizetype(sizeof(QString)) + word.capacity() * 2;
    for (const auto& ids : _wordsByLength)
        bytes += qsizetype(sizeof(ids) + ids.capacity() * sizeof(std::uint32_t));
    for (const auto& records : _postings)
        bytes += qsizetype(sizeof(records) + records.capacity() * sizeof(std::uint32_t));
    return bytes;
}

void CatalogSearchIndex::MakeWordsCurrent()
{
    // Every record's text must be current before its words are listed, and once an amendment was noted.
    const std::uint64_t amendments = RecordAmendments().load(std::memory_order_relaxed);
    if (!_amendmentsSeen || *_amendmentsSeen != amendments || !_wordsCurrent) {
        for (qsizetype i = 0; i < _apps.size(); ++i) {
            if (_apps.at(i))
                MarkFor(i, 0, SearchedFields);
        }
        _amendmentsSeen = amendments;
    }
    if (!_wordsCurrent)
        BuildWords();
}

std::vector<CatalogSearchIndex::NearMatches> CatalogSearchIndex::FindNearMatches(const SearchRanking::Query& query,
                                                                                 std::vector<std::uint32_t>& nearRecords) const
{
    const qsizetype wordCount = query.Words.size();
    std::vector<NearMatches> near(static_cast<std::size_t>(wordCount));
    for (qsizetype w = 0; w < wordCount; ++w) {
        const SearchRanking::Word& word = query.Words.at(w);
        if (word.Slips == 0)
            continue;
        const qsizetype shortest = std::max<qsizetype>(SearchRanking::ShortestNearWord, word.Wide.size() - word.Slips);
        const qsizetype longest = std::min<qsizetype>(qsizetype(_wordsByLength.size()) - 1, word.Wide.size() + word.Slips);
        for (qsizetype length = shortest; length <= longest; ++length) {
            for (const std::uint32_t id : _wordsByLength[std::size_t(length)]) {
                const int slips = SearchRanking::BoundedDistance(_words[id], word.Wide, word.Slips);
                // The word itself is found as typed wherever it is.
                if (slips == 0 || slips > word.Slips)
                    continue;
                NearMatches& matches = near[std::size_t(w)];
                if (matches.Weight.empty()) {
                    matches.Weight.assign(std::size_t(_apps.size()), -1);
                    matches.Word.assign(std::size_t(_apps.size()), 0);
                }
                for (const std::uint32_t entry : _postings[id]) {
                    const std::uint32_t record = entry >> 3;
                    const int weight = SearchRanking::Weight(Place(entry & 7)) - SearchRanking::SlipPenalty * slips;
                    if (matches.Weight[record] < 0)
                        nearRecords.push_back(record);
                    if (weight > matches.Weight[record]) {
                        matches.Weight[record] = std::int16_t(weight);
                        matches.Word[record] = id;
                    }
                }
            }
        }
    }
    return near;
}

struct CatalogSearchIndex::RankedPass
{
    const SearchRanking::Query& Query;
    const DataService::AppTypeFilter& Filter;
    RankedMatches& Out;
    const std::vector<NearMatches>& Near;
    qsizetype WordCount = 0;
    // Of a previous exact match: how many words the previous query had, and whether its last word is typed alike.
    qsizetype PreviousWords = 0;
    bool LastWordSame = false;
    std::vector<Place> FoundAt = {}; // where each word of the record being scored was found as typed
    // What this query finds every word of as typed in, for the next one: the records, each one's places of the
    // words, and where its last word was found in the description.
    std::vector<std::uint32_t> Exact = {};
    std::vector<std::uint8_t> Places = {};
    std::vector<std::uint32_t> LastAt = {};
};

void CatalogSearchIndex::Evaluate(RankedPass& pass, qsizetype i, const std::uint8_t* before, std::uint32_t beforeAt)
{
    constexpr int MostScore = int(NearKey) - 1;
    int score = 0;
    int covered = 0;
    bool isNear = false;
    std::uint32_t at = 0;
    for (qsizetype w = 0; w < pass.WordCount; ++w) {
        const SearchRanking::Word& word = pass.Query.Words.at(w);
        Found exactly{Place::None, 0};
        if (before && w < pass.PreviousWords - 1) {
            exactly.Where = Place(before[w]);
        } else if (before && w == pass.PreviousWords - 1) {
            const Place was = Place(before[w]);
            if (pass.LastWordSame)
                exactly = {was, beforeAt};
            else
                exactly = ExactPlace(i, word, was <= Place::NameInside ? Place::NameStart : was,
                                     was == Place::Description ? beforeAt : 0);
        } else {
            exactly = ExactPlace(i, word, Place::NameStart, 0);
        }
        pass.FoundAt[std::size_t(w)] = exactly.Where;
        if (exactly.Where != Place::None) {
            at = exactly.At;
            score += SearchRanking::Weight(exactly.Where);
            if (exactly.Where <= Place::NameInside)
                covered += int(word.Wide.size());
            continue;
        }
        const NearMatches& matches = pass.Near[std::size_t(w)];
        if (matches.Weight.empty() || matches.Weight[std::size_t(i)] < 0)
            return;
        isNear = true;
        score += matches.Weight[std::size_t(i)];
        // A near match in the name weighs more than any in the summary or publisher.
        if (matches.Weight[std::size_t(i)] > SearchRanking::Weight(Place::Summary))
            covered += int(_words[matches.Word[std::size_t(i)]].size());
    }
    if (!isNear) {
        pass.Exact.push_back(std::uint32_t(i));
        for (const Place place : pass.FoundAt)
            pass.Places.push_back(std::uint8_t(place));
        pass.LastAt.push_back(at);
    }
    if (!pass.Filter.Shows(_marks[std::size_t(i)].Type))
        return;
    if (pass.WordCount > 0)
        score += NameBonus(i, pass.Query, covered);
    const std::uint32_t key = (isNear ? NearKey : 0) + std::uint32_t(MostScore - std::min(score, MostScore));
    pass.Out.Hits.push_back({key, std::uint32_t(i)});
    if (isNear) {
        QStringList words;
        for (qsizetype w = 0; w < pass.WordCount; ++w) {
            words.append(pass.FoundAt[std::size_t(w)] != Place::None ? pass.Query.Words.at(w).Wide
                                                                     : _words[pass.Near[std::size_t(w)].Word[std::size_t(i)]]);
        }
        pass.Out.Corrections.insert(std::uint32_t(i), words.join(u' '));
    }
}

void CatalogSearchIndex::AppendRanked(const SearchRanking::Query& query, const DataService::AppTypeFilter& filter,
                                      RankedMatches& out)
{
    MakeWordsCurrent();
    std::vector<std::uint32_t> nearRecords; // every record some word was found near
    const std::vector<NearMatches> near = FindNearMatches(query, nearRecords);

    const qsizetype wordCount = query.Words.size();
    // A query that extends the previous one (a word lengthened, or words added) finds every word of the previous
    // one wherever it finds its own as typed: its exact matches are among the previous exact matches, and its near
    // matches are among the records its near words were found in. Only those are looked at. Of a previous exact
    // match, the words typed before are where they were, and a lengthened word is found no earlier than the word
    // it lengthens: no better a text, and no earlier in the description.
    const bool narrowing = _hasRankedLast && query.Joined.startsWith(_rankedLastQuery);
    const bool lastWordSame = narrowing
        && (query.Joined.size() == _rankedLastQuery.size() || query.Joined.at(_rankedLastQuery.size()) == u' ');
    RankedPass pass{query, filter, out, near, wordCount, narrowing ? _rankedWordCount : 0, lastWordSame,
                    std::vector<Place>(static_cast<std::size_t>(wordCount))};
    pass.Exact = std::move(_spareRankedExact);
    pass.Exact.clear();
    if (narrowing) {
        std::sort(nearRecords.begin(), nearRecords.end());
        nearRecords.erase(std::unique(nearRecords.begin(), nearRecords.end()), nearRecords.end());
        auto nextNear = nearRecords.cbegin();
        for (std::size_t k = 0; k < _rankedExact.size(); ++k) {
            const std::uint32_t i = _rankedExact[k];
            if (k + PrefetchDistance < _rankedExact.size())
                PrefetchText(_rankedExact[k + PrefetchDistance]);
            for (; nextNear != nearRecords.cend() && *nextNear < i; ++nextNear)
                Evaluate(pass, qsizetype(*nextNear), nullptr, 0);
            if (nextNear != nearRecords.cend() && *nextNear == i)
                ++nextNear;
            Evaluate(pass, qsizetype(i),
                     pass.PreviousWords > 0 ? &_rankedPlaces[k * std::size_t(pass.PreviousWords)] : nullptr,
                     _rankedLastAt[k]);
        }
        for (; nextNear != nearRecords.cend(); ++nextNear)
            Evaluate(pass, qsizetype(*nextNear), nullptr, 0);
    } else {
        out.Hits.reserve(out.Hits.size() + std::size_t(_apps.size()));
        for (qsizetype i = 0; i < _apps.size(); ++i) {
            if (i + PrefetchDistance < _apps.size())
                PrefetchText(std::uint32_t(i + PrefetchDistance));
            if (_apps.at(i))
                Evaluate(pass, i, nullptr, 0);
        }
    }
    _rankedPlaces = std::move(pass.Places);
    _rankedLastAt = std::move(pass.LastAt);
    _rankedWordCount = wordCount;
    _rankedLastQuery = query.Joined;
    _spareRankedExact = std::move(_rankedExact);
    _rankedExact = std::move(pass.Exact);
    _hasRankedLast = true;
}

} // namespace Velmora
