/*
 * Holds the home page's category tiles, each a category with an application count, and shows each
 * as a name, a glyph and a count. SetTiles diffs by category key, so a refreshed count updates a
 * tile in place instead of recreating it.
 */
#include "CategoryTileListModel.h"

#include "Platform/ShownText.h"

namespace Velmora {

int CategoryTileListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(_tiles.size());
}

QVariant CategoryTileListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const CategoryTile& tile = _tiles.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole: return Platform::ShownText::Name(tile.Category.ToString());
    case GlyphRole: return tile.Category.IconGlyph;
    case CountRole: return tile.Count;
    default: return {};
    }
}

QHash<int, QByteArray> CategoryTileListModel::roleNames() const
{
    return {{NameRole, "name"}, {GlyphRole, "glyph"}, {CountRole, "count"}};
}

std::optional<CategoryData> CategoryTileListModel::At(int row) const
{
    if (row < 0 || row >= _tiles.size())
        return std::nullopt;
    // Only the category is returned; the count stays in the model.
    return _tiles.at(row).Category;
}

void CategoryTileListModel::SetTiles(QList<CategoryTile> tiles)
{
    // A tile is the same row while its category is; a new count is a change of that row.
    const auto same = [](const CategoryTile& a, const CategoryTile& b) { return a.Category.Key == b.Category.Key; };
    const auto equal = [](const CategoryTile& a, const CategoryTile& b) {
        return a.Category.Key == b.Category.Key && a.Category.Name == b.Category.Name &&
               a.Category.IconGlyph == b.Category.IconGlyph && a.Count == b.Count;
    };
    // Both lambdas test the key, so a tile whose key changes at the same position is a removal and
    // an insertion, never a change.
    ReplaceRows(_tiles, std::move(tiles), same, equal);
}

} // namespace Velmora
