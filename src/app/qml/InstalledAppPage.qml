import QtQuick
import QtQuick.Controls
import Velmora.Native

// The installed applications (not yet listed here).
Page {
    id: view

    required property InstalledAppPageModel page

    Label {
        x: 16
        y: 16
        width: parent.width - 32
        text: view.page.placeholderText.text
        font.pixelSize: 15
        opacity: 0.75
        wrapMode: Text.Wrap
    }
}
