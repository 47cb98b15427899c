import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import QtQuick.Layouts
import Velmora.Native

// The installed applications: the updates found for them (with the check) and the applications themselves.
Page {
    id: view

    required property InstalledAppPageModel page

    // One row of either list: icon, name, a line of detail, and the row's buttons.
    component AppRow: ItemDelegate {
        id: row
        required property int index
        required property string name
        required property string detail
        required property string image
        default property alias buttons: buttonRow.data

        width: ListView.view ? ListView.view.width : implicitWidth
        height: 72
        leftPadding: 16
        rightPadding: 12
        text: name
        focusPolicy: Qt.StrongFocus
        Accessible.name: name
        background: Rectangle {
            color: view.page.containerBackground(row.index)
        }

        contentItem: RowLayout {
            spacing: 12
            AppImage {
                source: row.image
                name: row.name
                sourceSize: Qt.size(96, 96)
                Layout.preferredWidth: 48
                Layout.preferredHeight: 48
            }
            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true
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
                    font.pixelSize: 13
                    opacity: 0.8
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
            }
            RowLayout {
                id: buttonRow
                spacing: 4
            }
        }
    }

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            width: parent.width
            spacing: 6

            ColumnLayout {
                objectName: "UpdatesSection"
                spacing: 6
                Layout.fillWidth: true
                Layout.topMargin: 8

                RowLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    SectionHeader {
                        text: Strings.get("AvailableUpdatesHeader")
                        Layout.fillWidth: true
                    }
                    Button {
                        objectName: "CheckUpdatesButton"
                        text: Strings.get("CheckUpdatesButton")
                        enabled: view.page.checkUpdatesButton.isEnabled
                        Accessible.name: text
                        onClicked: view.page.checkUpdatesButtonClick()
                    }
                }

                ListView {
                    objectName: "UpdatesListView"
                    visible: view.page.updatesListView.isVisible
                    model: view.page.updatesListView.itemsSource
                    interactive: false
                    Layout.fillWidth: true
                    Layout.preferredHeight: contentHeight
                    delegate: AppRow {
                        id: updateRow
                        Button {
                            objectName: "SingleUpdateButton"
                            text: Strings.get("UpdateButton")
                            enabled: !view.page.updatingKeys.includes(view.page.updateKeyAt(updateRow.index))
                            highlighted: true
                            Accessible.name: text
                            onClicked: view.page.singleUpdateClick(updateRow.index)
                        }
                    }
                }
            }

            ColumnLayout {
                objectName: "InstalledSection"
                spacing: 6
                Layout.fillWidth: true

                SectionHeader {
                    text: Strings.get("InstalledAppsHeader")
                    Layout.leftMargin: 16
                }

                Label {
                    textFormat: Text.PlainText
                    objectName: "NoAppsTextBlock"
                    text: view.page.noAppsTextBlock.text
                    visible: view.page.noAppsTextBlock.isVisible
                    font.pixelSize: 15
                    opacity: 0.75
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                }

                ListView {
                    objectName: "InstalledListView"
                    model: view.page.installedListView.itemsSource
                    interactive: false
                    Layout.fillWidth: true
                    Layout.preferredHeight: contentHeight
                    delegate: AppRow {
                        id: installedRow
                        Button {
                            objectName: "ViewAppDetailsButton"
                            text: Strings.get("ViewDetailsButton")
                            flat: true
                            Accessible.name: text
                            onClicked: view.page.viewAppDetailsClick(installedRow.index)
                        }
                        Button {
                            objectName: "ForgetAppButton"
                            text: Strings.get("ForgetButton")
                            flat: true
                            Accessible.name: text
                            onClicked: view.page.forgetAppClick(installedRow.index)
                        }
                    }
                }
            }
        }
    }

    LoadingRing {
        objectName: "ProgressRing"
        anchors.centerIn: parent
        running: view.page.progressRing.isActive
    }
}
