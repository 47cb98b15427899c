#pragma once

#include "Models/CategoryData.h"
#include "Lists/ListModel.h"

#include <optional>
#include <QtQml/qqmlregistration.h>

namespace Velmora {

// The categories of the merged catalog, in the shell's pane: each row its name and glyph.
class CategoryListModel : public ListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the shell")
public:
    enum Roles { NameRole = Qt::UserRole + 1, GlyphRole };

    using ListModel::ListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The category of a row; none for a row outside the list.
    std::optional<CategoryData> At(int row) const;
    // The row of the category with this key; -1 when none has it.
    int RowOf(const QString& key) const;
    void SetCategories(QList<CategoryData> categories);

private:
    QList<CategoryData> _categories;
};

} // namespace Velmora
