#pragma once

#include "Lists/ListModel.h"
#include "NavigationItem.h"

#include <optional>
#include <QtQml/qqmlregistration.h>

namespace Velmora {

// The entries of one of the shell's fixed navigation lists: each row its name and glyph.
class NavigationListModel : public ListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the shell")
public:
    enum Roles { NameRole = Qt::UserRole + 1, GlyphRole };

    NavigationListModel(QList<NavigationItem> entries, QObject* parent);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The entry of a row; none for a row outside the list.
    std::optional<NavigationItem> At(int row) const;
    // The row of the entry that leads to a page; -1 when none does.
    int RowOf(const QString& pageType) const;

private:
    const QList<NavigationItem> _entries;
};

} // namespace Velmora
