#pragma once

// A platform-neutral rich-text document: what the details page draws for an application's description. It mirrors
// the usual document classes of a rich-text control (paragraphs holding runs, spans, bold, italic, hyperlinks and
// inline containers hosting a box), and every attribute is optional: an unset attribute means "the drawing side's
// default" (default font, theme text colour, ...), so the tree records exactly what the renderer chose.

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Velmora::RichText {

// A colour as alpha, red, green, blue (0..255 each).
struct Color
{
    std::uint8_t A = 0;
    std::uint8_t R = 0;
    std::uint8_t G = 0;
    std::uint8_t B = 0;
    friend bool operator==(const Color&, const Color&) = default;
};

namespace Colors {
// The named colour LightGray, opaque.
inline constexpr Color LightGray{255, 211, 211, 211};
} // namespace Colors

// Left, top, right, bottom, in device-independent pixels.
struct Thickness
{
    double Left = 0;
    double Top = 0;
    double Right = 0;
    double Bottom = 0;
    friend bool operator==(const Thickness&, const Thickness&) = default;
};

// Top-left, top-right, bottom-right, bottom-left radii.
struct CornerRadius
{
    double TopLeft = 0;
    double TopRight = 0;
    double BottomRight = 0;
    double BottomLeft = 0;
    friend bool operator==(const CornerRadius&, const CornerRadius&) = default;
};

// The named weight Bold (700).
enum class FontWeight : std::uint8_t { Bold };
enum class FontStyle : std::uint8_t { Italic };
enum class TextDecorations : std::uint8_t { Strikethrough };
enum class TextWrapping : std::uint8_t { Wrap };
enum class HorizontalAlignment : std::uint8_t { Stretch };

// A block of text inside a box.
struct TextBlock
{
    QString Text;
    QString FontFamily; // null: default font
    std::optional<double> FontSize;
    std::optional<RichText::TextWrapping> TextWrapping;
    std::optional<Color> Foreground;
};

// A box drawn inline, holding at most one text block.
struct Border
{
    std::optional<Color> Background;
    std::optional<Color> BorderBrush;
    std::optional<Thickness> BorderThickness;
    std::optional<RichText::CornerRadius> CornerRadius;
    std::optional<Thickness> Padding;
    std::optional<double> Height;
    std::optional<RichText::HorizontalAlignment> HorizontalAlignment;
    std::optional<TextBlock> Child;
};

enum class InlineKind : std::uint8_t { Run, Span, Bold, Italic, Hyperlink, InlineContainer };

// One inline element. Which members apply depends on the kind:
//   Run: Text, FontFamily, FontSize, FontWeight, Foreground, TextDecorations
//   Span: FontSize, FontWeight, FontStyle, Foreground, Inlines
//   Bold, Italic: Inlines (the element itself means bold weight or italic style)
//   Hyperlink: NavigateUri (empty when the link has no target), Inlines
//   InlineContainer: Child
struct Inline
{
    // (the small members first, so that they pack together)
    InlineKind Kind = InlineKind::Run;
    std::optional<RichText::FontWeight> FontWeight;
    std::optional<RichText::FontStyle> FontStyle;
    std::optional<RichText::TextDecorations> TextDecorations;
    std::optional<Color> Foreground;
    std::optional<double> FontSize;
    QString Text;
    QString FontFamily; // null: default font
    QUrl NavigateUri;
    std::vector<Inline> Inlines;
    std::shared_ptr<const Border> Child; // built once, then only read

    static Inline MakeRun(QString text)
    {
        Inline run;
        run.Text = std::move(text);
        return run;
    }
    static Inline Make(InlineKind kind)
    {
        Inline element;
        element.Kind = kind;
        return element;
    }
};

using InlineCollection = std::vector<Inline>;

struct Paragraph
{
    Thickness Margin;
    InlineCollection Inlines;
};

struct RichTextDocument
{
    std::vector<Paragraph> Blocks;
};

// The name of an inline's kind as the JSON form writes it ("Run", "Span", ...).
QString KindName(InlineKind kind);

// The document as compact JSON:
// {"Blocks":[{"Margin":[l,t,r,b],"Inlines":[...]}]}, each inline an object with "Kind" and only the attributes that
// are set; colours are [alpha, red, green, blue].
QByteArray ToJson(const RichTextDocument& document);

} // namespace Velmora::RichText
