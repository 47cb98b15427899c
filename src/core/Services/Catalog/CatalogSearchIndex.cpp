#include "Services/Catalog/CatalogSearchIndex.h"

#include "Platform/Text.h"

#include <algorithm>
#include <cstdint>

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
    for (qsizetype i = 0; i < _apps.size(); ++i) {
        if (_apps.at(i))
            Build(i);
    }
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
    // A record amended since the previous query may now contain texts it did not: the next query looks at all.
    if (mark.Built)
        _hasLast = false;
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

} // namespace Velmora
