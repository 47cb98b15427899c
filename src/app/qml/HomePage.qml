import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Native

// The home page: the featured application and the repository status line.
Page {
    id: view

    required property HomePageModel page

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        // Held to a comfortable reading width, centred, on a wide window.
        ColumnLayout {
            id: column
            width: Math.min(parent.width - 32, 840)
            x: (parent.width - width) / 2
            y: 16
            spacing: 12

            Label {
                textFormat: Text.PlainText
                text: Strings.get("FeaturedHeader")
                font.pixelSize: 22
                font.weight: Font.Light
                visible: featured.visible
            }

            ItemDelegate {
                id: featured
                objectName: "FeaturedBanner"
                visible: view.page.featuredBannerVisible
                Layout.fillWidth: true
                padding: 16
                focusPolicy: Qt.StrongFocus
                text: view.page.featuredAppName
                Accessible.name: text
                background: Rectangle {
                    color: featured.down || featured.hovered ? Theme.selection : Theme.surface
                    radius: 4
                }
                onClicked: view.page.featuredBannerTapped()

                contentItem: ColumnLayout {
                    spacing: 10
                    AppImage {
                        objectName: "FeaturedAppIcon"
                        source: view.page.featuredAppIcon
                        onStatusChanged: {
                            if (status === Image.Ready || status === Image.Error)
                                view.page.featuredPictureLoaded(status === Image.Ready)
                        }
                        visible: source != ""
                        name: Strings.get("AppIconName")
                        sourceSize: Qt.size(192, 192)
                        Layout.preferredWidth: 96
                        Layout.preferredHeight: 96
                    }
                    Label {
                        textFormat: Text.PlainText
                        objectName: "FeaturedAppName"
                        text: view.page.featuredAppName
                        font.pixelSize: 24
                        font.bold: true
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                    Label {
                        textFormat: Text.PlainText
                        objectName: "FeaturedAppSummary"
                        text: view.page.featuredAppSummary
                        font.pixelSize: 15
                        wrapMode: Text.Wrap
                        maximumLineCount: 4
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                }
            }

            Label {
                textFormat: Text.PlainText
                objectName: "RepoStatusText"
                text: view.page.repoStatusText
                font.pixelSize: 14
                opacity: 0.75
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
    }

    LoadingRing {
        objectName: "LoadingRing"
        anchors.centerIn: parent
        running: view.page.loading
    }
}
