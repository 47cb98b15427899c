import QtQuick
import QtQuick.Controls
import Velmora.Native

// One icon: a glyph code point drawn through the icon font table.
Label {
    textFormat: Text.PlainText
    property string glyph

    text: Icons.glyph(glyph)
    font.family: Icons.family
    font.pixelSize: 22
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
}
