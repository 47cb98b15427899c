// The catalog service instance: the facade over the registry of repositories and the catalog's reads and queries,
// which the pages and the command line use.

#include "Services/Catalog/DataService.h"

#include <QCoreApplication>

#include <mutex>

namespace Velmora {

RepositoriesChangedError::RepositoriesChangedError()
    : Error(QStringLiteral("The list of repositories changed while it was being read."))
{
}

DataService::DataService()
    : _repositories(new RepositoryCollection)
    // A repository added or removed starts afresh: what the reads and the queries hold for its address (its saved
    // catalog too) is forgotten.
    , _registry(*_repositories,
                [this](const QString& baseUrl) {
                    _queries.Forget(baseUrl);
                    _reads.Forget(baseUrl);
                })
    , _reads(*_repositories)
    , _queries(*_repositories, _reads)
{
    // The registry is a view model: it belongs to the interface thread, whichever thread asked first.
    if (QCoreApplication* app = QCoreApplication::instance(); app && _repositories->thread() != app->thread())
        _repositories->moveToThread(app->thread());
    // The records a repository's categories were counted from were replaced (by the fresh read behind its saved
    // catalog): they are counted again.
    _reads.OnRecordsReplaced([this](const QString& baseUrl) { _queries.Forget(baseUrl); });
}

DataService& DataService::GetInstance()
{
    // Created once under a lock, then only read. Never destroyed: pages and the registry's views may still hold
    // it while the process ends.
    static std::once_flag created;
    static DataService* instance = nullptr;
    std::call_once(created, [] { instance = new DataService(); });
    return *instance;
}

QCoro::Task<QList<AppItemPtr>> DataService::GetAppsFromRepositoryAsync(QString baseUrl)
{
    return _reads.GetAppsAsync(std::move(baseUrl));
}

QCoro::Task<QList<AppItemPtr>> DataService::SearchAppsAsync(QString searchText, PartialApps partial)
{
    return _queries.SearchAsync(std::move(searchText), std::move(partial));
}

QCoro::Task<DataService::RankedApps> DataService::SearchAppsBestFirstAsync(QString searchText, PartialApps partial)
{
    return _queries.SearchBestFirstAsync(std::move(searchText), std::move(partial));
}

QCoro::Task<QList<AppItemPtr>> DataService::GetAppsByCategoryAsync(QString categoryKey, PartialApps partial)
{
    return _queries.CategoryAsync(std::move(categoryKey), std::move(partial));
}

QCoro::Task<QList<CategoryData>> DataService::GetCategoriesFromRepositoryAsync(QString baseUrl)
{
    return _queries.CategoriesOfAsync(std::move(baseUrl));
}

QCoro::Task<QList<CategoryData>> DataService::GetCategoriesAsync(PartialCategories partial)
{
    return _queries.CategoriesAsync(std::move(partial));
}

void DataService::ClearCache()
{
    _queries.Clear();
    _reads.Clear();
}

} // namespace Velmora
