#pragma once

#include "Platform/Elements.h"
#include "Platform/Page.h"

namespace Velmora {

// The installed applications page; for now a plain page that the shell can show.
class InstalledAppPage : public Platform::Page
{
    Q_OBJECT
    Q_PROPERTY(Velmora::Platform::TextElement* placeholderText READ placeholderText CONSTANT)
public:
    InstalledAppPage();

    Platform::TextElement* const PlaceholderText;
    Platform::TextElement* placeholderText() const { return PlaceholderText; }
};

} // namespace Velmora
