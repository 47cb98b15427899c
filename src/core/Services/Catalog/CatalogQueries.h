#pragma once

#include "Models/AppItem.h"
#include "Models/CategoryData.h"

#include <QCoro/QCoroTask>

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

namespace Velmora {

class CatalogSearchIndex;

class CatalogReads;
class RepositoryCollection;

// The catalog's queries over every repository of the registry: the matches of a search (in registry order, or best
// first), the applications of a category, and the categories. Each walk reads every repository at once through
// CatalogReads, each with its own deadline, and throws RepositoriesChangedError when the registry changes while it
// waits on the network.
class CatalogQueries
{
public:
    // Called, while a walk goes on, with the list merged from the repositories that have answered so far (in
    // registry order), after the first answer and each time the number of answers has doubled.
    using PartialApps = std::function<void(const QList<AppItemPtr>&)>;
    using PartialCategories = std::function<void(const QList<CategoryData>&)>;
    struct RankedApps
    {
        QList<AppItemPtr> Apps;
        // Set when only near matches were found: the query as it was taken ("weather" for "wether").
        QString ShownFor;
    };

    // `repositories` and `reads` outlive this.
    CatalogQueries(const RepositoryCollection& repositories, CatalogReads& reads);

    // Every repository's records that contain `searchText`, in registry order, then list order.
    QCoro::Task<QList<AppItemPtr>> SearchAsync(QString searchText, PartialApps partial);
    // The search a person types (SearchRanking.h): every repository's matches, best first; equal ones in registry
    // order, then list order.
    QCoro::Task<RankedApps> SearchBestFirstAsync(QString searchText, PartialApps partial);
    QCoro::Task<QList<AppItemPtr>> CategoryAsync(QString categoryKey, PartialApps partial);
    // One repository's categories, in the order its records first name them; kept, even when empty, until the
    // repository is forgotten.
    QCoro::Task<QList<CategoryData>> CategoriesOfAsync(QString baseUrl);
    // The categories of every repository, merged by key and sorted by the categories' own order.
    QCoro::Task<QList<CategoryData>> CategoriesAsync(PartialCategories partial);

    // Forgets what is held for one repository, or for all of them.
    void Forget(const QString& baseUrl) { _categoriesCache.remove(baseUrl); }
    void Clear() { _categoriesCache.clear(); }

private:
    // Walks the registry in order and collects the matches of each repository (search: `argument` is the
    // lower-cased text; category: the key).
    enum class Listing { Search, Category };
    QCoro::Task<QList<AppItemPtr>> CollectAppsAsync(Listing listing, QString argument, PartialApps partial);
    // Reads every repository at once and hands each one's records, with their search index, to `take` (with the
    // repository's place in the registry) as it answers; `arrived` is told after each round how many have answered
    // (not after the last). Throws a repository's failure, or when the registry changes meanwhile.
    using TakeRecords = std::function<void(std::size_t place, const QList<AppItemPtr>& apps, CatalogSearchIndex& index)>;
    QCoro::Task<> WalkRepositoriesAsync(TakeRecords take, std::function<void(std::size_t arrived)> arrived);

    const RepositoryCollection& _repositories;
    CatalogReads& _reads;
    QHash<QString, QList<CategoryData>> _categoriesCache;
};

} // namespace Velmora
