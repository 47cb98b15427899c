import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Native

// A repository on the home page: its name, how its catalog came (read, offline since…, refused, unreachable), and
// a few of its applications; it leads to all of them. A card in a grid on a wide window, a row of a list on a
// phone. The grid is the Tab stop; the card is reached with the arrows.
ItemDelegate {
    id: card

    required property int index
    required property string name
    required property string health
    required property string healthText
    required property int appCount
    required property var preview
    readonly property string appCountText: appCount === 1 ? Strings.get("AppCountOne")
                                           : appCount > 1 ? Strings.get("AppCountFormat").replace("{0}", appCount) : ""
    readonly property bool failing: health !== "read" && health !== "saved" && health !== "loading"

    text: name
    focusPolicy: Qt.NoFocus
    activeFocusOnTab: false
    Accessible.name: name + ", " + healthText
    Accessible.description: appCountText

    background: Rectangle {
        color: card.down || card.hovered ? Theme.selection : Theme.surface
        radius: 4
    }

    contentItem: ColumnLayout {
        spacing: 6
        RowLayout {
            spacing: 8
            Layout.fillWidth: true
            Label {
                textFormat: Text.PlainText
                text: card.name
                color: Theme.text
                font.pixelSize: 16
                font.bold: true
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Label {
                textFormat: Text.PlainText
                text: card.appCountText
                visible: text !== ""
                color: Theme.secondaryText
                font.pixelSize: 13
            }
        }
        Label {
            textFormat: Text.PlainText
            objectName: "RepositoryHealthText"
            text: card.healthText
            color: card.failing ? Theme.error : Theme.secondaryText
            font.pixelSize: 13
            elide: Text.ElideRight
            maximumLineCount: 2
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        // A few of its applications, side by side.
        RowLayout {
            spacing: 8
            visible: card.preview.length > 0
            Layout.fillWidth: true
            Repeater {
                model: card.preview
                delegate: ColumnLayout {
                    id: app
                    required property var modelData
                    spacing: 2
                    Layout.preferredWidth: 64
                    Layout.maximumWidth: 64
                    AppImage {
                        source: app.modelData.image
                        name: app.modelData.name
                        sourceSize: Qt.size(80, 80)
                        Layout.preferredWidth: 40
                        Layout.preferredHeight: 40
                        Layout.alignment: Qt.AlignHCenter
                    }
                    Label {
                        textFormat: Text.PlainText
                        text: app.modelData.name
                        color: Theme.text
                        font.pixelSize: 11
                        elide: Text.ElideRight
                        horizontalAlignment: Text.AlignHCenter
                        Layout.fillWidth: true
                    }
                }
            }
            Item {
                Layout.fillWidth: true
            }
        }
        Item {
            Layout.fillHeight: true
        }
    }
}
