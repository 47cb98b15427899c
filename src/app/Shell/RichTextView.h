#pragma once

#include "Services/Markdown/RichText.h"
#include "Shell/Theme.h"

#include <QString>
#include <QVariantList>

namespace Velmora::Shell {

// Turns a rich-text document into what the view draws: one entry per paragraph, a map with
//   "margin"  the paragraph's margin [left, top, right, bottom]
//   "kind"    "text" for a paragraph of inlines, "box" for a paragraph that holds one inline box
//   text:  "html"  the inlines as Qt rich text (fonts, sizes, weights, styles, colours, strikethrough, links with
//                  their target; a link without a target is shown as plain text)
//          "plain" the paragraph's text as read aloud
//          "links" the targets of its links, in order
//          "linkRanges" where each link's text is in "plain": [first, end)
//   box:   "background", "borderColor" (colours), "borderWidth", "radius", "padding", "height" (-1: as tall as its
//          content), "text", "fontFamily", "fontSize", "textColor", "wrap"
// Colours are QColor values, the document's fixed colours taken from the palette (code, quotes, rules, links); an
// attribute the document leaves unset is absent, so the view's default applies.
class RichTextView
{
public:
    static QVariantList Paragraphs(const RichText::RichTextDocument& document, const Palette& palette);
    // The text of the whole document as read aloud: the paragraphs, one a line.
    static QString PlainText(const QVariantList& paragraphs);
};

} // namespace Velmora::Shell
