/*
 * Converts a rich-text document into per-paragraph variant maps for the view. Paragraphs walks the
 * blocks. A paragraph made of exactly one inline box goes through BoxParagraph. Every other
 * paragraph goes through a TextBuilder, which appends inlines recursively and builds the escaped
 * Qt rich text, the plain text and the link targets with their ranges together in one pass. Style
 * and BoxParagraph pass each document colour through the palette's Map, so the document's fixed
 * colours follow the current theme. PlainText reads back only the "plain" entries of a list that
 * Paragraphs returned.
 */
#include "RichTextView.h"

#include <QColor>
#include <QVariantMap>

namespace Velmora::Shell {

using namespace Velmora::Platform;

using namespace RichText;

namespace {

QString CssColor(const QColor& color)
{
    // Each channel is written as the integer value QColor holds for it.
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alpha());
}

QVariantList Margin(const Thickness& t)
{
    // Same order as the view's "margin" entry: left, top, right, bottom.
    return {t.Left, t.Top, t.Right, t.Bottom};
}

// The style of a run or span: only what the element sets.
QString Style(const Inline& element, const Palette& palette)
{
    // Declarations are joined with ';' and no trailing one; an element that sets nothing gives an
    // empty string, which the callers take to mean no style attribute at all.
    QStringList style;
    if (!element.FontFamily.isNull())
        style << QStringLiteral("font-family:'%1',monospace").arg(element.FontFamily.toHtmlEscaped());
    if (element.FontSize)
        style << QStringLiteral("font-size:%1px").arg(*element.FontSize);
    if (element.FontWeight)
        style << QStringLiteral("font-weight:700");
    if (element.FontStyle)
        style << QStringLiteral("font-style:italic");
    if (element.Foreground)
        style << QStringLiteral("color:") + CssColor(palette.Map(*element.Foreground));
    if (element.TextDecorations)
        style << QStringLiteral("text-decoration:line-through");
    return style.join(QLatin1Char(';'));
}

struct TextBuilder
{
    // Borrowed, not owned: the caller's palette must outlive the builder.
    const Palette& Colours;
    QString Html;
    // Unescaped text, grown in step with Html; the link ranges index into it.
    QString Plain;
    QStringList Links;
    QVariantList LinkRanges; // [first, end) of each link's text in Plain

    // The document's nesting is only a few levels deep (every construct excludes its own delimiter from its body).
    void Append(const InlineCollection& inlines)
    {
        for (const Inline& element : inlines)
            Append(element);
    }

    void Append(const Inline& element)
    {
        switch (element.Kind) {
        case InlineKind::Run: {
            const QString style = Style(element, Colours);
            // Html gets the escaped text and Plain the raw text, so positions in Plain count
            // characters as written, not HTML entities.
            const QString text = element.Text.toHtmlEscaped();
            Html += style.isEmpty() ? text : QStringLiteral("<span style=\"%1\">%2</span>").arg(style, text);
            Plain += element.Text;
            break;
        }
        case InlineKind::Span: {
            const QString style = Style(element, Colours);
            // A span with no style still opens a bare <span>, so the closing tag below always has
            // a match.
            Html += style.isEmpty() ? QStringLiteral("<span>") : QStringLiteral("<span style=\"%1\">").arg(style);
            Append(element.Inlines);
            Html += QStringLiteral("</span>");
            break;
        }
        case InlineKind::Bold:
            Html += QStringLiteral("<b>");
            Append(element.Inlines);
            Html += QStringLiteral("</b>");
            break;
        case InlineKind::Italic:
            Html += QStringLiteral("<i>");
            Append(element.Inlines);
            Html += QStringLiteral("</i>");
            break;
        case InlineKind::Hyperlink:
            // A link that opens nothing reads as the text around it; one that opens something in the link colour.
            if (element.NavigateUri.isEmpty()) {
                Append(element.Inlines);
            } else {
                // The same encoded string goes into Links and, HTML-escaped, into the href.
                const QString target = element.NavigateUri.toString(QUrl::FullyEncoded);
                Links << target;
                Html += QStringLiteral("<a href=\"%1\"><span style=\"color:%2\">")
                            .arg(target.toHtmlEscaped(), Colours.Link.name());
                // Range example: with Plain "See " before a link whose text is "docs", first is 4
                // before the inlines are appended and the end is 8 after, giving [4, 8).
                const qlonglong first = Plain.size();
                Append(element.Inlines);
                // Stored as a pair of qlonglong inside a QVariant, so the view receives plain
                // numbers.
                LinkRanges.append(QVariant(QVariantList{first, qlonglong(Plain.size())}));
                Html += QStringLiteral("</span></a>");
            }
            break;
        case InlineKind::InlineContainer:
            // Boxes stand in paragraphs of their own (see Paragraphs); inside text they have no drawing here.
            break;
        }
    }
};

QVariantMap BoxParagraph(const Paragraph& paragraph, const Border& box, const Palette& palette)
{
    QVariantMap entry;
    entry.insert(QStringLiteral("kind"), QStringLiteral("box"));
    entry.insert(QStringLiteral("margin"), Margin(paragraph.Margin));
    if (box.Background)
        entry.insert(QStringLiteral("background"), palette.Map(*box.Background));
    if (box.BorderBrush)
        entry.insert(QStringLiteral("borderColor"), palette.Map(*box.BorderBrush));
    // The view draws one border width and one radius: the renderer sets all four sides and corners alike.
    entry.insert(QStringLiteral("borderWidth"), box.BorderThickness ? box.BorderThickness->Left : 0.0);
    entry.insert(QStringLiteral("radius"), box.CornerRadius ? box.CornerRadius->TopLeft : 0.0);
    entry.insert(QStringLiteral("padding"), box.Padding ? box.Padding->Left : 0.0);
    entry.insert(QStringLiteral("height"), box.Height ? *box.Height : -1.0);
    // A box without a child still gets empty "text" and "plain" entries, so PlainText gives it no
    // line.
    QString text;
    if (box.Child) {
        const TextBlock& child = *box.Child;
        text = child.Text;
        if (!child.FontFamily.isNull())
            entry.insert(QStringLiteral("fontFamily"), child.FontFamily);
        if (child.FontSize)
            entry.insert(QStringLiteral("fontSize"), *child.FontSize);
        if (child.Foreground)
            entry.insert(QStringLiteral("textColor"), palette.Map(*child.Foreground));
        // Any wrapping mode that is set turns wrap on.
        entry.insert(QStringLiteral("wrap"), child.TextWrapping.has_value());
    }
    entry.insert(QStringLiteral("text"), text);
    // The box's text carries no markup, so "text" and "plain" hold the same string.
    entry.insert(QStringLiteral("plain"), text);
    return entry;
}

} // namespace

QVariantList RichTextView::Paragraphs(const RichTextDocument& document, const Palette& palette)
{
    QVariantList paragraphs;
    // Each block adds exactly one entry in either branch, so the reservation is exact.
    paragraphs.reserve(qsizetype(document.Blocks.size()));
    for (const Paragraph& paragraph : document.Blocks) {
        // Only a paragraph whose sole inline is a box with a child is drawn as a box; a box mixed
        // with other inlines is passed over by TextBuilder.
        if (paragraph.Inlines.size() == 1 && paragraph.Inlines.front().Kind == InlineKind::InlineContainer
            && paragraph.Inlines.front().Child) {
            paragraphs.append(BoxParagraph(paragraph, *paragraph.Inlines.front().Child, palette));
            continue;
        }
        // A fresh builder for each paragraph, so link ranges start at 0 within that paragraph's
        // own plain text.
        TextBuilder builder{palette, {}, {}, {}, {}};
        builder.Append(paragraph.Inlines);
        QVariantMap entry;
        entry.insert(QStringLiteral("kind"), QStringLiteral("text"));
        entry.insert(QStringLiteral("margin"), Margin(paragraph.Margin));
        // Spaces are kept as written, as in the document's runs.
        entry.insert(QStringLiteral("html"),
                     QStringLiteral("<span style=\"white-space:pre-wrap\">") + builder.Html + QStringLiteral("</span>"));
        entry.insert(QStringLiteral("plain"), builder.Plain);
        entry.insert(QStringLiteral("links"), builder.Links);
        entry.insert(QStringLiteral("linkRanges"), builder.LinkRanges);
        paragraphs.append(entry);
    }
    return paragraphs;
}

QString RichTextView::PlainText(const QVariantList& paragraphs)
{
    QStringList lines;
    for (const QVariant& paragraph : paragraphs) {
        // An entry that is not a map or has no "plain" key gives an empty string and is skipped.
        const QString text = paragraph.toMap().value(QStringLiteral("plain")).toString();
        if (!text.isEmpty())
            lines << text;
    }
    // Example: plains "a", "" and "b" join to "a\nb"; the empty one leaves no blank line.
    return lines.join(QLatin1Char('\n'));
}

} // namespace Velmora::Shell
