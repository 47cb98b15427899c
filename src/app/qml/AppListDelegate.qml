import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Native

// An application in a list: icon, name, short text, and its publisher with the repository it comes from (so the
// same application offered by two repositories reads as two different rows). The list is the Tab stop; the row is
// reached with the arrows.
ItemDelegate {
    id: row

    required property int index
    required property string name
    required property string detail
    required property string publisher
    required property string repository
    required property string image

    width: ListView.view ? ListView.view.width : implicitWidth
    height: 76
    leftPadding: 16
    rightPadding: 16
    text: name
    focusPolicy: Qt.NoFocus
    activeFocusOnTab: false
    Accessible.name: name
    Accessible.description: source.text

    contentItem: RowLayout {
        spacing: 12
        AppImage {
            source: row.image
            name: row.name
            sourceSize: Qt.size(104, 104)
            Layout.preferredWidth: 52
            Layout.preferredHeight: 52
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                textFormat: Text.PlainText
                text: row.name
                color: Theme.text
                font.pixelSize: 16
                font.bold: true
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Label {
                textFormat: Text.PlainText
                text: row.detail
                visible: text !== ""
                color: Theme.text
                font.pixelSize: 13
                elide: Text.ElideRight
                maximumLineCount: 1
                Layout.fillWidth: true
            }
            Label {
                id: source
                textFormat: Text.PlainText
                objectName: "AppRepositoryText"
                text: row.publisher !== "" ? row.publisher + " · " + row.repository : row.repository
                visible: text !== ""
                color: Theme.secondaryText
                font.pixelSize: 12
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }
    }
}
