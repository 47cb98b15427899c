import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Native

// The application's details (for now its icon, name and short text).
Page {
    id: view

    required property AppPageModel page

    ColumnLayout {
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 12

        Image {
            source: view.page.appIcon.source
            visible: source != ""
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            sourceSize.width: 192
            sourceSize.height: 192
            Layout.preferredWidth: 96
            Layout.preferredHeight: 96
        }
        Label {
            text: view.page.appNameText.text
            font.pixelSize: 24
            font.bold: true
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Label {
            text: view.page.appSummaryText.text
            font.pixelSize: 15
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }
}
