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
        Universal.foreground: Theme.onAccent
        background: Rectangle {
            color: Theme.accent
        }

        RowLayout {
            anchors.fill: parent
            spacing: 0

            ToolButton {
                id: backButton
                objectName: "BackButton"
                readonly property bool onAccentBar: true
                visible: SystemNavigation.appViewBackButtonVisible
                Layout.preferredWidth: 52
                Layout.fillHeight: true
                Accessible.name: shell.page.backButtonName
                contentItem: IconGlyph {
                    glyph: String.fromCharCode(0xE72B)
                    color: Theme.onAccent
                }
                onClicked: SystemNavigation.requestBack()
            }
            ToolButton {
                id: hamburgerButton
                objectName: "HamburgerButton"
                readonly property bool onAccentBar: true
                visible: !shell.wide
                Layout.preferredWidth: 52
                Layout.fillHeight: true
                Accessible.name: shell.page.hamburgerButtonName
                contentItem: IconGlyph {
                    glyph: String.fromCharCode(0xE700)
                    color: Theme.onAccent
                }
                onClicked: shell.page.togglePane()
            }
            Label {
                textFormat: Text.PlainText
                objectName: "TitleTextBlock"
                text: shell.page.titleText
                color: Theme.onAccent
                font.pixelSize: 18
                elide: Text.ElideRight
                leftPadding: hamburgerButton.visible || backButton.visible ? 4 : 16
                Layout.fillWidth: true
            }
        }
    }

    // From about 900 pixels the pane stands beside the content and the menu button goes; below it the pane opens
    // over the content, as on a phone.
    readonly property bool wide: width >= 900

    Rectangle {
        id: dockedPane
        objectName: shell.wide ? "DockedPane" : ""
        visible: shell.wide
        width: 280
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        color: Theme.surface
        Accessible.ignored: true
    }

    FrameView {
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        anchors.left: shell.wide ? dockedPane.right : parent.left
        frame: shell.page.contentFrame
    }

    // A slow first load: a labelled progress under the title the page will have.
    ColumnLayout {
        anchors.centerIn: parent
        spacing: 12
        visible: loadingRing.running
        LoadingRing {
            id: loadingRing
            objectName: "LoadingRing"
            running: shell.page.loading
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            textFormat: Text.PlainText
            objectName: "LoadingCatalogText"
            text: Strings.get("LoadingCatalogText")
            color: Theme.secondaryText
            font.pixelSize: 15
            Layout.alignment: Qt.AlignHCenter
        }
    }

    // The pane's lists: in the docked pane when wide, else in the drawer. Each list is one Tab stop.
    ColumnLayout {
        id: paneContent
        parent: shell.wide ? dockedPane : drawerContent
        anchors.fill: parent
        spacing: 0

        KeyList {
            id: systemList
            objectName: "SystemNavigationListView"
            model: shell.page.systemNavigation
            interactive: false
            currentIndex: Math.max(0, shell.page.systemNavigationSelectedIndex)
            Layout.fillWidth: true
            Layout.preferredHeight: contentHeight
            delegate: NavigationDelegate {
                selected: index === shell.page.systemNavigationSelectedIndex
                badge: index === shell.page.installedEntryRow ? shell.page.updateCount : 0
                onClicked: shell.page.openSystemEntry(index)
            }
        }

        MenuSeparator { Layout.fillWidth: true }

        KeyList {
            id: categoriesList
            objectName: "CategoriesNavigationListView"
            model: shell.page.categoriesNavigation
            clip: true
            currentIndex: Math.max(0, shell.page.categoriesNavigationSelectedIndex)
            Layout.fillWidth: true
            Layout.fillHeight: true
            // The categories scroll when the window is too low for them all, and the bar always shows that they do.
            ScrollBar.vertical: ScrollBar {
                objectName: "CategoriesScrollBar"
                visible: categoriesList.contentHeight > categoriesList.height
                policy: ScrollBar.AlwaysOn
                interactive: true
                minimumSize: 0.05
                Accessible.ignored: true
            }
            delegate: NavigationDelegate {
                selected: index === shell.page.categoriesNavigationSelectedIndex
                onClicked: shell.page.openCategory(index)
            }
        }

        MenuSeparator { Layout.fillWidth: true }

        KeyList {
            id: settingsList
            objectName: "SettingsNavigationListView"
            model: shell.page.settingsNavigation
            interactive: false
            Layout.fillWidth: true
            Layout.preferredHeight: contentHeight
            delegate: NavigationDelegate {
                selected: index === shell.page.settingsNavigationSelectedIndex
                onClicked: shell.page.openSettingsEntry(index)
            }
        }
    }

    // The split view's pane over the content, below the docking width.
    Drawer {
        id: pane
        objectName: "RootSplitView"
        y: titleBar.height
        width: Math.min(300, shell.width * 0.85)
        height: shell.height - titleBar.height
        edge: Qt.LeftEdge
        interactive: !shell.wide
        focus: true
        background: Rectangle {
            color: Theme.surface
        }

        readonly property bool paneOpen: shell.page.paneOpen && !shell.wide
        onPaneOpenChanged: paneOpen ? open() : close()
        onOpened: {
            shell.page.paneOpen = true;
            // Opened by keyboard: the keys go on in the pane, from its first entry.
            if (Keyboard.keyboardActive) {
                systemList.currentIndex = 0;
                systemList.positionViewAtBeginning();
                systemList.forceActiveFocus(Qt.TabFocusReason);
            }
        }
        onClosed: {
            shell.page.paneOpen = false;
            if (Keyboard.keyboardActive && hamburgerButton.visible)
                hamburgerButton.forceActiveFocus(Qt.TabFocusReason);
        }

        Item {
            id: drawerContent
            anchors.fill: parent
        }
    }
}
