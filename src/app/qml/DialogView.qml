import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Native

// The content dialog of the dialog host: a title, a text and one or two buttons. Escape closes it with no button.
Dialog {
    id: dialog

    property DialogHost host

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 32 : 360, 420)
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    title: host ? host.title : ""

    Label {
        width: dialog.availableWidth
        text: dialog.host ? dialog.host.content : ""
        wrapMode: Text.Wrap
        font.pixelSize: 15
    }

    footer: DialogButtonBox {
        Button {
            id: primaryButton
            text: dialog.host ? dialog.host.primaryButtonText : ""
            visible: text !== ""
            highlighted: true
            Accessible.name: text
            onClicked: dialog.host.close(1)
        }
        Button {
            text: dialog.host ? dialog.host.secondaryButtonText : ""
            visible: text !== ""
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
    onOpened: primaryButton.forceActiveFocus()
    onClosed: {
        // Closed by Escape: no button was chosen. The next dialog waiting, if any, comes up in its place.
        if (hostOpen) {
            host.close(0);
            if (hostOpen)
                open();
        }
    }
}
