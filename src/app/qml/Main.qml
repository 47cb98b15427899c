import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import Velmora.Native

// The window: the root frame, the dialog host and the system back request (Escape, Alt+Left, the mouse's back
// button; the title bar has its own back button).
ApplicationWindow {
    id: window

    required property App app
    required property DialogHost dialogHost

    width: 400
    height: 720
    minimumWidth: 320
    minimumHeight: 480
    visible: app.windowActivated
    title: "Velmora"

    // One palette, light or dark (Theme: the preference, else the desktop's colour preference).
    Universal.theme: Theme.dark ? Universal.Dark : Universal.Light
    Universal.accent: Theme.accent
    Universal.background: Theme.window
    Universal.foreground: Theme.text
    color: Theme.window

    // Enter on buttons, lists as one Tab stop, the focused control scrolled into view.
    Component.onCompleted: Keyboard.watch(window)

    FrameView {
        anchors.fill: parent
        frame: window.app.rootFrame
    }

    Shortcut {
        sequences: ["Esc", "Alt+Left", "Back"]
        onActivated: SystemNavigation.requestBack()
    }

    // Over everything, but it takes the mouse's back button only: every other button reaches the items below.
    MouseArea {
        anchors.fill: parent
        z: 1000
        acceptedButtons: Qt.BackButton
        onClicked: SystemNavigation.requestBack()
    }

    DialogView {
        host: window.dialogHost
    }

    FocusMark {
        parent: window.Overlay.overlay
        window: window
    }

    // The folder picker of the pages (saving a ".xap" package): opens when a page asks for a folder.
    FolderPickerView {}
}
