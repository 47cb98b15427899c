import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Native

// An entry of the shell's pane: its glyph and its name, and a count beside it when it has one (the updates known).
ItemDelegate {
    id: entry

    required property int index
    required property string name
    required property string glyph
    property bool selected: false
    property int badge: 0

    width: ListView.view ? ListView.view.width : implicitWidth
    height: 48
    text: name
    highlighted: selected
    // The list is the Tab stop; the row is reached with the arrows.
    focusPolicy: Qt.NoFocus
    activeFocusOnTab: false
    Accessible.name: name
    Accessible.description: badge > 0 ? Strings.get("UpdatesCountFormat").replace("{0}", badge) : ""
    Accessible.selectable: true
    Accessible.selected: selected

    // The page shown: a tinted row with a bar at its edge.
    background: Rectangle {
        color: entry.selected ? Theme.selection : entry.down || entry.hovered ? Theme.surface : "transparent"
        Rectangle {
            visible: entry.selected
            width: 4
            height: parent.height
            color: Theme.focus
        }
    }

    contentItem: RowLayout {
        spacing: 14
        IconGlyph {
            glyph: entry.glyph
            Layout.preferredWidth: 24
        }
        Label {
            textFormat: Text.PlainText
            text: entry.name
            color: Theme.text
            font.pixelSize: 15
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
        Label {
            textFormat: Text.PlainText
            visible: entry.badge > 0
            text: entry.badge
            color: Theme.onAccent
            font.pixelSize: 13
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
            leftPadding: 7
            rightPadding: 7
            topPadding: 2
            bottomPadding: 2
            Layout.minimumWidth: 24
            Accessible.ignored: true
            background: Rectangle {
                radius: height / 2
                color: Theme.accent
            }
        }
    }
}
