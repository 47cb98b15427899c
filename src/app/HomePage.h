#pragma once

#include "Models/CategoryData.h"
#include "Models/AppItem.h"
#include "Shell/Page.h"
#include "Shell/ViewResourceLoader.h"
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace Velmora {

class DataService;

// The first content page: one application of the merged catalog featured at random, and a status line about the
// repositories.
class HomePage : public Velmora::Platform::Page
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

    void OnNavigatedTo(const Platform::NavigationEventArgs& e) override;
    QCoro::Task<> LoadHomeDataAsync();
    // Shows a featured application picked from these and the repository count; throws for an invalid icon address.
    void ShowHomeData(const QList<AppItemPtr>& allApps);

    AppItemPtr FeaturedApp() const { return _featuredApp; }

    // The featured banner: the featured application's details (nothing when none is featured).
    Q_INVOKABLE void featuredBannerTapped();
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

private:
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
    // Features the application of this record, or one of these picked at random.
    void Feature(const AppItemPtr& app);

    void SetLoading(bool loading) { Assign(_loading, loading, &HomePage::loadingChanged); }
    void SetFeaturedBannerVisible(bool visible)
    {
        Assign(_featuredBannerVisible, visible, &HomePage::featuredBannerVisibleChanged);
    }
    void SetRepoStatusText(const QString& text) { Assign(_repoStatusText, text, &HomePage::repoStatusTextChanged); }

    Platform::ViewResourceLoader loader;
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
