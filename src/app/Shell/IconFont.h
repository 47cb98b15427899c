#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace Velmora::Shell {

// The icons. Records and pages name their icons by the private-use code points of the symbol font the catalog's
// glyphs were chosen from; this one table maps each of those code points onto the installed Material Icons font,
// which the view uses to draw them.
class IconFont : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Icons)
    QML_SINGLETON
    Q_PROPERTY(QString family READ Family CONSTANT)
public:
    // Code points the interface itself uses besides the catalog's.
    static constexpr char16_t Hamburger = 0xE700;
    static constexpr char16_t Back = 0xE72B;
    static constexpr char16_t Delete = 0xE74D;
    static constexpr char16_t Add = 0xE710;
    static constexpr char16_t Other = 0xEA86;
    static constexpr char16_t Picture = 0xEB9F; // stands in for an image that is missing or cannot be loaded
    static constexpr char16_t Previous = 0xE76B; // the screenshot viewer's buttons
    static constexpr char16_t Next = 0xE76C;
    static constexpr char16_t Close = 0xE711;

    explicit IconFont(QObject* parent = nullptr);

    // The font family the glyphs are drawn with.
    static QString Family();
    // Makes the font known to the application (from the system's font folders); false when it is not installed.
    static bool Load();
    static QString FontFile();

    // The Material Icons character for a glyph (one character); an unknown glyph draws as the "other" icon.
    static QString Glyph(const QString& glyph);
    Q_INVOKABLE QString glyph(const QString& glyph) const { return Glyph(glyph); }
    Q_INVOKABLE QString glyphOf(int codePoint) const { return Glyph(QString(QChar(char16_t(codePoint)))); }

    // Every mapping, code point to Material Icons code point.
    static QList<QPair<char16_t, char16_t>> Table();
};

} // namespace Velmora::Shell
