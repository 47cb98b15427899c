#pragma once

#include "Platform/Elements.h"
#include "Platform/Page.h"

namespace Velmora {

// The details page as far as the shell needs it for now: it shows the application handed over in CurrentApp.
class AppPage : public Platform::Page
{
    Q_OBJECT
    Q_PROPERTY(Velmora::Platform::TextElement* appNameText READ appNameText CONSTANT)
    Q_PROPERTY(Velmora::Platform::TextElement* appSummaryText READ appSummaryText CONSTANT)
    Q_PROPERTY(Velmora::Platform::ImageElement* appIcon READ appIcon CONSTANT)
public:
    AppPage();

    Platform::TextElement* const AppNameText;
    Platform::TextElement* const AppSummaryText;
    Platform::ImageElement* const AppIcon;

    void OnNavigatedTo(const Platform::NavigationEventArgs& e) override;

    Platform::TextElement* appNameText() const { return AppNameText; }
    Platform::TextElement* appSummaryText() const { return AppSummaryText; }
    Platform::ImageElement* appIcon() const { return AppIcon; }
};

} // namespace Velmora
