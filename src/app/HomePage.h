#pragma once

#include "Lists/CategoryTileListModel.h"
#include "Lists/RepositoryRowListModel.h"
#include "Models/CategoryData.h"
#include "Models/AppItem.h"
#include "Shell/Page.h"
#include "Shell/ViewResourceLoader.h"
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace Velmora {

class DataService;

// The first content page: one application of the merged catalog featured at random, the categories as tiles with
// how many applications each holds, every repository as a row with its health and a few of its applications, and a
// status line about the repositories. Each repository's row, and the counts, change as that repository answers;
// when no repository could be reached and nothing is saved, the page says so and offers to try again.
class HomePage : public Velmora::Shell::Page
{
    Q_OBJECT
    QML_NAMED_ELEMENT(HomePageModel)
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool featuredBannerVisible READ featuredBannerVisible NOTIFY featuredBannerVisibleChanged)
    Q_PROPERTY(QString featuredAppIcon READ featuredAppIcon NOTIFY featuredAppIconChanged)
    Q_PROPERTY(QString featuredAppName READ featuredAppName NOTIFY featuredAppNameChanged)
    Q_PROPERTY(QString featuredAppSummary READ featuredAppSummary NOTIFY featuredAppSummaryChanged)
    Q_PROPERTY(QString repoStatusText READ repoStatusText NOTIFY repoStatusTextChanged)
    Q_PROPERTY(Velmora::CategoryTileListModel* categoryTiles READ categoryTiles CONSTANT)
    Q_PROPERTY(Velmora::RepositoryRowListModel* repositoryRows READ repositoryRows CONSTANT)
    // "Read: 120 of 200. Could not be read: 60.": how far the repositories have answered, said as they answer.
    Q_PROPERTY(QString repositoriesSummary READ repositoriesSummary NOTIFY repositoriesSummaryChanged)
    // No repository could be reached and none had a saved catalog: the page says so, with why, and offers to try
    // again.
    Q_PROPERTY(bool offline READ offline NOTIFY offlineChanged)
    Q_PROPERTY(QString offlineText READ offlineText NOTIFY offlineChanged)
public:
    HomePage();

    // Bindable collections the page creates empty and does not fill (the categories live in the shell).
    QList<CategoryData> Categories;
    QList<AppItemPtr> NewApps;

    bool loading() const noexcept { return _loading; }
    bool featuredBannerVisible() const noexcept { return _featuredBannerVisible; }
    const QString& featuredAppIcon() const noexcept { return _featuredAppIcon; }
    const QString& featuredAppName() const noexcept { return _featuredAppName; }
    const QString& featuredAppSummary() const noexcept { return _featuredAppSummary; }
    const QString& repoStatusText() const noexcept { return _repoStatusText; }
    CategoryTileListModel* categoryTiles() const noexcept { return _categoryTiles; }
    RepositoryRowListModel* repositoryRows() const noexcept { return _repositoryRows; }
    const QString& repositoriesSummary() const noexcept { return _repositoriesSummary; }
    bool offline() const noexcept { return _offline; }
    const QString& offlineText() const noexcept { return _offlineText; }

    void OnNavigatedTo(const Shell::NavigationEventArgs& e) override;
    QCoro::Task<> LoadHomeDataAsync();
    // Shows a featured application picked from these and the repository count; throws for an invalid icon address.
    void ShowHomeData(const QList<AppItemPtr>& allApps);

    AppItemPtr FeaturedApp() const { return _featuredApp; }

    // Shows one repository's row and its share of the category counts again from what the catalog holds for it
    // now (its cached records and the status of its last read), reading it when nothing is held. The page calls
    // it as each repository answers; a newer catalog of one repository arriving later is shown the same way.
    void RefreshRepository(const QString& baseUrl);
    QCoro::Task<> RefreshRepositoryAsync(QString baseUrl);

    // The featured banner: the featured application's details (nothing when none is featured).
    Q_INVOKABLE void featuredBannerTapped();
    // A category tile: that category's applications.
    Q_INVOKABLE void openCategory(int row);
    // A repository's row: that repository's applications.
    Q_INVOKABLE void openRepository(int row);
    // "Try again": the whole load once more.
    Q_INVOKABLE void tryAgain();
    // The view drew the featured application's picture (or could not): said to the "velmora.timing" log category
    // (off unless QT_LOGGING_RULES="velmora.timing.info=true"), which measures the start.
    Q_INVOKABLE void featuredPictureLoaded(bool shown) const;

Q_SIGNALS:
    void loadingChanged();
    void featuredBannerVisibleChanged();
    void featuredAppIconChanged();
    void featuredAppNameChanged();
    void featuredAppSummaryChanged();
    void repoStatusTextChanged();
    void repositoriesSummaryChanged();
    void offlineChanged();

private:
    // One row per registered repository, in registry order (a row already shown keeps what it shows), each read.
    void ShowRepositoryRows(DataService& dataService);
    // A repository's row and category counts from these records (those the settings hide left out) and its status.
    void ShowRepository(const QString& baseUrl, const QList<AppItemPtr>& apps);
    // The tiles: every category with an application in a repository that answered, with how many.
    void ShowCategoryTiles();
    void ShowRepositoriesSummary();
    // When nothing came and every repository was out of reach: the offline state with the reasons.
    void ShowOfflineState(const QList<AppItemPtr>& allApps, DataService& dataService);
    // "Repositories connected: N" (those that answered), then a line naming each one that could not be read.
    QString RepositoriesStatusText(DataService& dataService) const;
    // "3 h ago": the age of a repository's saved copy in the interface's language.
    QString SavedAgeText(const QDateTime& savedAt, const QDateTime& now) const;
    // A repository's shown records or status changed (a fresh read behind its saved catalog ended): the featured
    // card keeps its application with the new record (or features another when it is gone), and the status line
    // is said again.
    void OnRepositoryChanged(const QString& baseUrl);
    void FeatureAgain(const QString& baseUrl);
    // The status line as it is now, with the refusals said so far.
    void UpdateStatusText();
    // One of `apps` (not empty) to feature: at random, preferring one whose icon is kept on disk.
    static AppItemPtr PickFeatured(const QList<AppItemPtr>& apps);
    // Features the application of this record.
    void Feature(const AppItemPtr& app);

    void SetLoading(bool loading) { Assign(_loading, loading, &HomePage::loadingChanged); }
    void SetFeaturedBannerVisible(bool visible)
    {
        Assign(_featuredBannerVisible, visible, &HomePage::featuredBannerVisibleChanged);
    }
    void SetRepoStatusText(const QString& text) { Assign(_repoStatusText, text, &HomePage::repoStatusTextChanged); }

    Shell::ViewResourceLoader loader;
    CategoryTileListModel* const _categoryTiles;
    RepositoryRowListModel* const _repositoryRows;
    // How many applications each repository that answered has in each category, by repository address.
    QHash<QString, QHash<QString, int>> _categoryCounts;
    QString _repositoriesSummary;
    bool _offline = false;
    QString _offlineText;
    QTimer _ageTimer; // the status's "updated 3 min ago" grows older while the page is shown
    QStringList _refusals;
    AppItemPtr _featuredApp;
    bool _loading = false;
    bool _featuredBannerVisible = false;
    QString _featuredAppIcon;
    QString _featuredAppName;
    QString _featuredAppSummary;
    QString _repoStatusText;
};

} // namespace Velmora
