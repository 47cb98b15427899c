#pragma once

#include "Lists/ListModel.h"
#include "Models/CategoryData.h"

#include <optional>
#include <QtQml/qqmlregistration.h>

namespace Velmora {

// A category of the merged catalog with how many of its applications the settings show.
struct CategoryTile
{
    CategoryData Category;
    int Count = 0;
};

// The home page's category tiles: each row its name, glyph and number of applications.
class CategoryTileListModel : public ListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the pages")
public:
    enum Roles { NameRole = Qt::UserRole + 1, GlyphRole, CountRole };

    using ListModel::ListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<CategoryTile>& Tiles() const noexcept { return _tiles; }
    // The category of a row; none for a row outside the list.
    std::optional<CategoryData> At(int row) const;
    void SetTiles(QList<CategoryTile> tiles);

private:
    QList<CategoryTile> _tiles;
};

} // namespace Velmora
