import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Native

// The applications of one category and the name filter.
Page {
    id: view

    required property CategoryPageModel page

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: 12
        spacing: 8

        TextField {
            objectName: "SearchTextBox"
            placeholderText: Strings.get("CategoryFilterPlaceholder")
            Accessible.name: placeholderText
            text: view.page.searchTextBox.text
            onTextChanged: view.page.searchTextBox.text = text
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
        }

        ListView {
            objectName: "AppsListView"
            model: view.page.appsListView.itemsSource
            clip: true
            Layout.fillWidth: true
            Layout.fillHeight: true
            delegate: AppListDelegate {
                onClicked: view.page.appsListViewItemClick(index)
            }
            ScrollIndicator.vertical: ScrollIndicator {}
        }
    }

    LoadingRing {
        objectName: "LoadingRing"
        anchors.centerIn: parent
        running: view.page.loadingRing.isActive
    }
}
