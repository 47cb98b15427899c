#include "AppPage.h"

#include "PageTypes.h"
#include "Services/Catalog/DataService.h"

#include <QUrl>

namespace Velmora {

using namespace Platform;

AppPage::AppPage()
    : Page(PageTypes::AppPage),
      AppNameText(new TextElement(QStringLiteral("AppNameText"), this)),
      AppSummaryText(new TextElement(QStringLiteral("AppSummaryText"), this)),
      AppIcon(new ImageElement(QStringLiteral("AppIcon"), this))
{
}

void AppPage::OnNavigatedTo(const NavigationEventArgs& e)
{
    Page::OnNavigatedTo(e);
    const AppItemPtr app = DataService::GetInstance().CurrentApp();
    if (!app)
        return;
    AppNameText->SetText(app->Name);
    AppSummaryText->SetText(app->Summary.isEmpty() ? app->Description : app->Summary);
    const QUrl icon(app->Icon, QUrl::StrictMode);
    if (icon.isValid() && !icon.isRelative())
        AppIcon->SetSource(icon.toString());
}

} // namespace Velmora
