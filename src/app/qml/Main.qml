import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import QtQuick.Dialogs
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

    Universal.theme: Universal.Light
    Universal.accent: Universal.Cobalt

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

    // The folder picker of the pages (saving a ".xap" package): opens when a page asks for a folder.
    FolderDialog {
        id: folderDialog
        currentFolder: FolderPicker.suggestedFolder
        readonly property bool requested: FolderPicker.isOpen
        onRequestedChanged: {
            if (requested)
                open();
        }
        onAccepted: FolderPicker.finish(selectedFolder)
        onRejected: FolderPicker.finish("")
    }
}
