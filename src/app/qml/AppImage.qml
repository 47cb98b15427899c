import QtQuick
import QtQuick.Controls
import Velmora.Native

// An image from an address. A neutral placeholder stands in for it while it has no address and when it cannot be
// loaded, so a broken picture never leaves a blank gap.
Item {
    id: box

    property string source
    // A short name for assistive technology.
    property string name
    property int fillMode: Image.PreserveAspectFit
    property size sourceSize: Qt.size(0, 0)
    readonly property int status: image.status
    // The picture's size as loaded: its own size, or less where sourceSize bounds it (never more).
    readonly property size naturalSize: image.status === Image.Ready ? Qt.size(image.implicitWidth, image.implicitHeight)
                                                                     : Qt.size(0, 0)
    readonly property bool showsPlaceholder: placeholder.visible

    Accessible.role: Accessible.Graphic
    Accessible.name: name

    Image {
        id: image
        anchors.fill: parent
        // Through the application's own door: its network rules, size limit and bounded decoding.
        source: Images.address(box.source)
        fillMode: box.fillMode
        asynchronous: true
        sourceSize: box.sourceSize
        visible: status === Image.Ready
        Accessible.ignored: true
    }

    Rectangle {
        id: placeholder
        objectName: "ImagePlaceholder"
        anchors.fill: parent
        visible: box.source === "" || image.status === Image.Error
        color: Theme.surface
        Accessible.ignored: true

        IconGlyph {
            anchors.centerIn: parent
            glyph: String.fromCharCode(0xEB9F)
            color: Theme.secondaryText
            font.pixelSize: Math.max(12, Math.min(placeholder.width, placeholder.height) * 0.45)
        }
    }
}
