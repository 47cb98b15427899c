import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import QtQuick.Layouts
import Velmora.Native

// The application's details: banner, icon, name, publisher, summary, the description with its toggle, the
// screenshots, the version or the version chooser, the package type, the capabilities and the download.
Page {
    id: view

    required property AppPageModel page

    ScrollView {
        id: pageRoot
        objectName: "pageRoot"
        anchors.fill: parent
        contentWidth: availableWidth

        // Held to a comfortable reading width, centred, on a wide window.
        ColumnLayout {
            id: contentRoot
            objectName: "ContentRoot"
            width: Math.min(pageRoot.availableWidth, 872)
            x: (pageRoot.availableWidth - width) / 2
            spacing: 10

            // The banner keeps its proportions, is never drawn larger than it is, and takes at most 40 % of the
            // window's height, so the name and Download stay in sight. Until it has loaded: the usual 2.5:1 box.
            AppImage {
                id: banner
                objectName: "AppBannerImage"
                source: view.page.appBannerImage
                visible: source !== ""
                name: Strings.get("AppBannerName")
                fillMode: Image.PreserveAspectFit
                sourceSize: Qt.size(1280, 720)
                readonly property real aspect: naturalSize.width > 0 && naturalSize.height > 0
                                               ? naturalSize.width / naturalSize.height : 2.5
                readonly property real maxHeight: 0.4 * (view.Window.height > 0 ? view.Window.height : 760)
                readonly property real shownWidth: Math.min(contentRoot.width,
                                                            naturalSize.width > 0 ? naturalSize.width : contentRoot.width,
                                                            maxHeight * aspect)
                Layout.preferredWidth: shownWidth
                Layout.preferredHeight: shownWidth / aspect
                Layout.alignment: Qt.AlignHCenter
            }

            RowLayout {
                spacing: 14
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.topMargin: 6

                AppImage {
                    objectName: "AppIcon"
                    source: view.page.appIcon
                    name: Strings.get("AppIconName")
                    sourceSize: Qt.size(192, 192)
                    Layout.preferredWidth: 88
                    Layout.preferredHeight: 88
                    Layout.alignment: Qt.AlignTop
                }
                ColumnLayout {
                    spacing: 2
                    Layout.fillWidth: true
                    Label {
                        textFormat: Text.PlainText
                        objectName: "AppNameText"
                        text: view.page.appName
                        font.pixelSize: 24
                        font.bold: true
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                    Label {
                        textFormat: Text.PlainText
                        objectName: "PublisherText"
                        text: view.page.publisher
                        visible: text !== ""
                        font.pixelSize: 14
                        color: Theme.secondaryText
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                    Label {
                        textFormat: Text.PlainText
                        objectName: "AppVersionText"
                        text: view.page.appVersionText
                        visible: view.page.appVersionTextVisible && text !== ""
                        font.pixelSize: 14
                        Layout.fillWidth: true
                    }
                    Label {
                        textFormat: Text.PlainText
                        objectName: "AppTypeText"
                        text: view.page.appTypeText
                        visible: view.page.appTypeTextVisible
                        font.pixelSize: 14
                        opacity: 0.85
                        Layout.fillWidth: true
                    }
                }
            }

            Label {
                textFormat: Text.PlainText
                objectName: "InstalledText"
                text: view.page.installedText
                visible: text !== ""
                font.pixelSize: 14
                font.bold: true
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
            }

            Label {
                textFormat: Text.PlainText
                objectName: "SignatureRefusalText"
                text: view.page.signatureRefusalText
                visible: text !== ""
                font.bold: true
                font.pixelSize: 14
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
            }

            ComboBox {
                id: versionComboBox
                objectName: "VersionComboBox"
                visible: view.page.versionComboBoxVisible
                model: view.page.versions
                textRole: "name"
                currentIndex: view.page.versionIndex
                onActivated: (index) => view.page.versionIndex = index
                Accessible.name: displayText
                Accessible.description: Strings.get("VersionChooserName")
                Layout.leftMargin: 16
                Layout.preferredWidth: 220
                // The selector itself is what assistive technology reads; its text is only drawn.
                contentItem: Label {
                    textFormat: Text.PlainText
                    leftPadding: 12
                    rightPadding: versionComboBox.indicator ? versionComboBox.indicator.width : 0
                    text: versionComboBox.displayText
                    font: versionComboBox.font
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    Accessible.ignored: true
                }
                // The versions are the repository's texts: drawn as they are, never as markup.
                delegate: ItemDelegate {
                    id: versionRow
                    required property int index
                    required property string name
                    width: ListView.view ? ListView.view.width : implicitWidth
                    text: name
                    highlighted: versionComboBox.highlightedIndex === index
                    font.weight: versionComboBox.currentIndex === index ? Font.DemiBold : Font.Normal
                    contentItem: Label {
                        text: versionRow.text
                        textFormat: Text.PlainText
                        font: versionRow.font
                        elide: Text.ElideRight
                        verticalAlignment: Text.AlignVCenter
                    }
                }
            }

            RowLayout {
                spacing: 12
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16

                Button {
                    id: downloadButton
                    objectName: "DownloadButton"
                    text: Strings.get("DownloadButton")
                    enabled: view.page.downloadButtonEnabled
                    highlighted: true
                    Universal.foreground: Theme.onAccent // the label on the accent
                    Accessible.name: text
                    onClicked: view.page.downloadApp()
                }
                Button {
                    id: updateButton
                    objectName: "UpdateButton"
                    text: view.page.updateButtonText
                    visible: text !== ""
                    enabled: view.page.downloadButtonEnabled
                    Accessible.name: text
                    onClicked: view.page.updateApp()
                    // The version is the repository's text: drawn as it is, never as markup.
                    contentItem: Label {
                        text: updateButton.text
                        textFormat: Text.PlainText
                        font: updateButton.font
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                        Accessible.ignored: true
                    }
                }
                ValueProgressBar {
                    objectName: "DownloadProgressBar"
                    visible: view.page.downloadProgressVisible
                    indeterminate: view.page.downloadProgressIndeterminate
                    from: 0
                    to: 100
                    value: view.page.downloadProgressValue
                    Accessible.name: Strings.get("DownloadProgressName")
                    Layout.fillWidth: true
                }
                Label {
                    textFormat: Text.PlainText
                    objectName: "DownloadProgressText"
                    text: view.page.downloadProgressText
                    visible: view.page.downloadProgressVisible && text !== ""
                    font.pixelSize: 14
                }
                Button {
                    objectName: "CancelDownloadButton"
                    text: Strings.get("CancelButton")
                    visible: view.page.downloadProgressVisible && view.page.download !== null
                             && view.page.download.cancellable
                    Accessible.name: text
                    onClicked: view.page.cancelDownload()
                }
            }

            Label {
                textFormat: Text.PlainText
                objectName: "DownloadUnreachableText"
                text: view.page.downloadUnreachableText
                visible: text !== ""
                font.pixelSize: 14
                color: Theme.secondaryText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
            }

            Label {
                textFormat: Text.PlainText
                objectName: "HandedOverText"
                text: view.page.handedOverText
                visible: text !== ""
                font.pixelSize: 14
                font.italic: true
                wrapMode: Text.Wrap
                Accessible.role: Accessible.AlertMessage
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
            }

            Label {
                textFormat: Text.PlainText
                objectName: "SummaryText"
                text: view.page.summary
                visible: text !== ""
                font.pixelSize: 16
                wrapMode: Text.Wrap
                maximumLineCount: 20
                elide: Text.ElideRight
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
            }

            // Where the description comes while the application's entry.json is on its way.
            LoadingRing {
                objectName: "DescriptionLoading"
                running: view.page.loading
                Layout.preferredWidth: 40
                Layout.preferredHeight: 40
                Layout.leftMargin: 16
            }

            Label {
                textFormat: Text.PlainText
                objectName: "EntryUnreachableText"
                text: view.page.entryUnreachableText
                visible: text !== ""
                font.pixelSize: 14
                font.italic: true
                color: Theme.secondaryText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
            }

            RichTextView {
                id: descriptionText
                objectName: "DescriptionText"
                paragraphs: view.page.descriptionParagraphs
                maxLines: view.page.descriptionMaxLines
                textColor: Theme.text
                onLinkActivated: (link) => view.page.openLink(link)
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.preferredHeight: implicitHeight
            }

            Label {
                textFormat: Text.PlainText
                objectName: "DescriptionCutText"
                text: Strings.get("DescriptionCutNote")
                visible: view.page.descriptionCutTextVisible
                font.pixelSize: 13
                font.italic: true
                color: Theme.secondaryText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
            }

            Button {
                objectName: "ToggleDescriptionButton"
                text: view.page.toggleDescriptionButtonText
                // Only when the limit hides lines (at this width), and to fold again what was unfolded.
                visible: view.page.descriptionExpanded || descriptionText.cut
                Accessible.name: text
                onClicked: view.page.toggleDescription()
                Layout.leftMargin: 16
            }

            KeyList {
                id: screenshotsListView
                objectName: "ScreenshotsListView"
                visible: view.page.screenshotsVisible
                model: view.page.screenshots
                orientation: ListView.Horizontal
                spacing: 8
                clip: true
                leftMargin: 16
                rightMargin: 16
                Layout.fillWidth: true
                Layout.preferredHeight: 200
                ScrollIndicator.horizontal: ScrollIndicator {}

                delegate: AbstractButton {
                    id: shot
                    required property int index
                    required property string image
                    width: 150
                    height: 200
                    focusPolicy: Qt.NoFocus
                    activeFocusOnTab: false
                    text: Strings.get("ScreenshotName").replace("{0}", index + 1)
                    Accessible.name: text
                    contentItem: AppImage {
                        source: shot.image
                        name: shot.text
                        sourceSize: Qt.size(300, 400)
                    }
                    background: Item {}
                    onClicked: view.page.showScreenshot(shot.index)
                }
            }

            Label {
                textFormat: Text.PlainText
                objectName: "CapabilitiesText"
                text: Strings.get("CapabilitiesHeader")
                visible: view.page.capabilitiesVisible
                font.pixelSize: 18
                font.weight: Font.DemiBold
                Layout.leftMargin: 16
            }

            Repeater {
                model: view.page.capabilitiesVisible ? view.page.capabilities : null
                delegate: Label {
                    textFormat: Text.PlainText
                    required property string name
                    text: "• " + name
                    Accessible.name: name
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                    Layout.leftMargin: 24
                    Layout.rightMargin: 16
                }
            }

            Item { Layout.preferredHeight: 16 }
        }
    }

    ScreenshotViewer {
        page: view.page
    }
}
