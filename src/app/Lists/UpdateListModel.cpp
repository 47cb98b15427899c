/*
 * Lists the available updates and tracks which ones are being installed. Rows come from
 * SetUpdates, diffed by Key. Downloads live in a separate map under the same keys, so a download
 * can exist with or without its row. SetDownload notifies only the rows whose key matches.
 */
#include "UpdateListModel.h"

#include "Platform/ShownText.h"

#include <QQmlEngine>

namespace Velmora {

int UpdateListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(_updates.size());
}

QVariant UpdateListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const UpdateableApp& update = _updates.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole: return Platform::ShownText::Name(update.Name);
    case DetailRole: return Platform::ShownText::Summary(update.VersionProgress());
    case ImageRole: return update.Icon;
    case UpdatingRole: return IsUpdating(Key(update));
    case DownloadRole: return QVariant::fromValue(DownloadFor(Key(update)));
    default: return {};
    }
}

QHash<int, QByteArray> UpdateListModel::roleNames() const
{
    return {{NameRole, "name"}, {DetailRole, "detail"}, {ImageRole, "image"}, {UpdatingRole, "updating"},
            {DownloadRole, "download"}};
}

std::optional<UpdateableApp> UpdateListModel::At(int row) const
{
    if (row < 0 || row >= _updates.size())
        return std::nullopt;
    return _updates.at(row);
}

void UpdateListModel::SetUpdates(QList<UpdateableApp> updates)
{
    const auto same = [](const UpdateableApp& a, const UpdateableApp& b) { return Key(a) == Key(b); };
    const auto equal = [](const UpdateableApp& a, const UpdateableApp& b) {
        return Key(a) == Key(b) && a.Name == b.Name && a.Icon == b.Icon && a.InstalledVersion == b.InstalledVersion;
    };
    ReplaceRows(_updates, std::move(updates), same, equal);
}

QString UpdateListModel::Key(const UpdateableApp& update)
{
    // Because the new version is part of the key, a newer version of the same application is a
    // different row, not a change of the old one.
    return update.RepositoryUrl + QLatin1Char('\n') + update.Id + QLatin1Char('\n') + update.NewVersion;
}

void UpdateListModel::SetDownload(const QString& key, DownloadJob job)
{
    if (job) {
        // The view only looks at the download; the page keeps it alive while it runs.
        QQmlEngine::setObjectOwnership(job.get(), QQmlEngine::CppOwnership);
        // Inserting replaces any earlier download under the same key.
        _downloads.insert(key, std::move(job));
    } else if (!_downloads.remove(key)) {
        // Removing a key that was not there changes nothing, so no signal is sent.
        return;
    }
    for (qsizetype row = 0; row < _updates.size(); ++row) {
        if (Key(_updates.at(row)) == key)
            Q_EMIT dataChanged(index(int(row)), index(int(row)), {UpdatingRole, DownloadRole});
    }
}

} // namespace Velmora
