/*
 * Presents the catalog's application records to the QML pages as a flat list of shared pointers,
 * one row per record. The data method shortens names and texts for display. It also resolves the
 * repository column on every call by looking up the record's base address in the registry. SetApps
 * replaces the whole list through the base class's diff, which matches rows by pointer identity.
 */
#include "AppListModel.h"

#include "Platform/ShownText.h"
#include "Services/Catalog/DataService.h"
#include "Services/Catalog/RepositoryCollection.h"

namespace Velmora {

QString RepositoryName(const QString& baseUrl)
{
    // An empty address never matches a repository and gives an empty name.
    if (baseUrl.isEmpty())
        return {};
    const RepositoryCollection& repositories = DataService::GetInstance().Repositories();
    // The catalog gives each record the address of its registry entry, as registered.
    for (qsizetype i = 0; i < repositories.Count(); ++i) {
        const RepositoryPtr& repository = repositories.At(i);
        if (repository && repository->Url == baseUrl)
            return repository->Name.isEmpty() ? repository->Url : repository->Name;
    }
    // An address that is not in the registry is shown as it is.
    return baseUrl;
}

int AppListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(_apps.size());
}

QVariant AppListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const AppItemPtr& app = _apps.at(index.row());
    if (!app)
        return {};
    // The texts are shown cut to a readable length; the records keep them whole.
    switch (role) {
    case Qt::DisplayRole:
    case NameRole: return Platform::ShownText::Name(app->Name);
    // The short summary is preferred; an empty one falls back to the full description.
    case DetailRole: return Platform::ShownText::Summary(app->Summary.isEmpty() ? app->Description : app->Summary);
    case PublisherRole: return Platform::ShownText::Name(app->Publisher);
    case RepositoryRole: return Platform::ShownText::Name(RepositoryName(app->BaseUrl));
    case ImageRole: return app->Icon;
    default: return {};
    }
}

QHash<int, QByteArray> AppListModel::roleNames() const
{
    return {{NameRole, "name"}, {DetailRole, "detail"}, {PublisherRole, "publisher"}, {RepositoryRole, "repository"},
            {ImageRole, "image"}};
}

AppItemPtr AppListModel::At(int row) const
{
    return row >= 0 && row < _apps.size() ? _apps.at(row) : AppItemPtr();
}

void AppListModel::SetApps(QList<AppItemPtr> apps)
{
    const auto same = [](const AppItemPtr& a, const AppItemPtr& b) { return a == b; };
    // Pointer identity serves as both the row identity and the change test. A record edited behind
    // the same pointer is therefore never reported, and a new pointer for the same application is
    // a removal and an insertion.
    ReplaceRows(_apps, std::move(apps), same, same);
}

} // namespace Velmora
