import QtQuick
import QtQuick.Controls
import Velmora.Native

// A short piece of information shown in place of a dialog, needing no tap: a tinted band with a bar at its edge.
// Assistive technology hears it when it appears (an alert); it stays until the page changes it.
Rectangle {
    id: notice

    property string text

    visible: text !== ""
    implicitWidth: label.implicitWidth + 28
    implicitHeight: label.implicitHeight + 20
    color: Theme.selection
    Accessible.role: Accessible.AlertMessage
    Accessible.name: text

    Rectangle {
        width: 4
        height: parent.height
        color: Theme.focus
    }

    Label {
        id: label
        x: 16
        y: 10
        width: parent.width - 28
        text: notice.text
        textFormat: Text.PlainText
        color: Theme.text
        font.pixelSize: 15
        wrapMode: Text.Wrap
        Accessible.ignored: true
    }
}
