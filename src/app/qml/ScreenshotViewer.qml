import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Native

// The screenshots over the whole window, one at a time and whole: previous and next (the buttons, or Left and
// Right), "2 of 5", and Close (or Escape). Drawn light on dark in either theme, as pictures are best looked at; the
// picture takes the whole width, with previous and next over its sides.
Popup {
    id: viewer
    objectName: "ScreenshotViewer"

    required property AppPageModel page

    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    padding: 0
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape

    readonly property bool shown: page.screenshotIndex >= 0
    readonly property int count: page.screenshotCount

    onShownChanged: {
        if (shown)
            open();
        else
            close();
    }
    // Closed by Escape or by the page going away: the page's viewer is closed too.
    onClosed: page.closeScreenshot()
    onOpened: closeButton.forceActiveFocus()

    background: Rectangle {
        color: "#000000"
    }

    contentItem: Item {
        // Left and Right wherever the keyboard is within the viewer.
        Shortcut {
            sequence: "Left"
            enabled: viewer.opened
            onActivated: viewer.page.previousScreenshot()
        }
        Shortcut {
            sequence: "Right"
            enabled: viewer.opened
            onActivated: viewer.page.nextScreenshot()
        }

        AppImage {
            objectName: "ScreenshotViewerImage"
            anchors.fill: parent
            anchors.topMargin: topBar.height
            anchors.bottomMargin: 12
            source: viewer.page.screenshotSource
            name: viewer.page.screenshotPositionText
            fillMode: Image.PreserveAspectFit
            // Decoded at the size it is drawn at, on any screen.
            sourceSize: Qt.size(Math.max(1, width * Screen.devicePixelRatio), Math.max(1, height * Screen.devicePixelRatio))
        }

        RowLayout {
            id: topBar
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 56
            spacing: 8

            Label {
                textFormat: Text.PlainText
                objectName: "ScreenshotPositionText"
                text: viewer.page.screenshotPositionText
                color: "#ffffff"
                font.pixelSize: 16
                Layout.leftMargin: 16
                Layout.fillWidth: true
            }
            ToolButton {
                id: closeButton
                objectName: "ScreenshotCloseButton"
                text: Strings.get("CloseButton")
                Accessible.name: text
                onClicked: viewer.page.closeScreenshot()
                Layout.preferredWidth: 56
                Layout.preferredHeight: 56
                contentItem: IconGlyph {
                    glyph: String.fromCharCode(0xE711)
                    color: "#ffffff"
                }
            }
        }

        ToolButton {
            id: previousButton
            objectName: "PreviousScreenshotButton"
            text: Strings.get("PreviousScreenshotName")
            Accessible.name: text
            enabled: viewer.page.screenshotIndex > 0
            visible: enabled
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            width: 56
            height: 96
            background: Rectangle {
                radius: 28
                color: "#80000000"
            }
            onClicked: viewer.page.previousScreenshot()
            // At the first screenshot the button goes out of use: the keyboard stays in the viewer.
            onEnabledChanged: if (!enabled && activeFocus) closeButton.forceActiveFocus()
            contentItem: IconGlyph {
                glyph: String.fromCharCode(0xE76B)
                color: "#ffffff"
                font.pixelSize: 36
            }
        }
        ToolButton {
            id: nextButton
            objectName: "NextScreenshotButton"
            text: Strings.get("NextScreenshotName")
            Accessible.name: text
            enabled: viewer.page.screenshotIndex >= 0 && viewer.page.screenshotIndex < viewer.count - 1
            visible: enabled
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 56
            height: 96
            background: Rectangle {
                radius: 28
                color: "#80000000"
            }
            onClicked: viewer.page.nextScreenshot()
            onEnabledChanged: if (!enabled && activeFocus) closeButton.forceActiveFocus()
            contentItem: IconGlyph {
                glyph: String.fromCharCode(0xE76C)
                color: "#ffffff"
                font.pixelSize: 36
            }
        }
    }
}
