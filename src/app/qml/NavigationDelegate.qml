import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// An entry of the shell's pane: its glyph and its name.
ItemDelegate {
    id: entry

    required property int index
    required property string name
    required property string glyph
    property bool selected: false

    width: ListView.view ? ListView.view.width : implicitWidth
    height: 48
    text: name
    highlighted: selected
    focusPolicy: Qt.StrongFocus
    Accessible.name: name
    Accessible.selectable: true
    Accessible.selected: selected

    contentItem: RowLayout {
        spacing: 14
        IconGlyph {
            glyph: entry.glyph
            Layout.preferredWidth: 24
        }
        Label {
            textFormat: Text.PlainText
            text: entry.name
            font.pixelSize: 15
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
    }
}
