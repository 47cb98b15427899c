#pragma once

#include "Lists/ListModel.h"
#include "Models/UpdateableApp.h"
#include "Services/Packages/PackageInstaller.h"

#include <QHash>
#include <QtQml/qqmlregistration.h>

namespace Velmora {

// The updates found for the installed applications: each row its name, "installed ➔ new" version, icon, whether
// it is being installed, and the running download of it (which the row's progress bar and Cancel button follow).
class UpdateListModel : public ListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the pages")
public:
    enum Roles { NameRole = Qt::UserRole + 1, DetailRole, ImageRole, UpdatingRole, DownloadRole };

    using ListModel::ListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<UpdateableApp>& Updates() const noexcept { return _updates; }
    // The record of a row; none for a row outside the list.
    std::optional<UpdateableApp> At(int row) const;
    void SetUpdates(QList<UpdateableApp> updates);

    // An update is one version of one application from one repository.
    static QString Key(const UpdateableApp& update);
    // The updates being installed, by Key, each with its download (none: the update is no longer installed).
    void SetDownload(const QString& key, DownloadJob job);
    PackageDownload* DownloadFor(const QString& key) const { return _downloads.value(key).get(); }
    bool IsUpdating(const QString& key) const { return _downloads.contains(key); }
    qsizetype UpdatingCount() const { return _downloads.size(); }

private:
    QList<UpdateableApp> _updates;
    QHash<QString, DownloadJob> _downloads;
};

} // namespace Velmora
