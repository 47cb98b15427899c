#include "InstalledAppPage.h"

#include "PageTypes.h"
#include "Platform/ViewResourceLoader.h"

namespace Velmora {

using namespace Platform;

InstalledAppPage::InstalledAppPage()
    : Page(PageTypes::InstalledAppPage), PlaceholderText(new TextElement(QStringLiteral("PlaceholderText"), this))
{
    PlaceholderText->SetText(ViewResourceLoader().GetString("InstalledAppsPlaceholder"));
}

} // namespace Velmora
