import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Native

// One repository: address, creator, last update, and its removal.
Page {
    id: view

    required property RepoPropsPageModel page

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 32
        clip: true

        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 4

            SectionHeader { text: Strings.get("RepoUrlLabel") }
            Label {
                textFormat: Text.PlainText
                objectName: "RepositoryUrlTextBlock"
                text: view.page.repositoryUrl
                font.pixelSize: 15
                wrapMode: Text.WrapAnywhere
                Layout.fillWidth: true
            }
            SectionHeader { text: Strings.get("RepoCreatorLabel") }
            Label {
                textFormat: Text.PlainText
                objectName: "CreatorTextBlock"
                text: view.page.creator
                font.pixelSize: 15
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            SectionHeader { text: Strings.get("RepoLastUpdatedLabel") }
            Label {
                textFormat: Text.PlainText
                objectName: "LastUpdatedTextBlock"
                text: view.page.lastUpdated
                font.pixelSize: 15
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            SectionHeader {
                text: Strings.get("RepoKeyIdLabel")
                visible: view.page.keyId !== ""
            }
            Label {
                textFormat: Text.PlainText
                objectName: "KeyIdTextBlock"
                text: view.page.keyId
                visible: text !== ""
                font.pixelSize: 15
                font.family: "monospace"
                Layout.fillWidth: true
            }
            // Removal asks first; the system repository offers none and says why.
            Button {
                objectName: "DeleteRepoButton"
                text: Strings.get("DeleteRepoButton")
                visible: view.page.removable
                Accessible.name: text
                Layout.topMargin: 24
                onClicked: view.page.removeRepository()
            }
            Label {
                textFormat: Text.PlainText
                objectName: "SystemRepositoryText"
                text: Strings.get("SysRepoMessage")
                visible: !view.page.removable && view.page.repositoryUrl !== ""
                color: Theme.secondaryText
                font.pixelSize: 15
                wrapMode: Text.Wrap
                Layout.topMargin: 24
                Layout.fillWidth: true
            }
        }
    }
}
