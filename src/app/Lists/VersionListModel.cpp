/*
 * Shows an application's offered versions by their version text; At gives the full record of a
 * chosen row.
 */
#include "VersionListModel.h"

#include "Platform/ShownText.h"

namespace Velmora {

int VersionListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(_versions.size());
}

QVariant VersionListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role == Qt::DisplayRole || role == NameRole)
        return Platform::ShownText::Name(_versions.at(index.row()).Version);
    return {};
}

QHash<int, QByteArray> VersionListModel::roleNames() const
{
    return {{NameRole, "name"}};
}

std::optional<AppVersionInfo> VersionListModel::At(int row) const
{
    if (row < 0 || row >= _versions.size())
        return std::nullopt;
    return _versions.at(row);
}

void VersionListModel::SetVersions(QList<AppVersionInfo> versions)
{
    const auto same = [](const AppVersionInfo& a, const AppVersionInfo& b) { return a.Version == b.Version; };
    // The version text is both the identity and the change test. If other fields of a record
    // change under the same version, they are stored without any notification to the view.
    ReplaceRows(_versions, std::move(versions), same, same);
}

} // namespace Velmora
