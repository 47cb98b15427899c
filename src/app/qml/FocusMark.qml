import QtQuick
import Velmora.Native

// The keyboard's focus mark: a 2-pixel frame in the theme's focus colour around the focused control (a list's
// current row), over everything, dialogs included. It shows while the keyboard is in use, not after a tap.
Rectangle {
    id: mark

    property Window window
    readonly property Item focused: window ? window.activeFocusItem : null
    // Untyped: a control may say that it stands on the title bar (onAccentBar), which no item type declares.
    readonly property var target: focused && Keyboard.showsMark(focused) ? Keyboard.focusTarget(focused) : null

    objectName: visible ? "FocusMark" : ""
    visible: Keyboard.keyboardActive && target !== null && width > 0
    z: 100000
    color: "transparent"
    border.width: 2
    // On the title bar's accent the mark is drawn in the colour of the bar's own icons.
    border.color: target && target.onAccentBar === true ? Theme.onAccent : Theme.focus
    radius: 3
    Accessible.ignored: true

    // The frame lies just outside the control, so it stays plain on a filled button as on a list row.
    function place() {
        if (!target || !parent) {
            width = 0;
            return;
        }
        const rect = target.mapToItem(parent, 0, 0, target.width, target.height);
        x = rect.x - 3;
        y = rect.y - 3;
        width = rect.width + 6;
        height = rect.height + 6;
    }

    // The control's own geometry, so that a change of it moves the mark.
    readonly property var targetGeometry: target ? [target.x, target.y, target.width, target.height] : []
    onTargetChanged: place()
    onTargetGeometryChanged: place()
    // Scrolling and layout move the control without telling: follow it each frame while anything moves.
    property Window watchedWindow: null
    onWindowChanged: {
        if (watchedWindow)
            watchedWindow.afterAnimating.disconnect(place);
        watchedWindow = window;
        if (window)
            window.afterAnimating.connect(place);
    }
    Component.onCompleted: {
        if (window && watchedWindow !== window) {
            watchedWindow = window;
            window.afterAnimating.connect(place);
        }
    }
}
