#pragma once

#include "Services/Markdown/RichText.h"

#include <QString>
#include <QStringView>

#include <vector>

namespace Velmora {

// Turns an application's Markdown description into rich text. The grammar is small and fixed: a line-oriented
// block pass (fenced code, horizontal rules, headings, block quotes, list items, paragraphs) and a pattern-based
// inline pass (links, bold, italic, strikethrough, inline code). Descriptions come from repositories nobody here
// controls, so any text renders, in time linear in its length and with bounded stack depth.
class MarkdownRenderer
{
public:
    // The kind of construct an inline match stands for.
    enum class SpanType { Bold, Italic, Strikethrough, InlineCode, Link };

    // Replaces the blocks of `target` with the rendering of `markdown`; a null or empty text leaves it empty.
    static void Render(RichText::RichTextDocument& target, const QString& markdown);

    // Appends the inline elements of one piece of text to `inlines`. The patterns, tried in this order at each
    // position, the first match at the earliest position winning:
    //   [text](url)  **body**  __body__  *body*  _body_  ~~body~~  `body`
    // where each body is one or more characters other than its own delimiter (for a link: text without "]", url
    // without ")"). Bodies are parsed again, except inline code, which is shown unchanged.
    static void ParseInlineRecursive(QStringView text, RichText::InlineCollection& inlines);

    // One paragraph each, styled as the details page shows them.
    static RichText::Paragraph CreateHeader(QStringView text, int level);
    static RichText::Paragraph CreateBlockquote(QStringView text);
    static RichText::Paragraph CreateListItem(const QString& marker, QStringView text);
    static RichText::Paragraph CreateHorizontalRule();
    static RichText::Paragraph CreateCodeBlock(const QString& code);

    // The target a link may open: http and https addresses with a host, and mailto addresses (their address,
    // subject and body only). Anything else
    // (relative addresses, local files, scripts, other programs' schemes) gives an empty URL: the link is shown
    // but opens nothing.
    static QUrl NavigationTarget(QStringView url);

private:
    static void FlushParagraph(RichText::RichTextDocument& target, std::vector<QStringView>& pendingLines);
};

} // namespace Velmora
