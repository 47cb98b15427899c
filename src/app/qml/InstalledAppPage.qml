import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import QtQuick.Layouts
import Velmora.Native

// The installed applications: the updates found for them (with the check) and the applications themselves.
Page {
    id: view

    required property InstalledAppPageModel page

    // One row of either list: icon, name, a line of detail, and the row's buttons. The name wraps rather than being
    // cut; below about 480 pixels the buttons go under the texts. The row itself takes no focus: its buttons do.
    component AppRow: ItemDelegate {
        id: row
        required property int index
        required property string name
        required property string detail
        required property string image
        default property alias buttons: buttonRow.data
        readonly property bool narrow: width < 480

        width: ListView.view ? ListView.view.width : implicitWidth
        implicitHeight: Math.max(72, contentItem.implicitHeight + topPadding + bottomPadding)
        leftPadding: 16
        rightPadding: 16
        topPadding: 10
        bottomPadding: 10
        text: name
        focusPolicy: Qt.NoFocus
        activeFocusOnTab: false
        Accessible.name: name
        background: Rectangle {
            color: view.page.containerBackground(row.index)
        }

        contentItem: GridLayout {
            columns: row.narrow ? 2 : 3
            columnSpacing: 12
            rowSpacing: 6
            AppImage {
                source: row.image
                name: row.name
                sourceSize: Qt.size(96, 96)
                Layout.preferredWidth: 48
                Layout.preferredHeight: 48
                Layout.alignment: Qt.AlignTop
            }
            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true
                Label {
                    textFormat: Text.PlainText
                    text: row.name
                    color: Theme.text
                    font.pixelSize: 16
                    font.bold: true
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
                Label {
                    textFormat: Text.PlainText
                    text: row.detail
                    color: Theme.text
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
            Flow {
                id: buttonRow
                spacing: 6
                Layout.column: row.narrow ? 1 : 2
                Layout.row: row.narrow ? 1 : 0
                Layout.fillWidth: row.narrow
                Layout.alignment: Qt.AlignVCenter
            }
        }
    }

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth

        // Held to a comfortable reading width, centred, on a wide window.
        ColumnLayout {
            width: Math.min(parent.width, 872)
            x: (parent.width - width) / 2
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
                    // The heading of the list of updates, only while it lists one.
                    SectionHeader {
                        objectName: "UpdatesHeader"
                        text: Strings.get("AvailableUpdatesHeader")
                        visible: view.page.updatesListVisible
                        Layout.fillWidth: true
                    }
                    Item {
                        visible: !view.page.updatesListVisible
                        Layout.fillWidth: true
                    }
                    Button {
                        objectName: "CheckUpdatesButton"
                        text: Strings.get("CheckUpdatesButton")
                        enabled: view.page.checkUpdatesButtonEnabled
                        Accessible.name: text
                        onClicked: view.page.checkForUpdates()
                    }
                }

                Label {
                    textFormat: Text.PlainText
                    objectName: "UpdatesStatusText"
                    text: view.page.updatesStatusText
                    visible: view.page.updatesStatusTextVisible && !view.page.updatesStatusIsNotice
                    color: Theme.secondaryText
                    font.pixelSize: 15
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                }

                InlineNotice {
                    objectName: "UpdatesNotice"
                    text: view.page.updatesStatusTextVisible && view.page.updatesStatusIsNotice
                          ? view.page.updatesStatusText : ""
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                }

                KeyList {
                    objectName: "UpdatesListView"
                    visible: view.page.updatesListVisible
                    model: view.page.updates
                    interactive: false
                    Layout.fillWidth: true
                    Layout.preferredHeight: contentHeight
                    delegate: AppRow {
                        id: updateRow
                        required property bool updating
                        // The running download of this update (none when it is not being installed).
                        required property PackageDownload download
                        ValueProgressBar {
                            objectName: "UpdateProgressBar"
                            visible: updateRow.download !== null && updateRow.download.active
                            indeterminate: updateRow.download !== null && updateRow.download.indeterminate
                            from: 0
                            to: 100
                            value: updateRow.download !== null ? updateRow.download.progress : 0
                            Accessible.name: Strings.get("DownloadProgressName")
                            Layout.preferredWidth: 120
                        }
                        Button {
                            objectName: "CancelUpdateButton"
                            text: Strings.get("CancelButton")
                            visible: updateRow.download !== null && updateRow.download.cancellable
                            Accessible.name: text
                            onClicked: view.page.cancelUpdate(updateRow.index)
                        }
                        Button {
                            objectName: "SingleUpdateButton"
                            text: Strings.get("UpdateButton")
                            enabled: !updateRow.updating
                            highlighted: true
                            Universal.foreground: Theme.onAccent // the label on the accent
                            Accessible.name: text
                            onClicked: view.page.installUpdate(updateRow.index)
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
                    text: Strings.get("NoAppsText")
                    visible: view.page.noAppsTextVisible
                    font.pixelSize: 15
                    color: Theme.secondaryText
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                }

                KeyList {
                    objectName: "InstalledListView"
                    model: view.page.installedApps
                    interactive: false
                    Layout.fillWidth: true
                    Layout.preferredHeight: contentHeight
                    delegate: AppRow {
                        id: installedRow
                        Button {
                            objectName: "ViewAppDetailsButton"
                            text: Strings.get("ViewDetailsButton")
                            Accessible.name: text
                            onClicked: view.page.viewAppDetails(installedRow.index)
                        }
                        Button {
                            objectName: "ForgetAppButton"
                            text: Strings.get("ForgetButton")
                            Accessible.name: text
                            onClicked: view.page.forgetApp(installedRow.index)
                        }
                    }
                }
            }
        }
    }

    LoadingRing {
        objectName: "ProgressRing"
        anchors.centerIn: parent
        running: view.page.progressRingActive
    }
}
