/*
 * Defines the two fixed palettes, the WCAG luminance and contrast arithmetic used to check them,
 * and the Theme singleton that picks one of them. Theme keeps the stored choice and a cached dark
 * flag. The constructor, SetChoice and Reload recompute that flag through Resolve. The portal's
 * Changed signal reaches Update, which recomputes the flag and signals only on a real change.
 * Palette::Map lets a rich-text document's fixed colours follow whichever palette is current.
 */
#include "Shell/Theme.h"

#include "Services/Settings/Preferences.h"

#include <QQmlEngine>

#include <cmath>

namespace Velmora::Shell {

using namespace Velmora::Platform;

namespace {

// Minimum ratios that Pairs attaches to each colour pair: TextContrast for body text, MarkContrast
// for everything else.
constexpr double TextContrast = 4.5;
constexpr double MarkContrast = 3.0; // large text, icons, outlines and the focus mark

double Channel(double value)
{
    // Turns one sRGB channel in 0..1 into linear light: a linear segment at or below the
    // threshold, the power curve above it.
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

bool Same(const RichText::Color& a, const RichText::Color& b)
{
    // All four channels must match, alpha included, so a colour with the same grey but another
    // alpha is left unmapped by Map.
    return a.A == b.A && a.R == b.R && a.G == b.G && a.B == b.B;
}

constexpr RichText::Color Gray(std::uint8_t alpha)
{
    // A mid grey with the given alpha; Map tells the document's fixed greys apart only by that
    // alpha.
    return RichText::Color{alpha, 128, 128, 128};
}

} // namespace

double RelativeLuminance(const QColor& color)
{
    const QColor rgb = color.toRgb();
    // Alpha is ignored. White gives 1, because the three weights sum to 1, and black gives 0.
    return 0.2126 * Channel(rgb.redF()) + 0.7152 * Channel(rgb.greenF()) + 0.0722 * Channel(rgb.blueF());
}

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    // The lighter luminance always goes on top, so argument order does not matter. White on black
    // gives (1 + 0.05) / (0 + 0.05) = 21, and equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

const Palette& Palette::Light()
{
    // Built once, on the first call; the returned reference stays valid for the whole run.
    static const Palette palette{
        .Window = QColor(0xFF, 0xFF, 0xFF),
        .Surface = QColor(0xF3, 0xF3, 0xF3),
        .Text = QColor(0x1B, 0x1B, 0x1B),
        .SecondaryText = QColor(0x5C, 0x5C, 0x5C),
        .Accent = QColor(0x00, 0x50, 0xEF),
        .OnAccent = QColor(0xFF, 0xFF, 0xFF),
        .Focus = QColor(0x00, 0x50, 0xEF),
        .Link = QColor(0x00, 0x50, 0xEF),
        .Selection = QColor(0xD6, 0xE2, 0xFB),
        .Border = QColor(0x8A, 0x8A, 0x8A),
        .CodeText = QColor(0x24, 0x29, 0x2F),
        .CodeBackground = QColor(0xEF, 0xF1, 0xF3),
        .CodeBorder = QColor(0xD0, 0xD7, 0xDE),
        .QuoteText = QColor(0x57, 0x60, 0x6A),
        .QuoteBar = QColor(0x8C, 0x95, 0x9F),
        .Rule = QColor(0xC8, 0xCD, 0xD2),
        .Error = QColor(0xC4, 0x2B, 0x1C),
    };
    return palette;
}

const Palette& Palette::Dark()
{
    static const Palette palette{
        .Window = QColor(0x1C, 0x1C, 0x1C),
        .Surface = QColor(0x2B, 0x2B, 0x2B),
        .Text = QColor(0xF0, 0xF0, 0xF0),
        .SecondaryText = QColor(0xB8, 0xB8, 0xB8),
        .Accent = QColor(0x00, 0x50, 0xEF),
        .OnAccent = QColor(0xFF, 0xFF, 0xFF),
        .Focus = QColor(0x6C, 0xA0, 0xFF),
        .Link = QColor(0x7A, 0xAC, 0xFF),
        .Selection = QColor(0x1F, 0x3A, 0x66),
        .Border = QColor(0x8A, 0x8A, 0x8A),
        .CodeText = QColor(0xE6, 0xED, 0xF3),
        .CodeBackground = QColor(0x2D, 0x33, 0x3B),
        .CodeBorder = QColor(0x44, 0x4C, 0x56),
        .QuoteText = QColor(0xA8, 0xB0, 0xB8),
        .QuoteBar = QColor(0x6E, 0x76, 0x81),
        .Rule = QColor(0x3D, 0x44, 0x4D),
        .Error = QColor(0xFF, 0x99, 0xA4),
    };
    return palette;
}

QList<Palette::Pair> Palette::Pairs() const
{
    // A new list on each call, built from this palette's own colours, so Light().Pairs() and
    // Dark().Pairs() hold different values.
    return {
        {"text on window", Text, Window, TextContrast},
        {"text on surface", Text, Surface, TextContrast},
        {"text on selection", Text, Selection, TextContrast},
        {"secondary text on window", SecondaryText, Window, TextContrast},
        {"secondary text on surface", SecondaryText, Surface, TextContrast},
        {"secondary text on selection", SecondaryText, Selection, TextContrast},
        {"text on accent", OnAccent, Accent, TextContrast},
        {"link on window", Link, Window, TextContrast},
        {"link on surface", Link, Surface, TextContrast},
        {"error on window", Error, Window, TextContrast},
        {"error on surface", Error, Surface, TextContrast},
        {"inline code on window", CodeText, Window, TextContrast},
        {"code block text", CodeText, CodeBackground, TextContrast},
        {"quote on window", QuoteText, Window, TextContrast},
        {"quote bar on window", QuoteBar, Window, MarkContrast},
        {"focus mark on window", Focus, Window, MarkContrast},
        {"focus mark on surface", Focus, Surface, MarkContrast},
        {"focus mark and the pane's selection bar on selection", Focus, Selection, MarkContrast},
        {"control outline on window", Border, Window, MarkContrast},
        {"control outline on surface", Border, Surface, MarkContrast},
    };
}

QColor Palette::Map(const RichText::Color& color) const
{
    // The first match wins; a colour that matches none comes back unchanged, alpha kept.
    if (Same(color, RichText::Colors::LightGray))
        return CodeText;
    if (Same(color, Gray(20)))
        return CodeBackground;
    if (Same(color, Gray(40)))
        return CodeBorder;
    if (Same(color, Gray(50)))
        return Rule;
    if (Same(color, Gray(100)))
        return QuoteBar;
    if (Same(color, Gray(180)))
        return QuoteText;
    return QColor(color.R, color.G, color.B, color.A);
}

Theme* Theme::create(QQmlEngine*, QJSEngine*)
{
    // The same instance for every engine; C++ ownership keeps any engine from deleting it.
    QQmlEngine::setObjectOwnership(&Instance(), QQmlEngine::CppOwnership);
    return &Instance();
}

Theme& Theme::Instance()
{
    // Function-local static with no parent, constructed on the first call.
    static Theme theme(nullptr);
    return theme;
}

// _choice is set in the initialiser list, so the Resolve call in the body already sees the stored
// choice.
Theme::Theme(QObject* parent) : QObject(parent), _choice(Preferences::AppThemeSetting())
{
    // Connected here, before FollowDesktop can start the portal.
    connect(&_portal, &ColorSchemePortal::Changed, this, &Theme::Update);
    _dark = Resolve();
}

void Theme::FollowDesktop(const QDBusConnection& bus)
{
    _portal.Start(bus);
}

void Theme::SetChoice(const QString& choice)
{
    // A choice that is unchanged, or one the preferences refuse to store, changes nothing and
    // emits no signal.
    if (choice == _choice || !Preferences::SetAppTheme(choice))
        return;
    _choice = choice;
    _dark = Resolve();
    Q_EMIT Changed();
}

void Theme::Reload()
{
    // Changed is emitted even when nothing differs, so every binding refreshes.
    _choice = Preferences::AppThemeSetting();
    _dark = Resolve();
    Q_EMIT Changed();
}

bool Theme::Resolve() const
{
    // Any choice other than "dark" or "light", such as "system", follows the desktop; only
    // PreferDark from the portal gives dark.
    if (_choice == QLatin1String("dark"))
        return true;
    if (_choice == QLatin1String("light"))
        return false;
    return _portal.Current() == ColorSchemePortal::Scheme::PreferDark;
}

void Theme::Update()
{
    const bool dark = Resolve();
    // A desktop change while the choice is fixed, or one that keeps the same darkness, emits
    // nothing.
    if (dark == _dark)
        return;
    _dark = dark;
    Q_EMIT Changed();
}

} // namespace Velmora::Shell
