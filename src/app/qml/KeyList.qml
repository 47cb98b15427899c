import QtQuick
import QtQuick.Controls

// A list that is one stop of the Tab chain: its rows take no focus of their own; Up/Down, Home/End and
// PageUp/PageDown move its current row and Enter or Space activates it (KeyboardNavigation, for every list alike).
// A list that scrolls itself has a scroll bar that can be dragged.
ListView {
    id: list

    activeFocusOnTab: count > 0
    keyNavigationEnabled: true
    boundsBehavior: Flickable.StopAtBounds
    highlightMoveDuration: 0

    ScrollBar.vertical: ScrollBar {
        visible: list.interactive && list.orientation === ListView.Vertical && list.contentHeight > list.height
        interactive: true
        minimumSize: 0.05
        policy: list.width >= 600 ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
        Accessible.ignored: true
    }
}
