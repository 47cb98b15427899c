import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Native

// Search over every application of every repository.
Page {
    id: view

    required property SearchPageModel page

    // Typing starts the search at once.
    Component.onCompleted: searchTextBox.forceActiveFocus()

    // Held to a comfortable reading width, centred, on a wide window.
    ColumnLayout {
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width, 872)
        anchors.topMargin: 12
        spacing: 8

        TextField {
            id: searchTextBox
            objectName: "SearchTextBox"
            placeholderText: Strings.get("SearchPlaceholder")
            Accessible.name: placeholderText
            text: view.page.searchText
            focus: true
            onTextChanged: view.page.searchText = text
            Keys.onReturnPressed: view.page.search()
            Keys.onEnterPressed: view.page.search()
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
        }

        Label {
            textFormat: Text.PlainText
            objectName: "NoResultsText"
            text: Strings.get("NoResultsText")
            visible: view.page.noResultsTextVisible
            color: Theme.secondaryText
            font.pixelSize: 15
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
        }

        KeyList {
            objectName: "SearchResultsList"
            model: view.page.results
            clip: true
            Layout.fillWidth: true
            Layout.fillHeight: true
            delegate: AppListDelegate {
                onClicked: view.page.openApp(index)
            }
        }
    }
}
