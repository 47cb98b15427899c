#pragma once

#include "Lists/ListModel.h"
#include "Models/AppItem.h"

#include <QtQml/qqmlregistration.h>

namespace Velmora {

// A list of applications, the catalog's own records: each row its name, short text, publisher, the repository it
// comes from and its icon.
class AppListModel : public ListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the pages")
public:
    enum Roles { NameRole = Qt::UserRole + 1, DetailRole, PublisherRole, RepositoryRole, ImageRole };

    using ListModel::ListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<AppItemPtr>& Apps() const noexcept { return _apps; }
    // The record of a row; none for a row outside the list.
    AppItemPtr At(int row) const;
    void SetApps(QList<AppItemPtr> apps);

private:
    QList<AppItemPtr> _apps;
};

// The name of the registered repository an application comes from (its address when it has no name), so that the
// same application from two repositories reads as two different rows.
QString RepositoryName(const QString& baseUrl);

} // namespace Velmora
