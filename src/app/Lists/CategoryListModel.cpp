/*
 * Holds the shell pane's categories as values and shows each as a name and a glyph. SetCategories
 * diffs the new list against the current one by key, and RowOf lets the shell find the row to
 * select for a key.
 */
#include "CategoryListModel.h"

#include "Platform/ShownText.h"

namespace Velmora {

int CategoryListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(_categories.size());
}

QVariant CategoryListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const CategoryData& category = _categories.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    // Qt's display role and the named role give the same shortened name, taken from the category's
    // ToString rather than from its raw Name.
    case NameRole: return Platform::ShownText::Name(category.ToString());
    case GlyphRole: return category.IconGlyph;
    default: return {};
    }
}

QHash<int, QByteArray> CategoryListModel::roleNames() const
{
    return {{NameRole, "name"}, {GlyphRole, "glyph"}};
}

std::optional<CategoryData> CategoryListModel::At(int row) const
{
    if (row < 0 || row >= _categories.size())
        return std::nullopt;
    return _categories.at(row);
}

int CategoryListModel::RowOf(const QString& key) const
{
    for (qsizetype i = 0; i < _categories.size(); ++i) {
        // Keys are compared exactly; when keys repeat, the first row wins.
        if (_categories.at(i).Key == key)
            return int(i);
    }
    return -1;
}

void CategoryListModel::SetCategories(QList<CategoryData> categories)
{
    // A category is the same row while its key is; its name and glyph are what the row shows.
    const auto same = [](const CategoryData& a, const CategoryData& b) { return a.Key == b.Key; };
    const auto equal = [](const CategoryData& a, const CategoryData& b) {
        return a.Key == b.Key && a.Name == b.Name && a.IconGlyph == b.IconGlyph;
    };
    // For example, keys [a, b, c] becoming [a, x, c] keep a and c, remove b and insert x at row 1.
    // A kept row whose name or glyph changed is then reported as changed.
    ReplaceRows(_categories, std::move(categories), same, equal);
}

} // namespace Velmora
