import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import QtQuick.Layouts
import Qt.labs.folderlistmodel
import Velmora.Native

// The folder picker of the pages (saving a ".xap" package), opened when a page asks for a folder: the folders of
// one folder, each row named by its folder and opening it, a button one folder up, and Choose or Cancel. Escape
// cancels.
Dialog {
    id: picker

    objectName: "FolderPickerView"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 32 : 360, 520)
    height: Math.min(parent ? parent.height - 64 : 480, 600)
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    title: Strings.get("FolderPickerTitle")

    // The folder shown, which Choose picks.
    property url folder: FolderPicker.suggestedFolder
    property bool answered: false
    readonly property bool requested: FolderPicker.isOpen

    // The folder around the one shown; empty at the root.
    function parentFolder() {
        const path = String(folder).replace(/\/+$/, "");
        const cut = path.lastIndexOf("/");
        if (path === "file://" || cut < "file://".length)
            return "";
        return cut === "file://".length ? "file:///" : path.substring(0, cut);
    }

    function choose() {
        answered = true;
        FolderPicker.finish(folder);
        close();
    }

    onRequestedChanged: {
        if (requested) {
            folder = FolderPicker.suggestedFolder;
            answered = false;
            open();
        }
    }
    onOpened: folderList.forceActiveFocus(Qt.TabFocusReason)
    onClosed: {
        if (!answered)
            FolderPicker.finish("");
    }

    // The heading, drawn as plain text like every other text of the view.
    header: Label {
        text: picker.title
        textFormat: Text.PlainText
        elide: Label.ElideRight
        topPadding: 18
        leftPadding: 24
        rightPadding: 24
        font.pixelSize: 20
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    FolderListModel {
        id: folders
        folder: picker.folder
        showFiles: false
        showHidden: false
        showDotAndDotDot: false
        sortCaseSensitive: false
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Button {
                objectName: "FolderUpButton"
                text: Strings.get("FolderUpButton")
                enabled: picker.parentFolder() !== ""
                Accessible.name: text
                onClicked: picker.folder = picker.parentFolder()
            }
            Label {
                objectName: "FolderPathText"
                textFormat: Text.PlainText
                text: decodeURIComponent(String(picker.folder).replace(/^file:\/\//, ""))
                elide: Text.ElideMiddle
                color: Theme.secondaryText
                Layout.fillWidth: true
            }
        }

        KeyList {
            id: folderList
            objectName: "FolderPickerList"
            model: folders
            clip: true
            // A stop even while a folder is read (or has no folders): it keeps the focus across folders.
            activeFocusOnTab: true
            Layout.fillWidth: true
            Layout.fillHeight: true
            delegate: ItemDelegate {
                id: folderRow
                required property string fileName
                required property url fileUrl
                width: ListView.view ? ListView.view.width : implicitWidth
                text: fileName
                focusPolicy: Qt.NoFocus
                activeFocusOnTab: false
                Accessible.name: fileName
                onClicked: picker.folder = fileUrl
                contentItem: Label {
                    text: folderRow.text
                    textFormat: Text.PlainText
                    font: folderRow.font
                    elide: Text.ElideRight
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "ChooseFolderButton"
            text: Strings.get("FolderChooseButton")
            highlighted: true
            Universal.foreground: Theme.onAccent // the label on the accent
            Accessible.name: text
            onClicked: picker.choose()
        }
        Button {
            objectName: "CancelFolderButton"
            text: Strings.get("CancelButton")
            Accessible.name: text
            onClicked: picker.close()
        }
    }
}
