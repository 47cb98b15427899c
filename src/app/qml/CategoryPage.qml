import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Native

// The applications of one category and the name filter.
Page {
    id: view

    required property CategoryPageModel page

    // Held to a comfortable reading width, centred, on a wide window.
    ColumnLayout {
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width, 872)
        anchors.topMargin: 12
        spacing: 8

        TextField {
            objectName: "SearchTextBox"
            // Readable when focused too, in either theme (the style draws it faint).
            placeholderTextColor: Theme.secondaryText
            placeholderText: Strings.get("CategoryFilterPlaceholder")
            Accessible.name: placeholderText
            text: view.page.searchText
            onTextChanged: view.page.searchText = text
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
        }

        KeyList {
            id: appsList
            objectName: "AppsListView"
            model: view.page.apps
            clip: true
            Layout.fillWidth: true
            Layout.fillHeight: true
            delegate: AppListDelegate {
                onClicked: view.page.openApp(index)
            }

            // The category, or the filter, has no application to show.
            Label {
                textFormat: Text.PlainText
                objectName: "CategoryNoMatchText"
                visible: appsList.count === 0 && !view.page.loading
                text: Strings.get("CategoryNoMatchText")
                color: Theme.secondaryText
                font.pixelSize: 15
                wrapMode: Text.Wrap
                x: 16
                y: 8
                width: appsList.width - 32
            }
        }
    }

    LoadingRing {
        objectName: "LoadingRing"
        anchors.centerIn: parent
        running: view.page.loading
    }
}
