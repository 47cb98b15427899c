#pragma once

#include "DataService.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <vector>

namespace Velmora {

// The searchable text of one repository's cached application list, lower-cased once instead of on every
// keystroke. Records are shared and the details page amends them, so each entry remembers the texts it was built
// from and is rebuilt when its record no longer holds them.
class CatalogSearchIndex
{
public:
    explicit CatalogSearchIndex(QList<AppItemPtr> apps);

    // True when the index was built for this very list (the cached list object, not merely an equal one).
    bool IsFor(const QList<AppItemPtr>& apps) const noexcept { return SameList(_apps, apps); }
    static bool SameList(const QList<AppItemPtr>& a, const QList<AppItemPtr>& b) noexcept;

    // Appends, in list order, every shown record whose Name, Summary, Description, Publisher or AppType contains
    // `lowerText` (already lower-cased). The empty text is contained in every text.
    void AppendMatches(const QString& lowerText, const DataService::AppTypeFilter& filter, QList<AppItemPtr>& out);
    // Appends, in list order, every shown record of the category `categoryKey`; "other" takes every record whose
    // category is not one of the vocabulary's keys, an empty or unset category included.
    void AppendCategory(const QString& categoryKey, const DataService::AppTypeFilter& filter, QList<AppItemPtr>& out);

private:
    struct Entry
    {
        // The record's texts when the entry was built. Holding them keeps their buffers alive, so a record whose
        // texts still have the same buffers and lengths still has the same texts.
        QString Name, Summary, Description, Publisher, AppType, Category;
        // The lower-cased searchable texts, each followed by a NUL separator, and where each of them ends.
        QString Text;
        qsizetype FieldEnds[5] = {};
        QString LowerCategory;
        bool InVocabulary = false;
        DataService::AppTypeClass Type = DataService::AppTypeClass::Any;
        bool Built = false;
    };

    const Entry& EntryFor(qsizetype index);
    static bool IsCurrent(const Entry& entry, const AppItem& app) noexcept;
    static void Build(Entry& entry, const AppItem& app);
    static bool Contains(const Entry& entry, QStringView lowerText, bool acrossSeparators);

    QList<AppItemPtr> _apps;
    std::vector<Entry> _entries;
};

} // namespace Velmora
