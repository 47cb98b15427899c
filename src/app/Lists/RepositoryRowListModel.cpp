/*
 * Holds one row per repository for the home page and exposes its name, health, count and preview
 * to QML. SetRows diffs a whole new list by repository address. SetRow overwrites one row in place
 * as each repository's answer arrives, leaving the other rows untouched. Health reaches the view
 * as a short fixed string from HealthName, and the preview as a list of small maps built on each
 * read.
 */
#include "RepositoryRowListModel.h"

#include "Platform/ShownText.h"

#include <QVariantMap>

namespace Velmora {

QString RepositoryRow::HealthName(Health health)
{
    switch (health) {
    case Health::Loading: return QStringLiteral("loading");
    case Health::Read: return QStringLiteral("read");
    case Health::Saved: return QStringLiteral("saved");
    case Health::Refused: return QStringLiteral("refused");
    case Health::Unreachable: return QStringLiteral("unreachable");
    case Health::NotACatalog: return QStringLiteral("notACatalog");
    case Health::TooLarge: return QStringLiteral("tooLarge");
    }
    // Reached only for a value outside the listed states; the view then gets an empty string.
    return {};
}

int RepositoryRowListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(_rows.size());
}

QVariant RepositoryRowListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const RepositoryRow& row = _rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole: return Platform::ShownText::Name(row.Name);
    case HealthRole: return RepositoryRow::HealthName(row.State);
    case HealthTextRole: return row.HealthText;
    case AppCountRole: return row.AppCount;
    case PreviewRole: {
        QVariantList preview;
        for (const AppItemPtr& app : row.Preview) {
            // Null entries are skipped, so the preview can be shorter than the stored list.
            if (app)
                preview.append(QVariantMap{{QStringLiteral("name"), Platform::ShownText::Name(app->Name)},
                                           {QStringLiteral("image"), app->Icon}});
        }
        return preview;
    }
    default: return {};
    }
}

QHash<int, QByteArray> RepositoryRowListModel::roleNames() const
{
    return {{NameRole, "name"},
            {HealthRole, "health"},
            {HealthTextRole, "healthText"},
            {AppCountRole, "appCount"},
            {PreviewRole, "preview"}};
}

RepositoryPtr RepositoryRowListModel::At(int row) const
{
    // An out-of-range row gives a null pointer, the same as a row stored without a repository.
    return row >= 0 && row < _rows.size() ? _rows.at(row).Repository : RepositoryPtr();
}

int RepositoryRowListModel::RowOf(const QString& baseUrl) const
{
    for (qsizetype i = 0; i < _rows.size(); ++i) {
        // Rows without a repository are passed over.
        if (_rows.at(i).Repository && _rows.at(i).Repository->Url == baseUrl)
            return int(i);
    }
    return -1;
}

void RepositoryRowListModel::SetRows(QList<RepositoryRow> rows)
{
    // A row is the same while its repository's address is; what it shows is compared to tell the view of changes.
    const auto same = [](const RepositoryRow& a, const RepositoryRow& b) {
        // A row without a repository matches nothing, so head and tail matching stop at it and it
        // is always removed and reinserted.
        return a.Repository && b.Repository && a.Repository->Url == b.Repository->Url;
    };
    const auto equal = [](const RepositoryRow& a, const RepositoryRow& b) {
        // The repository pointer itself is not compared, and the preview lists compare by pointer.
        return a.Name == b.Name && a.State == b.State && a.HealthText == b.HealthText && a.AppCount == b.AppCount &&
               a.Preview == b.Preview;
    };
    ReplaceRows(_rows, std::move(rows), same, equal);
}

void RepositoryRowListModel::SetRow(int row, RepositoryRow value)
{
    // An out-of-range row is ignored, and no signal is sent.
    if (row < 0 || row >= _rows.size())
        return;
    _rows[row] = std::move(value);
    Q_EMIT dataChanged(index(row), index(row));
}

} // namespace Velmora
