#include "HomePage.h"

#include "PageTypes.h"
#include "Platform/ShownText.h"
#include "Platform/Error.h"
#include "Shell/Frame.h"
#include "Services/Catalog/DataService.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QUrl>

namespace Velmora {

using namespace Platform;

HomePage::HomePage()
    : Page(PageTypes::HomePage),
      LoadingRing(new RingElement(QStringLiteral("LoadingRing"), this)),
      FeaturedBanner(new Element(QStringLiteral("FeaturedBanner"), this)),
      FeaturedAppIcon(new ImageElement(QStringLiteral("FeaturedAppIcon"), this)),
      FeaturedAppName(new TextElement(QStringLiteral("FeaturedAppName"), this)),
      FeaturedAppSummary(new TextElement(QStringLiteral("FeaturedAppSummary"), this)),
      RepoStatusText(new TextElement(QStringLiteral("RepoStatusText"), this))
{
    FeaturedBanner->SetIsVisible(false);
}

void HomePage::OnNavigatedTo(const NavigationEventArgs& e)
{
    Page::OnNavigatedTo(e);
    Run(LoadHomeDataAsync());
}

QCoro::Task<> HomePage::LoadHomeDataAsync()
{
    QPointer<HomePage> self(this);
    LoadingRing->SetIsActive(true);
    FeaturedBanner->SetIsVisible(false);
    try {
        DataService& dataService = DataService::GetInstance();
        co_await dataService.InitializeAsync();
        if (!self)
            co_return;
        _featuredApp.reset();
        // The page is drawn as soon as the first repositories have answered with applications; the slower ones
        // do not hold it.
        bool shown = false;
        // Named, not a temporary: see DataService::PartialApps.
        DataService::PartialApps partial = [self, &shown](const QList<AppItemPtr>& arrived) {
            if (!self || shown || arrived.isEmpty())
                return;
            shown = true;
            try {
                self->ShowHomeData(arrived);
            } catch (const std::exception&) {
                self->RepoStatusText->SetText(self->loader.GetString("RepoConnectionError"));
            }
        };
        const QList<AppItemPtr> allApps = co_await dataService.SearchAppsAsync(QString(), std::move(partial));
        if (!self)
            co_return;
        if (!shown)
            ShowHomeData(allApps);
    } catch (const std::exception&) {
        if (self)
            RepoStatusText->SetText(loader.GetString("RepoConnectionError"));
    }
    if (self)
        LoadingRing->SetIsActive(false);
}

void HomePage::ShowHomeData(const QList<AppItemPtr>& allApps)
{
    LoadingRing->SetIsActive(false);
    if (!allApps.isEmpty()) {
        const auto index = qsizetype(QRandomGenerator::global()->bounded(quint64(allApps.size())));
        _featuredApp = allApps.at(index);
        const AppItem& app = *_featuredApp;
        FeaturedAppName->SetText(ShownText::Name(app.Name));
        FeaturedAppSummary->SetText(ShownText::Summary(app.Summary.isEmpty() ? app.Description : app.Summary));
        if (!app.Icon.isEmpty()) {
            // The icon must be an absolute address; a relative or malformed one fails the load.
            const QUrl icon(app.Icon, QUrl::StrictMode);
            if (!icon.isValid() || icon.isRelative())
                throw Error(QStringLiteral("Invalid icon address: %1").arg(app.Icon));
            FeaturedAppIcon->SetSource(icon.toString());
        }
        FeaturedBanner->SetIsVisible(true);
    }
    RepoStatusText->SetText(loader.GetString("RepoStatusFormat")
                                .replace(QLatin1String("{0}"),
                                         QString::number(DataService::GetInstance().Repositories().Count())));
}

void HomePage::FeaturedBanner_Tapped()
{
    if (!_featuredApp)
        return;
    DataService::GetInstance().SetCurrentApp(_featuredApp);
    if (Frame* frame = GetFrame())
        frame->Navigate(PageTypes::AppPage);
}

} // namespace Velmora
