import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import QtQuick.Layouts
import Velmora.Native

// The content dialog of the dialog host: a title, a text and one or two buttons. It opens with its default button
// focused, so Enter presses that one (the primary, or Cancel when the dialog confirms something that cannot be
// undone); Escape closes it with no button. Assistive technology names the dialog by its message: the emoticon title
// is drawn, not read.
Dialog {
    id: dialog

    property DialogHost host

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 32 : 360, image !== "" ? 348 : 420)
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    // The dialog's accessible name (a Dialog names its node by its title): the message, or for a picture what it is.
    title: image !== "" ? Strings.get("ScreenshotsHeader") : host ? host.content : ""

    readonly property string image: host ? host.image : ""
    readonly property string emoticon: host ? host.title : ""
    readonly property bool cancelIsDefault: host ? host.cancelIsDefault : false

    // The heading: the emoticon, drawn as plain text like every other text of the view, and not read out.
    header: Label {
        id: heading
        objectName: "DialogTitle"
        text: dialog.emoticon
        textFormat: Text.PlainText
        visible: dialog.emoticon !== ""
        Accessible.ignored: true
        elide: Label.ElideRight
        topPadding: 18
        leftPadding: 24
        rightPadding: 24
        font.pixelSize: 20
        background: Rectangle {
            x: 1
            y: 1
            color: dialog.Universal.chromeMediumLowColor
            width: parent.width - 2
            height: parent.height - 1
        }
    }

    Column {
        width: dialog.availableWidth

        Label {
            textFormat: Text.PlainText
            width: parent.width
            visible: dialog.image === ""
            text: dialog.host ? dialog.host.content : ""
            wrapMode: Text.Wrap
            font.pixelSize: 15
        }

        // A picture shown whole: 300 by 400, its proportions kept.
        Image {
            objectName: "DialogImage"
            visible: dialog.image !== ""
            x: (parent.width - width) / 2
            width: visible ? 300 : 0
            height: visible ? 400 : 0
            source: Images.address(dialog.image)
            sourceSize: Qt.size(600, 800)
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            Accessible.role: Accessible.Graphic
            Accessible.name: visible ? Strings.get("ScreenshotsHeader") : ""
        }
    }

    footer: DialogButtonBox {
        Button {
            id: primaryButton
            objectName: "PrimaryButton"
            text: dialog.host ? dialog.host.primaryButtonText : ""
            visible: text !== ""
            // The default button is drawn on the accent.
            highlighted: !dialog.cancelIsDefault
            Universal.foreground: highlighted ? Theme.onAccent : Theme.text // the label on the accent
            Accessible.name: text
            onClicked: dialog.host.close(1)
        }
        Button {
            id: secondaryButton
            objectName: "SecondaryButton"
            text: dialog.host ? dialog.host.secondaryButtonText : ""
            visible: text !== ""
            highlighted: dialog.cancelIsDefault
            Universal.foreground: highlighted ? Theme.onAccent : Theme.text
            Accessible.name: text
            onClicked: dialog.host.close(2)
        }
    }

    readonly property bool hostOpen: host ? host.isOpen : false

    onHostOpenChanged: {
        if (hostOpen)
            open();
        else
            close();
    }
    // The node assistive technology reads for the dialog is the popup's own item, around the content.
    function nameNode() {
        if (host && contentItem && contentItem.parent)
            host.setAccessibleName(contentItem.parent, title, heading);
    }
    onTitleChanged: nameNode()
    onAboutToShow: nameNode()
    onOpened: (cancelIsDefault ? secondaryButton : primaryButton).forceActiveFocus()
    onClosed: {
        // Closed by Escape: no button was chosen. The next dialog waiting, if any, comes up in its place.
        if (hostOpen) {
            host.close(0);
            if (hostOpen)
                open();
        }
    }
}
