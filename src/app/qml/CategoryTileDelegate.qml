import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Native

// A category on the home page: its glyph, its name and how many applications it holds. A tile in a grid on a wide
// window, a row of a list on a phone. The grid is the Tab stop; the tile is reached with the arrows.
ItemDelegate {
    id: tile

    required property int index
    required property string name
    required property string glyph
    required property int count
    readonly property string countText: count === 1 ? Strings.get("AppCountOne") : Strings.get("AppCountFormat").replace("{0}", count)

    text: name
    focusPolicy: Qt.NoFocus
    activeFocusOnTab: false
    Accessible.name: name
    Accessible.description: countText

    background: Rectangle {
        color: tile.down || tile.hovered ? Theme.selection : Theme.surface
        radius: 4
    }

    contentItem: RowLayout {
        spacing: 12
        IconGlyph {
            glyph: tile.glyph
            Layout.preferredWidth: 28
        }
        ColumnLayout {
            spacing: 0
            Layout.fillWidth: true
            Label {
                textFormat: Text.PlainText
                text: tile.name
                color: Theme.text
                font.pixelSize: 15
                font.bold: true
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Label {
                textFormat: Text.PlainText
                objectName: "CategoryCountText"
                text: tile.countText
                color: Theme.secondaryText
                font.pixelSize: 13
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }
    }
}
