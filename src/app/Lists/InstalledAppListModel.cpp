/*
 * Lists the tracked installed applications as values, each shown as a name, an installed-version
 * line and an icon. SetApps diffs by identifier, so a new installed version updates its row in
 * place.
 */
#include "InstalledAppListModel.h"

#include "Platform/ShownText.h"
#include "Shell/ViewResourceLoader.h"

namespace Velmora {

int InstalledAppListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(_apps.size());
}

QVariant InstalledAppListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const TrackedApp& app = _apps.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole: return Platform::ShownText::Name(app.Name);
    case DetailRole: {
        // The fixed label, in the English interface in English.
        const QString label = Shell::ViewResourceLoader().GetString("InstalledVersionLabel");
        // When there is a label, it is joined directly to the raw version, with no separator added
        // here. Without a label, the record's own InstalledVersionText is used.
        return Platform::ShownText::Summary(label.isEmpty() ? app.InstalledVersionText() : label + app.InstalledVersion);
    }
    case ImageRole: return app.Icon;
    default: return {};
    }
}

QHash<int, QByteArray> InstalledAppListModel::roleNames() const
{
    return {{NameRole, "name"}, {DetailRole, "detail"}, {ImageRole, "image"}};
}

std::optional<TrackedApp> InstalledAppListModel::At(int row) const
{
    if (row < 0 || row >= _apps.size())
        return std::nullopt;
    // The record is returned by value, so the caller's copy does not follow later SetApps calls.
    return _apps.at(row);
}

void InstalledAppListModel::SetApps(QList<TrackedApp> apps)
{
    // A row stays the same application while its identifier does; a new version or name is a change of the row.
    const auto same = [](const TrackedApp& a, const TrackedApp& b) { return a.Id == b.Id; };
    const auto equal = [](const TrackedApp& a, const TrackedApp& b) {
        return a.Id == b.Id && a.Name == b.Name && a.Icon == b.Icon && a.InstalledVersion == b.InstalledVersion;
    };
    // The icon is compared too, because the row shows it.
    ReplaceRows(_apps, std::move(apps), same, equal);
}

} // namespace Velmora
