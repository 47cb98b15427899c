#include "Services/Catalog/CatalogSearchIndex.h"

#include <algorithm>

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

constexpr qsizetype TextBlockSize = 256 * 1024;

// Writes `field` lower-cased as QString::toLower would if it is ASCII, and returns the end; returns null when it
// is not ASCII (what was written is then to be overwritten). Most feed texts are ASCII; the loop has no branch on
// the text, so the compiler can widen it.
QChar* WriteLowerAscii(QChar* out, const QString& field) noexcept
{
    const char16_t* const in = reinterpret_cast<const char16_t*>(field.constData());
    char16_t* const to = reinterpret_cast<char16_t*>(out);
    const qsizetype size = field.size();
    char16_t seen = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = in[i];
        seen |= unit;
        to[i] = char16_t(unit + (char16_t(unit - u'A') < 26 ? u'a' - u'A' : 0));
    }
    return seen < 0x80 ? out + size : nullptr;
}

} // namespace

CatalogSearchIndex::CatalogSearchIndex(QList<AppItemPtr> apps) : _apps(std::move(apps))
{
    _marks.resize(std::size_t(_apps.size()));
    _details.resize(std::size_t(_apps.size()));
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
    for (int field = 0; field < FieldCount; ++field) {
        detail.Held[field] = FieldOf(app, field);
        mark.Data[field] = detail.Held[field].constData();
        mark.Size[field] = std::uint32_t(detail.Held[field].size());
    }
    // Each field is lower-cased on its own: the text is exactly the lower-cased fields, one after another. ASCII
    // (most feed texts) is lowered as it is written; anything else by Qt's full rules, which may change its
    // length. Room is taken for the fields as they are, and the text is written again, with room for the lowered
    // lengths, only when some field is not ASCII.
    qsizetype total = 0;
    for (int field = 0; field < SearchedFields; ++field)
        total += FieldOf(app, field).size() + 1;
    const qsizetype reserved = total;
    QChar* start = TextSpace(reserved);
    QChar* out = start;
    int field = 0;
    for (; field < SearchedFields; ++field) {
        out = WriteLowerAscii(out, FieldOf(app, field));
        if (!out)
            break;
        detail.FieldEnds[field] = out - start;
        *out++ = Separator;
    }
    if (field < SearchedFields) {
        QString lowered[SearchedFields];
        total = 0;
        for (int f = 0; f < SearchedFields; ++f) {
            lowered[f] = FieldOf(app, f).toLower();
            total += lowered[f].size() + 1;
        }
        _textUsed -= reserved; // the room just taken, at the end of the current block
        start = TextSpace(total);
        out = start;
        for (int f = 0; f < SearchedFields; ++f) {
            out = std::copy(lowered[f].cbegin(), lowered[f].cend(), out);
            detail.FieldEnds[f] = out - start;
            *out++ = Separator;
        }
    }
    detail.LowerCategory = app.Category.toLower();
    mark.Text = start;
    mark.TextSize = total;
    mark.InVocabulary = DataService::CategoryOrder().contains(detail.LowerCategory);
    mark.Type = DataService::ClassifyAppType(app.AppType);
    mark.Built = true;
}

QChar* CatalogSearchIndex::TextSpace(qsizetype size)
{
    if (_textBlocks.empty() || _textUsed + size > _textBlocks.back().size()) {
        // A text longer than a block gets a block of its own; the rest of the current one is left unused.
        _textBlocks.emplace_back(std::max(size, TextBlockSize), Qt::Uninitialized);
        _textUsed = 0;
    }
    // The block is never shared nor resized, so its characters stay where they are.
    QChar* const space = _textBlocks.back().data() + _textUsed;
    _textUsed += size;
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

const CatalogSearchIndex::Mark& CatalogSearchIndex::MarkFor(qsizetype index, int first, int last)
{
    const Mark& mark = _marks[std::size_t(index)];
    const AppItem& app = *_apps.at(index);
    bool current = mark.Built;
    for (int field = first; current && field < last; ++field) {
        const QString& text = FieldOf(app, field);
        current = mark.Data[field] == text.constData() && mark.Size[field] == std::uint32_t(text.size());
    }
    if (!current)
        Build(index);
    return mark;
}

bool CatalogSearchIndex::Contains(qsizetype index, QStringView lowerText, bool acrossSeparators) const
{
    const Mark& mark = _marks[std::size_t(index)];
    const QStringView text(mark.Text, mark.TextSize);
    if (!acrossSeparators)
        return text.indexOf(lowerText) >= 0;
    // The search text itself holds the separator: a hit must still lie within one field.
    qsizetype start = 0;
    for (const qsizetype end : _details[std::size_t(index)].FieldEnds) {
        if (text.sliced(start, end - start).indexOf(lowerText) >= 0)
            return true;
        start = end + 1;
    }
    return false;
}

void CatalogSearchIndex::AppendMatches(const QString& lowerText, const DataService::AppTypeFilter& filter,
                                       QList<AppItemPtr>& out)
{
    const QStringView needle(lowerText);
    const bool acrossSeparators = needle.contains(Separator);
    out.reserve(out.size() + _apps.size());
    for (qsizetype i = 0; i < _apps.size(); ++i) {
        Prefetch(i + PrefetchDistance, 0, SearchedFields);
        if (!_apps.at(i))
            continue;
        const Mark& mark = MarkFor(i, 0, SearchedFields);
        if (filter.Shows(mark.Type) && (needle.isEmpty() || Contains(i, needle, acrossSeparators)))
            out.append(_apps.at(i));
    }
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
