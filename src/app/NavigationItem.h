#pragma once

#include <QString>

namespace Velmora {

// One entry of the shell's fixed navigation lists.
struct NavigationItem
{
    QString IconGlyph;      // one private-use character, drawn through the icon font table
    QString Name;           // label from the resource table
    QString TargetPageType; // the page shown in the content frame when the entry is clicked
};

} // namespace Velmora
