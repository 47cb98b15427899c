import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import QtQuick.Layouts
import Velmora.Native

// The shell: title bar (back button, hamburger button, title), the pane with the navigation lists, and the
// content frame.
Page {
    id: shell

    required property MainPageModel page

    header: ToolBar {
        id: titleBar
        height: 52
        Universal.foreground: "white"
        background: Rectangle {
            color: shell.Universal.accent
        }

        RowLayout {
            anchors.fill: parent
            spacing: 0

            ToolButton {
                id: backButton
                objectName: "BackButton"
                visible: SystemNavigation.appViewBackButtonVisible
                Layout.preferredWidth: 52
                Layout.fillHeight: true
                Accessible.name: shell.page.backButtonName
                contentItem: IconGlyph {
                    glyph: String.fromCharCode(0xE72B)
                    color: "white"
                }
                onClicked: SystemNavigation.requestBack()
            }
            ToolButton {
                id: hamburgerButton
                objectName: "HamburgerButton"
                Layout.preferredWidth: 52
                Layout.fillHeight: true
                Accessible.name: shell.page.hamburgerButtonName
                contentItem: IconGlyph {
                    glyph: String.fromCharCode(0xE700)
                    color: "white"
                }
                onClicked: shell.page.hamburgerButtonClick()
            }
            Label {
                textFormat: Text.PlainText
                objectName: "TitleTextBlock"
                text: shell.page.titleTextBlock.text
                visible: shell.page.titleTextBlock.isVisible
                color: "white"
                font.pixelSize: 18
                elide: Text.ElideRight
                leftPadding: 4
                Layout.fillWidth: true
            }
        }
    }

    FrameView {
        anchors.fill: parent
        frame: shell.page.contentFrame
    }

    LoadingRing {
        objectName: "LoadingRing"
        anchors.centerIn: parent
        running: shell.page.loadingRing.isActive && shell.page.loadingRing.isVisible
    }

    // The split view's pane, over the content.
    Drawer {
        id: pane
        objectName: "RootSplitView"
        y: titleBar.height
        width: Math.min(300, shell.width * 0.85)
        height: shell.height - titleBar.height
        edge: Qt.LeftEdge

        readonly property bool paneOpen: shell.page.rootSplitView.isPaneOpen
        onPaneOpenChanged: paneOpen ? open() : close()
        onOpened: shell.page.rootSplitView.isPaneOpen = true
        onClosed: shell.page.rootSplitView.isPaneOpen = false

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            ListView {
                id: systemList
                objectName: "SystemNavigationListView"
                model: shell.page.systemNavigationListView.itemsSource
                interactive: false
                Layout.fillWidth: true
                Layout.preferredHeight: contentHeight
                delegate: NavigationDelegate {
                    selected: index === shell.page.systemNavigationListView.selectedIndex
                    onClicked: shell.page.systemNavigationListViewItemClick(index)
                }
            }

            MenuSeparator { Layout.fillWidth: true }

            ListView {
                id: categoriesList
                objectName: "CategoriesNavigationListView"
                model: shell.page.categoriesNavigationListView.itemsSource
                clip: true
                Layout.fillWidth: true
                Layout.fillHeight: true
                delegate: NavigationDelegate {
                    selected: index === shell.page.categoriesNavigationListView.selectedIndex
                    onClicked: shell.page.categoriesNavigationListViewItemClick(index)
                }
                ScrollIndicator.vertical: ScrollIndicator {}
            }

            MenuSeparator { Layout.fillWidth: true }

            ListView {
                id: settingsList
                objectName: "SettingsNavigationListView"
                model: shell.page.settingsNavigationListView.itemsSource
                interactive: false
                Layout.fillWidth: true
                Layout.preferredHeight: contentHeight
                delegate: NavigationDelegate {
                    selected: index === shell.page.settingsNavigationListView.selectedIndex
                    onClicked: shell.page.settingsNavigationListViewItemClick(index)
                }
            }
        }
    }
}
