import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// An application in a list: icon, name, short text and publisher.
ItemDelegate {
    id: row

    required property int index
    required property string name
    required property string detail
    required property string publisher
    required property string image

    width: ListView.view ? ListView.view.width : implicitWidth
    height: 76
    leftPadding: 16
    rightPadding: 16
    text: name
    focusPolicy: Qt.StrongFocus
    Accessible.name: name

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
                font.pixelSize: 16
                font.bold: true
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Label {
                textFormat: Text.PlainText
                text: row.detail
                visible: text !== ""
                font.pixelSize: 13
                opacity: 0.8
                elide: Text.ElideRight
                maximumLineCount: 1
                Layout.fillWidth: true
            }
            Label {
                textFormat: Text.PlainText
                text: row.publisher
                visible: text !== ""
                font.pixelSize: 12
                opacity: 0.6
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }
    }
}
