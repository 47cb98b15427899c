#pragma once

#include "Models/CategoryData.h"
#include "Models/AppItem.h"
#include "Models/Repository.h"
#include "Platform/Json.h"
#include "Services/Catalog/CatalogQueries.h"
#include "Services/Catalog/CatalogReads.h"
#include "Services/Catalog/RepositoryCollection.h"
#include "Services/Catalog/RepositoryRegistry.h"
#include "Services/Feeds/FeedReader.h"
#include "Services/Settings/Preferences.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>

namespace Velmora {

// A walk over the registry noticed that the registry changed while it waited on the network.
class RepositoriesChangedError : public Error
{
public:
    RepositoriesChangedError();
};

// The catalog service: the category vocabulary, the package-type filter (which reads the user's settings) and the
// catalog's reading of repository feeds (static; the feed formats themselves are Services/Feeds'), and, per
// process, the registry of repositories and the merged catalog: the operations the pages and the command line use,
// over the registry (RepositoryRegistry) and the catalog's reads (CatalogReads) and queries (CatalogQueries).
class DataService
{
public:
    // ---- Category vocabulary
    static const QStringList& CategoryOrder(); // _categoryOrder: the thirteen keys in display order
    static constexpr const char* OTHER_CATEGORY_KEY = "other";
    static const QString& OTHER_CATEGORY(); // built-in display name of "other"

    // ---- Package-type filter (reads the three settings on every call)
    static bool ShouldShowAppType(const QString& appType);
    static bool ShouldShowApp(const AppItem* app);
    static bool ShouldShowApp(const AppItemPtr& app) { return ShouldShowApp(app.get()); }

    // The same filter in two halves, for walks over many records: which setting governs a package type, and the
    // three settings read once. ShouldShowAppType(t) == AppTypeFilter::Current().Shows(ClassifyAppType(t)).
    enum class AppTypeClass : std::uint8_t { Any, Silverlight, WinRT, UWP };
    static AppTypeClass ClassifyAppType(const QString& appType);
    struct AppTypeFilter : Preferences::AppTypeSettings
    {
        static AppTypeFilter Current();
        bool Shows(AppTypeClass type) const noexcept
        {
            switch (type) {
            case AppTypeClass::Silverlight: return Silverlight;
            case AppTypeClass::WinRT: return WinRT;
            case AppTypeClass::UWP: return UWP;
            case AppTypeClass::Any: break;
            }
            return Silverlight && WinRT && UWP;
        }
    };

    static QString GetLocalizedCategoryName(const QString& key);
    static QString GetCategoryGlyph(const QString& key);
    static int GetCategorySortKey(const CategoryData& category);

    // ---- Feed reading, by the rules of Services/Feeds (FeedFormat.h, FeedReader.h)
    static QString GetJsonLocalizedString(const Json::Object& object, std::string_view key);
    static AppItemPtr ParseAppItem(const Json::Object& jsonObj, const QString& baseRepoUrl,
                                   const std::optional<QString>& explicitId = std::nullopt);
    // The applications of an index document ("apps", else "packages"), already passed through the type filter.
    // Throws Json::JsonError when the document is not an object, "apps" is not an array or "packages" not an object.
    // Only the first MaxIndexEntries entries of an index are read.
    static QList<AppItemPtr> ReadIndexApps(const Json::Value& index, const QString& baseRepoUrl);
    static constexpr qsizetype MaxIndexEntries = Feed::MaxIndexEntries;

    // Velmora::SortVersionsNewestFirst (VersionSort.h), for the details page until it names that itself.
    static QList<AppVersionInfo> SortVersionsNewestFirst(QList<AppVersionInfo> versions);

    // ---- The service instance: one per process, created on first request.
    static DataService& GetInstance();

    // The system repository's address: the build setting, unless this run overrides it (--system-repo).
    static QString DEFAULT_REPO_URL() { return RepositoryRegistry::DefaultRepoUrl(); }
    static void SetDefaultRepoUrl(const QString& url) { RepositoryRegistry::SetDefaultRepoUrl(url); }
    static QString SystemRepositoryCreator() { return RepositoryRegistry::SystemRepositoryCreator(); }

    // ---- Registry (RepositoryRegistry)
    RepositoryCollection& Repositories() noexcept { return *_repositories; }
    QCoro::Task<> LoadRepositoriesAsync() { return _registry.LoadRepositoriesAsync(); }
    // Writes the registry; throws Error when it cannot be saved (the previous file stays as it was).
    QCoro::Task<> SaveRepositoriesAsync() { return _registry.SaveRepositoriesAsync(); }
    QCoro::Task<> InitializeAsync() { return _registry.InitializeAsync(); }
    // Throws Error with the message a page shows. An index that names a "public_key" is added only when its
    // signature verifies with that key, which is then pinned; a given `publicKey` (the base64 line of a
    // `minisign.pub`) is pinned instead, and the index must be signed by it.
    QCoro::Task<> AddRepositoryAsync(QString url, QString publicKey = QString())
    {
        return _registry.AddRepositoryAsync(std::move(url), std::move(publicKey));
    }
    QCoro::Task<> RemoveRepositoryAsync(QString url) { return _registry.RemoveRepositoryAsync(std::move(url)); }

    // ---- Catalog. Lists are implicitly shared: a caller gets the cached list itself, holding the same records.
    QCoro::Task<QList<AppItemPtr>> GetAppsFromRepositoryAsync(QString baseUrl);
    // These walk the registry; they throw RepositoriesChangedError when Repositories changes while they wait on
    // the network. Every repository is read at once, each with its own deadline. A page that wants to show what
    // has arrived before the slowest repository answers passes `partial`: it is called, while the walk goes on,
    // with the list merged from the repositories that have answered so far (in registry order), after the first
    // answer and each time the number of answers has doubled. The result, once all have answered, is the same.
    // Pass it as a named value: a temporary handed straight to a coroutine's by-value parameter is destroyed twice
    // by the compiler we build with.
    using PartialApps = CatalogQueries::PartialApps;
    using PartialCategories = CatalogQueries::PartialCategories;
    QCoro::Task<QList<AppItemPtr>> SearchAppsAsync(QString searchText, PartialApps partial = {});
    QCoro::Task<QList<AppItemPtr>> GetAppsByCategoryAsync(QString categoryKey, PartialApps partial = {});
    // The search a person types (SearchRanking.h): every repository's matches, best first; equal ones in registry
    // order, then list order. SearchAppsAsync keeps its containment in registry order for those who rely on it.
    using RankedApps = CatalogQueries::RankedApps;
    QCoro::Task<RankedApps> SearchAppsBestFirstAsync(QString searchText, PartialApps partial = {});
    QCoro::Task<QList<CategoryData>> GetCategoriesFromRepositoryAsync(QString baseUrl);
    QCoro::Task<QList<CategoryData>> GetCategoriesAsync(PartialCategories partial = {});
    void ClearCache();

    // ---- How the last read of each repository's index went, for the pages and the command line to say. Kept
    // until the repository is read again; forgotten with the caches.
    using ReadStatus = RepositoryReadStatus;
    ReadStatus RepositoryStatus(const QString& baseUrl) const { return _reads.StatusOf(baseUrl); }

    // ---- The interface's start (CatalogReads::SetSavedFirst): every read of a repository not read yet answers
    // from its saved catalog at once and reads the repository behind it; Changes() says when a repository's shown
    // records or status changed, and ShownAppsOf gives its records as they are now (never starting a read). The
    // command line keeps the default: its reads wait for the repository's answer.
    void SetSavedCatalogFirst(bool savedFirst) { _reads.SetSavedFirst(savedFirst); }
    CatalogChanges& Changes() noexcept { return _reads.Changes(); }
    QList<AppItemPtr> ShownAppsOf(const QString& baseUrl) const { return _reads.ShownApps(baseUrl); }

    AppItemPtr CurrentApp() const { return _currentApp; }
    void SetCurrentApp(AppItemPtr app) { _currentApp = std::move(app); }

    // Whether a read builds its records' search text before handing them out (the default), so that the first
    // keystroke finds it made; otherwise the first search or category listing that walks them builds it.
    void SetSearchTextAhead(bool ahead) { _reads.SetSearchTextAhead(ahead); }

private:
    DataService();

    RepositoryCollection* _repositories; // owned; lives as long as the process
    RepositoryRegistry _registry;
    CatalogReads _reads;
    CatalogQueries _queries;
    AppItemPtr _currentApp;
};

} // namespace Velmora
