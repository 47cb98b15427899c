/*
 * Shows a fixed list of navigation entries, given once to the constructor and never replaced, so
 * the count never changes after construction. The shell maps rows to entries with At and goes back
 * from a page type to a row with RowOf.
 */
#include "NavigationListModel.h"

#include "Platform/ShownText.h"

namespace Velmora {

NavigationListModel::NavigationListModel(QList<NavigationItem> entries, QObject* parent)
    : ListModel(parent), _entries(std::move(entries))
{
}

int NavigationListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(_entries.size());
}

QVariant NavigationListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const NavigationItem& entry = _entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    // The display role and the named role both return the shortened entry name.
    case NameRole: return Platform::ShownText::Name(entry.Name);
    case GlyphRole: return entry.IconGlyph;
    default: return {};
    }
}

QHash<int, QByteArray> NavigationListModel::roleNames() const
{
    return {{NameRole, "name"}, {GlyphRole, "glyph"}};
}

std::optional<NavigationItem> NavigationListModel::At(int row) const
{
    if (row < 0 || row >= _entries.size())
        return std::nullopt;
    return _entries.at(row);
}

int NavigationListModel::RowOf(const QString& pageType) const
{
    for (qsizetype i = 0; i < _entries.size(); ++i) {
        // Page types are compared exactly; if several entries lead to the same page, the first one
        // is returned.
        if (_entries.at(i).TargetPageType == pageType)
            return int(i);
    }
    return -1;
}

} // namespace Velmora
