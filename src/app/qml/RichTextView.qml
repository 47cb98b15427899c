import QtQuick
import QtQuick.Controls
import Velmora.Native

// Draws rich text: its paragraphs with their margins, fonts, sizes, weights and colours, code boxes and rules, and
// links that open their target. While it shows a limited number of lines, the text is cut
// after that many lines, and paragraphs past them are not even made (each paragraph takes at least one line). What
// the cut hides is hidden from assistive technology and from the keyboard too.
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

    // Whether the limit hides anything: paragraphs not made, or lines of those made past it.
    readonly property bool cut: paragraphs.length > shownParagraphs.length
                                || (column.height >= 0 && repeater.count >= 0 && linesMade() > maxLines)

    function linesMade() {
        let lines = 0;
        for (let i = 0; i < repeater.count; ++i) {
            const item = repeater.itemAt(i);
            if (item)
                lines += item.lines;
        }
        return lines;
    }

    // How many of the limit's lines are left for the paragraph at `index` (those before it take theirs first).
    function linesLeftAt(index) {
        let remaining = root.maxLines;
        for (let i = 0; i < index && remaining > 0; ++i) {
            const item = repeater.itemAt(i);
            if (item)
                remaining -= item.lines;
        }
        return Math.max(0, remaining);
    }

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

    // While the limit cuts, the height of its lines (a walk over the few paragraphs made); else the whole column.
    // (A paragraph may take several lines: every paragraph made does not mean every line shown.)
    implicitHeight: cut ? (column.height >= 0 && repeater.count >= 0 ? limitedHeight() : 0) : column.height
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
                // How many of its lines show: all of them without a limit that cuts, none past the cut.
                readonly property int shownLines: !root.cut ? lines
                    : column.height >= 0 && repeater.count >= 0 ? Math.min(lines, root.linesLeftAt(index)) : lines
                required property int index
                // Where its text stops being shown: the whole of it, or the end of its last line shown.
                readonly property int shownEnd: isBox || shownLines >= lines ? (isBox ? 0 : text.length)
                    : text.positionAt(text.width, heightOfLines(shownLines) - margin[1] - 1)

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
                    // Only the links of lines shown: the others are hidden like their text.
                    readonly property int shownLinks: paragraph.shownLines >= paragraph.lines ? links.length
                        : linkRanges.filter((range) => range[0] < paragraph.shownEnd).length
                    activeFocusOnTab: shownLinks > 0 && paragraph.shownLines > 0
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
                        event.accepted = linkIndex < shownLinks - 1;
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
                    // Read as far as it is shown: a paragraph the cut hides is not read at all.
                    Accessible.name: paragraph.shownLines >= paragraph.lines ? paragraph.modelData.plain
                                     : paragraph.modelData.plain.substring(0, paragraph.shownEnd) + "…"
                    Accessible.ignored: paragraph.shownLines === 0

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
                    Accessible.ignored: !paragraph.isBox || paragraph.modelData.plain === "" || paragraph.shownLines === 0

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
