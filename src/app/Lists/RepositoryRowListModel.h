#pragma once

#include "Lists/ListModel.h"
#include "Models/AppItem.h"
#include "Models/Repository.h"

#include <QtQml/qqmlregistration.h>

namespace Velmora {

// One repository as the home page shows it: its name, how its last read went, and a few of its applications.
struct RepositoryRow
{
    // How the repository's catalog came, for the view's colour and for the tests; Health says it in words.
    enum class Health { Loading, Read, Saved, Refused, Unreachable, NotACatalog, TooLarge };

    RepositoryPtr Repository;
    QString Name;
    Health State = Health::Loading;
    QString HealthText;
    int AppCount = 0;
    QList<AppItemPtr> Preview; // the first few applications the settings show

    static QString HealthName(Health health);
};

// The home page's repositories, in registry order: each row its name, health, number of applications and a preview
// of a few of them (each a name and an icon address). A row changes alone when its repository answers.
class RepositoryRowListModel : public ListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the pages")
public:
    enum Roles { NameRole = Qt::UserRole + 1, HealthRole, HealthTextRole, AppCountRole, PreviewRole };

    using ListModel::ListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<RepositoryRow>& Rows() const noexcept { return _rows; }
    // The repository of a row; none for a row outside the list.
    RepositoryPtr At(int row) const;
    // The row of the repository at this address; -1 when none.
    int RowOf(const QString& baseUrl) const;
    void SetRows(QList<RepositoryRow> rows);
    // Replaces one row, told to the view as a change of that row only.
    void SetRow(int row, RepositoryRow value);

private:
    QList<RepositoryRow> _rows;
};

} // namespace Velmora
