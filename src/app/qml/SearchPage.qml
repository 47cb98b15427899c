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
            // Readable when focused too, in either theme (the style draws it faint).
            placeholderTextColor: Theme.secondaryText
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
            objectName: "ShownForText"
            text: view.page.shownForText
            visible: text.length > 0
            font.pixelSize: 15
            font.italic: true
            wrapMode: Text.Wrap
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

        // The order of the results: best matches first, or the repositories' order; remembered. Below the list, so
        // that one Tab still takes the keyboard from the search box to the results.
        ComboBox {
            id: orderChoice
            objectName: "SearchOrderChoice"
            model: [Strings.get("SearchOrderBestMatch"), Strings.get("SearchOrderRepository")]
            currentIndex: view.page.bestFirst ? 0 : 1
            onActivated: (index) => view.page.bestFirst = index === 0
            Accessible.name: displayText
            Accessible.description: Strings.get("SearchOrderLabel")
            Layout.leftMargin: 16
            Layout.bottomMargin: 8
            Layout.preferredWidth: 240
            contentItem: Label {
                textFormat: Text.PlainText
                leftPadding: 12
                rightPadding: orderChoice.indicator ? orderChoice.indicator.width : 0
                text: orderChoice.displayText
                font: orderChoice.font
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                Accessible.ignored: true
            }
            delegate: ItemDelegate {
                id: orderRow
                required property int index
                required property string modelData
                width: ListView.view ? ListView.view.width : implicitWidth
                text: modelData
                highlighted: orderChoice.highlightedIndex === index
                font.weight: orderChoice.currentIndex === index ? Font.DemiBold : Font.Normal
                contentItem: Label {
                    text: orderRow.text
                    textFormat: Text.PlainText
                    font: orderRow.font
                    elide: Text.ElideRight
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
    }
}
