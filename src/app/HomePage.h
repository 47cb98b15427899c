#pragma once

#include "Models/CategoryData.h"
#include "Models/AppItem.h"
#include "Shell/Elements.h"
#include "Shell/Page.h"
#include "Shell/ViewResourceLoader.h"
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
    Q_PROPERTY(Velmora::Platform::RingElement* loadingRing READ loadingRing CONSTANT)
    Q_PROPERTY(Velmora::Platform::Element* featuredBanner READ featuredBanner CONSTANT)
    Q_PROPERTY(Velmora::Platform::ImageElement* featuredAppIcon READ featuredAppIcon CONSTANT)
    Q_PROPERTY(Velmora::Platform::TextElement* featuredAppName READ featuredAppName CONSTANT)
    Q_PROPERTY(Velmora::Platform::TextElement* featuredAppSummary READ featuredAppSummary CONSTANT)
    Q_PROPERTY(Velmora::Platform::TextElement* repoStatusText READ repoStatusText CONSTANT)
public:
    HomePage();

    // Bindable collections the page creates empty and does not fill (the categories live in the shell).
    QList<CategoryData> Categories;
    QList<AppItemPtr> NewApps;

    Platform::RingElement* const LoadingRing;
    Platform::Element* const FeaturedBanner;
    Platform::ImageElement* const FeaturedAppIcon;
    Platform::TextElement* const FeaturedAppName;
    Platform::TextElement* const FeaturedAppSummary;
    Platform::TextElement* const RepoStatusText;

    void OnNavigatedTo(const Platform::NavigationEventArgs& e) override;
    QCoro::Task<> LoadHomeDataAsync();
    // Shows a featured application picked from these and the repository count; throws for an invalid icon address.
    void ShowHomeData(const QList<AppItemPtr>& allApps);
    void FeaturedBanner_Tapped();

    AppItemPtr FeaturedApp() const { return _featuredApp; }

    Q_INVOKABLE void featuredBannerTapped() { FeaturedBanner_Tapped(); }

    Platform::RingElement* loadingRing() const { return LoadingRing; }
    Platform::Element* featuredBanner() const { return FeaturedBanner; }
    Platform::ImageElement* featuredAppIcon() const { return FeaturedAppIcon; }
    Platform::TextElement* featuredAppName() const { return FeaturedAppName; }
    Platform::TextElement* featuredAppSummary() const { return FeaturedAppSummary; }
    Platform::TextElement* repoStatusText() const { return RepoStatusText; }

private:
    // "Repositories connected: N" (those that answered), then a line naming each one that could not be read.
    QString RepositoriesStatusText(DataService& dataService) const;
    // "3 h ago": the age of a repository's saved copy in the interface's language.
    QString SavedAgeText(const QDateTime& savedAt, const QDateTime& now) const;

    Platform::ViewResourceLoader loader;
    AppItemPtr _featuredApp;
};

} // namespace Velmora
