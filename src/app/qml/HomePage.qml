import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Native

// The home page: the featured application, the categories with their counts, every repository with its health and
// a few of its applications, and the repository status line. On a wide window the categories and the repositories
// are grids of cards; on a phone they are lists. When no repository could be reached it says so first.
Page {
    id: view

    required property HomePageModel page

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        // Held to a comfortable width, centred, on a wide window.
        ColumnLayout {
            id: column
            // From this width the lists become grids of cards.
            readonly property bool wide: width >= 600
            width: Math.min(parent.width - 32, 1200)
            x: (parent.width - width) / 2
            y: 16
            spacing: 12

            // A first start without a network: nothing saved, nothing reached.
            Rectangle {
                objectName: "OfflinePanel"
                visible: view.page.offline
                color: Theme.surface
                radius: 4
                Layout.fillWidth: true
                implicitHeight: offlineColumn.implicitHeight + 32

                ColumnLayout {
                    id: offlineColumn
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 8
                    Label {
                        textFormat: Text.PlainText
                        objectName: "OfflineTitleText"
                        text: Strings.get("HomeOfflineTitle")
                        color: Theme.text
                        font.pixelSize: 20
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                    Label {
                        textFormat: Text.PlainText
                        objectName: "OfflineText"
                        text: view.page.offlineText
                        color: Theme.text
                        font.pixelSize: 14
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                    Button {
                        objectName: "TryAgainButton"
                        text: Strings.get("TryAgainButton")
                        Accessible.name: text
                        enabled: !view.page.loading
                        onClicked: view.page.tryAgain()
                    }
                }
            }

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

            SectionHeader {
                text: Strings.get("HomeCategoriesHeader")
                visible: tiles.count > 0
            }

            // A card leaves 8 pixels after it: the grid reaches 8 pixels past the column, so that the last card of a
            // line ends where the column does.
            Item {
                visible: tiles.count > 0
                Layout.fillWidth: true
                implicitHeight: tiles.contentHeight

                GridView {
                    id: tiles
                    objectName: "CategoryTilesView"
                    readonly property int columns: column.wide ? Math.max(2, Math.floor(parent.width / 200)) : 1
                    width: parent.width + 8
                    height: contentHeight
                    interactive: false
                    cellWidth: Math.floor(width / columns)
                    cellHeight: column.wide ? 72 : 60
                    activeFocusOnTab: count > 0
                    keyNavigationEnabled: true
                    highlightMoveDuration: 0
                    model: view.page.categoryTiles
                    delegate: CategoryTileDelegate {
                        width: tiles.cellWidth - 8
                        height: tiles.cellHeight - 8
                        onClicked: view.page.openCategory(index)
                    }
                }
            }

            SectionHeader {
                text: Strings.get("HomeRepositoriesHeader")
                visible: repositories.count > 0
            }

            Label {
                textFormat: Text.PlainText
                objectName: "RepositoriesSummaryText"
                text: view.page.repositoriesSummary
                visible: repositories.count > 0
                color: Theme.secondaryText
                font.pixelSize: 14
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }

            // A card leaves 8 pixels after it: the grid reaches 8 pixels past the column, so that the last card of a
            // line ends where the column does.
            Item {
                visible: repositories.count > 0
                Layout.fillWidth: true
                implicitHeight: repositories.contentHeight

                GridView {
                    id: repositories
                    objectName: "RepositoryRowsView"
                    readonly property int columns: column.wide ? Math.max(2, Math.floor(parent.width / 340)) : 1
                    width: parent.width + 8
                    height: contentHeight
                    interactive: false
                    cellWidth: Math.floor(width / columns)
                    cellHeight: 156
                    activeFocusOnTab: count > 0
                    keyNavigationEnabled: true
                    highlightMoveDuration: 0
                    // Every card is made, so that each one is in the accessibility tree and the page scrolls as one.
                    cacheBuffer: Math.max(0, contentHeight)
                    model: view.page.repositoryRows
                    delegate: RepositoryRowDelegate {
                        width: repositories.cellWidth - 8
                        height: repositories.cellHeight - 8
                        onClicked: view.page.openRepository(index)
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
