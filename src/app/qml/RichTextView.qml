import QtQuick
import QtQuick.Controls
import Velmora.Native

// Draws rich text: its paragraphs with their margins, fonts, sizes, weights and colours, code boxes and rules, and
// links that open their target. While it shows a limited number of lines, the text is cut
// after that many lines, and paragraphs past them are not even made (each paragraph takes at least one line).
Item {
    id: root

    property color textColor: Theme.text
    property real fontSize: 15
    signal linkActivated(string link)

    // The paragraphs as RichTextView (C++) makes them, and how many lines are shown at most.
    property var paragraphs: []
    property int maxLines: 2147483647
    readonly property var shownParagraphs: maxLines >= paragraphs.length ? paragraphs : paragraphs.slice(0, maxLines)
    readonly property real fullHeight: column.height
    readonly property var installedFonts: Qt.fontFamilies()

    // The height of the first maxLines lines.
    function limitedHeight() {
        let remaining = root.maxLines;
        let height = 0;
        for (let i = 0; i < repeater.count && remaining > 0; ++i) {
            const item = repeater.itemAt(i);
            if (!item)
                break;
            if (item.lines <= remaining) {
                height += item.height;
                remaining -= item.lines;
            } else {
                height += item.heightOfLines(remaining);
                remaining = 0;
            }
        }
        return height;
    }

    // Without a limit that can cut (every paragraph made), the whole column; the walk over the paragraphs is only
    // needed for the few paragraphs a limit leaves.
    implicitHeight: maxLines >= paragraphs.length ? column.height
                    : column.height >= 0 && repeater.count >= 0 ? limitedHeight() : 0
    clip: true

    Column {
        id: column
        width: root.width

        Repeater {
            id: repeater
            model: root.shownParagraphs

            delegate: Item {
                id: paragraph

                required property var modelData
                readonly property var margin: modelData.margin
                readonly property bool isBox: modelData.kind === "box"
                readonly property int lines: isBox ? 1 : Math.max(1, text.lineCount)

                function heightOfLines(count) {
                    if (isBox || text.lineCount <= count)
                        return height;
                    return margin[1] + count * text.contentHeight / text.lineCount;
                }

                width: column.width
                height: margin[1] + (isBox ? box.height : text.height) + margin[3]

                // A read-only text edit: unlike a plain text item it counts the lines of rich text.
                TextEdit {
                    id: text
                    objectName: "DescriptionParagraph"
                    visible: !paragraph.isBox
                    x: paragraph.margin[0]
                    y: paragraph.margin[1]
                    width: paragraph.width - paragraph.margin[0] - paragraph.margin[2]
                    textFormat: TextEdit.RichText
                    text: paragraph.isBox ? "" : paragraph.modelData.html
                    wrapMode: TextEdit.Wrap
                    readOnly: true
                    selectByMouse: false
                    activeFocusOnPress: false
                    color: root.textColor
                    selectionColor: Theme.selection
                    selectedTextColor: Theme.text

                    // The links are reached with Tab, one after the other; Enter opens the one marked.
                    readonly property var links: !paragraph.isBox && paragraph.modelData.links
                                                 ? paragraph.modelData.links : []
                    readonly property var linkRanges: !paragraph.isBox && paragraph.modelData.linkRanges
                                                      ? paragraph.modelData.linkRanges : []
                    property int linkIndex: 0
                    activeFocusOnTab: links.length > 0
                    function markLink() {
                        if (activeFocus && linkIndex < linkRanges.length)
                            select(linkRanges[linkIndex][0], linkRanges[linkIndex][1]);
                        else
                            deselect();
                    }
                    onActiveFocusChanged: {
                        if (activeFocus)
                            linkIndex = 0;
                        markLink();
                    }
                    onLinkIndexChanged: markLink()
                    Keys.onTabPressed: (event) => {
                        event.accepted = linkIndex < links.length - 1;
                        if (event.accepted)
                            ++linkIndex;
                    }
                    Keys.onBacktabPressed: (event) => {
                        event.accepted = linkIndex > 0;
                        if (event.accepted)
                            --linkIndex;
                    }
                    Keys.onReturnPressed: root.linkActivated(links[linkIndex])
                    Keys.onEnterPressed: root.linkActivated(links[linkIndex])
                    Accessible.description: activeFocus && linkIndex < links.length ? links[linkIndex] : ""
                    font.pixelSize: root.fontSize
                    onLinkActivated: (link) => root.linkActivated(link)
                    Accessible.role: Accessible.StaticText
                    Accessible.name: paragraph.modelData.plain

                    HoverHandler {
                        cursorShape: text.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
                    }
                }

                Rectangle {
                    id: box
                    objectName: "DescriptionBox"
                    visible: paragraph.isBox
                    x: paragraph.margin[0]
                    y: paragraph.margin[1]
                    width: paragraph.width - paragraph.margin[0] - paragraph.margin[2]
                    readonly property real padding: paragraph.isBox ? paragraph.modelData.padding : 0
                    height: !paragraph.isBox ? 0
                          : paragraph.modelData.height >= 0 ? paragraph.modelData.height
                          : code.implicitHeight + 2 * padding
                    color: paragraph.isBox && paragraph.modelData.background !== undefined
                           ? paragraph.modelData.background : "transparent"
                    border.color: paragraph.isBox && paragraph.modelData.borderColor !== undefined
                                  ? paragraph.modelData.borderColor : "transparent"
                    border.width: paragraph.isBox ? paragraph.modelData.borderWidth : 0
                    radius: paragraph.isBox ? paragraph.modelData.radius : 0
                    Accessible.role: Accessible.StaticText
                    Accessible.name: paragraph.isBox ? paragraph.modelData.plain : ""
                    Accessible.ignored: !paragraph.isBox || paragraph.modelData.plain === ""

                    Text {
                        id: code
                        x: box.padding
                        y: box.padding
                        width: box.width - 2 * box.padding
                        visible: text !== ""
                        textFormat: Text.PlainText
                        text: paragraph.isBox ? paragraph.modelData.text : ""
                        wrapMode: paragraph.isBox && paragraph.modelData.wrap ? Text.Wrap : Text.NoWrap
                        // The document's font when it is installed, else the system's fixed-width font.
                        font.family: paragraph.isBox && paragraph.modelData.fontFamily !== undefined
                                     && root.installedFonts.includes(paragraph.modelData.fontFamily)
                                     ? paragraph.modelData.fontFamily : "monospace"
                        font.pixelSize: paragraph.isBox && paragraph.modelData.fontSize !== undefined
                                        ? paragraph.modelData.fontSize : root.fontSize
                        color: paragraph.isBox && paragraph.modelData.textColor !== undefined
                               ? paragraph.modelData.textColor : root.textColor
                        Accessible.ignored: true
                    }
                }
            }
        }
    }
}
