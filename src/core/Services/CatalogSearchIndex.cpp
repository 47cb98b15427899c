/*
 * Keeps, for one list of records, a lower-cased search text per record that is built on first use
 * and rebuilt only when the record's texts change. AppendMatches and AppendCategory walk the list
 * in order. They get each entry through EntryFor, which checks IsCurrent and calls Build when
 * needed, and apply the package-type filter before the text or category test. Staleness is judged
 * by buffer identity rather than content, which keeps the check cheap on every keystroke.
 */
#include "CatalogSearchIndex.h"

namespace Velmora {

namespace {

// Placed between fields in Entry::Text so that a plain hit cannot run from one field into the
// next.
constexpr QChar Separator = QChar(u'\0');

// Same text when the buffer and the length are the same; empty texts are all alike.
bool SameText(const QString& held, const QString& now) noexcept
{
    // Comparing pointers is enough because the entry holds a copy of the old text, which keeps its
    // buffer alive. Two empty texts count as the same whatever their buffers.
    return held.size() == now.size() && (held.isEmpty() || held.constData() == now.constData());
}

} // namespace

CatalogSearchIndex::CatalogSearchIndex(QList<AppItemPtr> apps) : _apps(std::move(apps))
{
    // One entry per record, each unbuilt until first asked for.
    _entries.resize(std::size_t(_apps.size()));
}

bool CatalogSearchIndex::SameList(const QList<AppItemPtr>& a, const QList<AppItemPtr>& b) noexcept
{
    // Identity, not equality: an equal list with its own buffer is not the same list.
    return a.size() == b.size() && (a.isEmpty() || a.constData() == b.constData());
}

bool CatalogSearchIndex::IsCurrent(const Entry& entry, const AppItem& app) noexcept
{
    // The category is compared too, so a changed category rebuilds LowerCategory and InVocabulary.
    return entry.Built && SameText(entry.Name, app.Name) && SameText(entry.Summary, app.Summary)
        && SameText(entry.Description, app.Description) && SameText(entry.Publisher, app.Publisher)
        && SameText(entry.AppType, app.AppType) && SameText(entry.Category, app.Category);
}

void CatalogSearchIndex::Build(Entry& entry, const AppItem& app)
{
    entry.Name = app.Name;
    entry.Summary = app.Summary;
    entry.Description = app.Description;
    entry.Publisher = app.Publisher;
    entry.AppType = app.AppType;
    entry.Category = app.Category;

    // Each field is lower-cased on its own: the text is exactly the lower-cased fields, one after another.
    const QString* fields[] = {&app.Name, &app.Summary, &app.Description, &app.Publisher, &app.AppType};
    qsizetype length = 0;
    for (const QString* field : fields)
        length += field->size() + 1;
    entry.Text.clear();
    entry.Text.reserve(length);
    // Example: Name "Foo" and Summary "Bar" give Text starting "foo", NUL, "bar", NUL, with
    // FieldEnds[0] = 3 and FieldEnds[1] = 7. The category is kept apart and never searched as
    // text.
    int n = 0;
    for (const QString* field : fields) {
        entry.Text += field->toLower();
        entry.FieldEnds[n++] = entry.Text.size();
        entry.Text += Separator;
    }
    entry.LowerCategory = app.Category.toLower();
    // Worked out once per build, so AppendCategory's "other" test is a single flag.
    entry.InVocabulary = DataService::CategoryOrder().contains(entry.LowerCategory);
    entry.Type = DataService::ClassifyAppType(app.AppType);
    entry.Built = true;
}

const CatalogSearchIndex::Entry& CatalogSearchIndex::EntryFor(qsizetype index)
{
    Entry& entry = _entries[std::size_t(index)];
    const AppItem& app = *_apps.at(index);
    if (!IsCurrent(entry, app))
        Build(entry, app);
    return entry;
}

bool CatalogSearchIndex::Contains(const Entry& entry, QStringView lowerText, bool acrossSeparators)
{
    const QStringView text(entry.Text);
    // Without a NUL in the needle a hit cannot cross a separator, so one search over the whole
    // text suffices.
    if (!acrossSeparators)
        return text.indexOf(lowerText) >= 0;
    // The search text itself holds the separator: a hit must still lie within one field.
    qsizetype start = 0;
    for (const qsizetype end : entry.FieldEnds) {
        if (text.sliced(start, end - start).indexOf(lowerText) >= 0)
            return true;
        // Steps over the separator that follows this field.
        start = end + 1;
    }
    return false;
}

void CatalogSearchIndex::AppendMatches(const QString& lowerText, const DataService::AppTypeFilter& filter,
                                       QList<AppItemPtr>& out)
{
    const QStringView needle(lowerText);
    const bool acrossSeparators = needle.contains(Separator);
    for (qsizetype i = 0; i < _apps.size(); ++i) {
        // Null records are skipped, never built or searched.
        if (!_apps.at(i))
            continue;
        const Entry& entry = EntryFor(i);
        // The type filter is applied before the text test, so a hidden record is never appended.
        if (!filter.Shows(entry.Type))
            continue;
        if (needle.isEmpty() || Contains(entry, needle, acrossSeparators))
            out.append(_apps.at(i));
    }
}

void CatalogSearchIndex::AppendCategory(const QString& categoryKey, const DataService::AppTypeFilter& filter,
                                        QList<AppItemPtr>& out)
{
    // Other keys are compared with LowerCategory as given, so they must already be lower-cased to
    // match.
    const bool other = categoryKey == QLatin1String(DataService::OTHER_CATEGORY_KEY);
    for (qsizetype i = 0; i < _apps.size(); ++i) {
        if (!_apps.at(i))
            continue;
        const Entry& entry = EntryFor(i);
        if (!filter.Shows(entry.Type))
            continue;
        if (other ? !entry.InVocabulary : entry.LowerCategory == categoryKey)
            out.append(_apps.at(i));
    }
}

} // namespace Velmora
