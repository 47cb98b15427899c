#pragma once

#include "Lists/ListModel.h"
#include "Models/AppVersionInfo.h"

#include <optional>
#include <QtQml/qqmlregistration.h>

namespace Velmora {

// The versions of an application offered for download, newest first: each row its version text.
class VersionListModel : public ListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the pages")
public:
    enum Roles { NameRole = Qt::UserRole + 1 };

    using ListModel::ListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<AppVersionInfo>& Versions() const noexcept { return _versions; }
    // The version of a row; none for a row outside the list.
    std::optional<AppVersionInfo> At(int row) const;
    void SetVersions(QList<AppVersionInfo> versions);

private:
    QList<AppVersionInfo> _versions;
};

} // namespace Velmora
