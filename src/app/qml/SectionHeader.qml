import QtQuick
import QtQuick.Controls

// The heading of a group of settings or fields.
Label {
    textFormat: Text.PlainText
    font.pixelSize: 20
    font.weight: Font.Light
    topPadding: 12
    bottomPadding: 4
}
