#pragma once

#include "Lists/ListModel.h"
#include "Models/TrackedApp.h"

#include <QtQml/qqmlregistration.h>

namespace Velmora {

// The applications Velmora handed to the installer: each row its name, installed version and icon.
class InstalledAppListModel : public ListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the pages")
public:
    enum Roles { NameRole = Qt::UserRole + 1, DetailRole, ImageRole };

    using ListModel::ListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<TrackedApp>& Apps() const noexcept { return _apps; }
    // The record of a row; none for a row outside the list.
    std::optional<TrackedApp> At(int row) const;
    void SetApps(QList<TrackedApp> apps);

private:
    QList<TrackedApp> _apps;
};

} // namespace Velmora
