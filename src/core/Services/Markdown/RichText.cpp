/*
 * Turns a RichTextDocument into compact JSON through Json::Writer. ToJson writes each paragraph's
 * margin and then its inlines. WriteInlines and WriteInline call each other to descend through
 * nested inlines, and an inline container hands its box to WriteBorder, which writes its text
 * block through WriteTextBlock. The small writers add a key only when its attribute is set, so
 * unset attributes stay out of the output and the drawing side keeps its defaults.
 */
#include "Services/Markdown/RichText.h"

#include "Platform/Json.h"

namespace Velmora::RichText {

using namespace std::string_view_literals;

namespace {

void WriteColor(Json::Writer& out, std::string_view key, const std::optional<Color>& color)
{
    if (!color)
        return;
    // Written in field order, alpha first: Colors::LightGray becomes [255,211,211,211].
    out.Key(key).BeginArray().Integer(color->A).Integer(color->R).Integer(color->G).Integer(color->B).EndArray();
}

void WriteThickness(Json::Writer& out, std::string_view key, const std::optional<Thickness>& t)
{
    if (!t)
        return;
    // Like the margin, a thickness goes out as left, top, right, bottom.
    out.Key(key).BeginArray().Number(t->Left).Number(t->Top).Number(t->Right).Number(t->Bottom).EndArray();
}

void WriteNumber(Json::Writer& out, std::string_view key, const std::optional<double>& value)
{
    if (value)
        out.Key(key).Number(*value);
}

void WriteText(Json::Writer& out, std::string_view key, const QString& text)
{
    // Only a null string is left out; an empty but non-null string is still written as "".
    if (!text.isNull())
        out.Key(key).String(text);
}

void WriteTextBlock(Json::Writer& out, const TextBlock& block)
{
    out.BeginObject().Key("Kind"sv).String(QStringLiteral("TextBlock"));
    // The text itself is written even when empty, unlike the attributes after it.
    out.Key("Text"sv).String(block.Text);
    WriteText(out, "FontFamily"sv, block.FontFamily);
    WriteNumber(out, "FontSize"sv, block.FontSize);
    // Each of these enums has a single value, so being set is all there is to record and the
    // written string is fixed.
    if (block.TextWrapping)
        out.Key("TextWrapping"sv).String(QStringLiteral("Wrap"));
    WriteColor(out, "Foreground"sv, block.Foreground);
    out.EndObject();
}

void WriteBorder(Json::Writer& out, const Border& border)
{
    out.BeginObject().Key("Kind"sv).String(QStringLiteral("Border"));
    WriteColor(out, "Background"sv, border.Background);
    WriteColor(out, "BorderBrush"sv, border.BorderBrush);
    WriteThickness(out, "BorderThickness"sv, border.BorderThickness);
    if (const auto& r = border.CornerRadius) {
        out.Key("CornerRadius"sv).BeginArray();
        // Radii go round clockwise from the top left, the same order as the struct's fields.
        out.Number(r->TopLeft).Number(r->TopRight).Number(r->BottomRight).Number(r->BottomLeft).EndArray();
    }
    WriteThickness(out, "Padding"sv, border.Padding);
    WriteNumber(out, "Height"sv, border.Height);
    if (border.HorizontalAlignment)
        out.Key("HorizontalAlignment"sv).String(QStringLiteral("Stretch"));
    if (border.Child) {
        out.Key("Child"sv);
        WriteTextBlock(out, *border.Child);
    }
    out.EndObject();
}


// The tree is only a few levels deep (every nested construct excludes its own delimiter from its body), so plain
// recursion is safe here.
void WriteInlines(Json::Writer& out, const InlineCollection& inlines);

void WriteInline(Json::Writer& out, const Inline& element)
{
    out.BeginObject().Key("Kind"sv).String(KindName(element.Kind));
    // Each kind writes only the members that apply to it, so a stray attribute on another kind
    // never reaches the output.
    switch (element.Kind) {
    case InlineKind::Run:
        out.Key("Text"sv).String(element.Text);
        WriteText(out, "FontFamily"sv, element.FontFamily);
        WriteNumber(out, "FontSize"sv, element.FontSize);
        if (element.FontWeight)
            out.Key("FontWeight"sv).String(QStringLiteral("Bold"));
        WriteColor(out, "Foreground"sv, element.Foreground);
        // Strikethrough is the only decoration there is, so it is written as a flag rather than a
        // name.
        if (element.TextDecorations)
            out.Key("Strikethrough"sv).Bool(true);
        break;
    case InlineKind::Span:
        WriteNumber(out, "FontSize"sv, element.FontSize);
        if (element.FontWeight)
            out.Key("FontWeight"sv).String(QStringLiteral("Bold"));
        if (element.FontStyle)
            out.Key("FontStyle"sv).String(QStringLiteral("Italic"));
        WriteColor(out, "Foreground"sv, element.Foreground);
        WriteInlines(out, element.Inlines);
        break;
    case InlineKind::Bold:
    // The element's own kind already means bold weight or italic style, so only its children are
    // written.
    case InlineKind::Italic:
        WriteInlines(out, element.Inlines);
        break;
    case InlineKind::Hyperlink:
        // A link with no target leaves the key out, but its text is still written, so the link
        // shows and opens nothing.
        if (!element.NavigateUri.isEmpty())
            out.Key("NavigateUri"sv).String(element.NavigateUri.toString(QUrl::FullyEncoded));
        WriteInlines(out, element.Inlines);
        break;
    case InlineKind::InlineContainer:
        if (element.Child) {
            out.Key("Child"sv);
            WriteBorder(out, *element.Child);
        }
        break;
    }
    out.EndObject();
}

void WriteInlines(Json::Writer& out, const InlineCollection& inlines)
{
    // The key is written even for an empty collection, giving "Inlines":[].
    out.Key("Inlines"sv).BeginArray();
    for (const Inline& element : inlines)
        WriteInline(out, element);
    out.EndArray();
}

} // namespace

QString KindName(InlineKind kind)
{
    switch (kind) {
    case InlineKind::Run: return QStringLiteral("Run");
    case InlineKind::Span: return QStringLiteral("Span");
    case InlineKind::Bold: return QStringLiteral("Bold");
    case InlineKind::Italic: return QStringLiteral("Italic");
    case InlineKind::Hyperlink: return QStringLiteral("Hyperlink");
    case InlineKind::InlineContainer: return QStringLiteral("InlineContainer");
    }
    // Reached only for a value outside the listed kinds, which gives a null string.
    return QString();
}

QByteArray ToJson(const RichTextDocument& document)
{
    Json::Writer out;
    out.BeginObject().Key("Blocks"sv).BeginArray();
    for (const Paragraph& block : document.Blocks) {
        out.BeginObject();
        out.Key("Margin"sv).BeginArray();
        // Margin is not optional, so all four numbers are always written.
        out.Number(block.Margin.Left).Number(block.Margin.Top).Number(block.Margin.Right).Number(block.Margin.Bottom);
        out.EndArray();
        WriteInlines(out, block.Inlines);
        out.EndObject();
    }
    out.EndArray().EndObject();
    return out.Bytes();
}

} // namespace Velmora::RichText
