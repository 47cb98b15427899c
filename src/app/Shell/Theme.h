#pragma once

#include "Platform/ColorSchemePortal.h"
#include "Services/Markdown/RichText.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <QString>

class QJSEngine;
class QQmlEngine;

namespace Velmora::Shell {

// Every colour of the interface, for one theme.
struct Palette
{
    QColor Window;        // page background
    QColor Surface;       // the pane, cards, code-free boxes
    QColor Text;
    QColor SecondaryText; // second lines, captions
    QColor Accent;        // title bar, default buttons
    QColor OnAccent;      // text and icons on the accent
    QColor Focus;         // the focus mark and the pane's selection bar, drawn on Window, Surface or Selection
    QColor Link;
    QColor Selection;     // background of a selected row
    QColor Border;        // outlines of controls
    QColor CodeText;
    QColor CodeBackground;
    QColor CodeBorder;
    QColor QuoteText;
    QColor QuoteBar;
    QColor Rule;
    QColor Error;

    static const Palette& Light();
    static const Palette& Dark();

    // A pair the interface draws one on the other, and the contrast it needs (4.5 for text, 3 for large text,
    // icons and marks).
    struct Pair
    {
        const char* Name;
        QColor Foreground;
        QColor Background;
        double Minimum;
    };
    QList<Pair> Pairs() const;

    // The description's fixed colours mapped onto this palette (code, quotes, rules, links); any other colour stays.
    QColor Map(const RichText::Color& color) const;
};

// The WCAG contrast ratio of two opaque colours, 1 to 21.
double ContrastRatio(const QColor& a, const QColor& b);
// Relative luminance, 0 (black) to 1 (white).
double RelativeLuminance(const QColor& color);

// The theme the interface shows: the AppTheme preference, and for "system" the desktop's colour preference
// (light when the desktop has none, or no portal answers). The views bind to its colours.
class Theme : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Theme)
    QML_SINGLETON
    Q_PROPERTY(bool dark READ IsDark NOTIFY Changed)
    Q_PROPERTY(QString choice READ Choice WRITE SetChoice NOTIFY Changed)
    Q_PROPERTY(QColor window READ Window NOTIFY Changed)
    Q_PROPERTY(QColor surface READ Surface NOTIFY Changed)
    Q_PROPERTY(QColor text READ Text NOTIFY Changed)
    Q_PROPERTY(QColor secondaryText READ SecondaryText NOTIFY Changed)
    Q_PROPERTY(QColor accent READ Accent NOTIFY Changed)
    Q_PROPERTY(QColor onAccent READ OnAccent NOTIFY Changed)
    Q_PROPERTY(QColor focus READ Focus NOTIFY Changed)
    Q_PROPERTY(QColor link READ Link NOTIFY Changed)
    Q_PROPERTY(QColor selection READ Selection NOTIFY Changed)
    Q_PROPERTY(QColor border READ Border NOTIFY Changed)
    Q_PROPERTY(QColor error READ ErrorColor NOTIFY Changed)
public:
    static Theme& Instance();
    // The views' singleton: the application's one instance, which no engine may delete.
    static Theme* create(QQmlEngine*, QJSEngine*);
    // No default: the views' singleton is the application's one instance (create), which Qt would otherwise
    // make anew for each engine.
    explicit Theme(QObject* parent);

    // Follows the desktop's colour preference through the settings portal on `bus`.
    void FollowDesktop(const QDBusConnection& bus);
    const Platform::ColorSchemePortal& Desktop() const noexcept { return _portal; }

    bool IsDark() const noexcept { return _dark; }
    const Palette& Current() const noexcept { return _dark ? Palette::Dark() : Palette::Light(); }
    // "system", "light" or "dark", as stored.
    QString Choice() const { return _choice; }
    // Stores the choice (an unknown one is ignored) and applies it at once.
    void SetChoice(const QString& choice);
    // Reads the stored choice again (the settings may have been changed elsewhere).
    void Reload();

    QColor Window() const { return Current().Window; }
    QColor Surface() const { return Current().Surface; }
    QColor Text() const { return Current().Text; }
    QColor SecondaryText() const { return Current().SecondaryText; }
    QColor Accent() const { return Current().Accent; }
    QColor OnAccent() const { return Current().OnAccent; }
    QColor Focus() const { return Current().Focus; }
    QColor Link() const { return Current().Link; }
    QColor Selection() const { return Current().Selection; }
    QColor Border() const { return Current().Border; }
    QColor ErrorColor() const { return Current().Error; }

Q_SIGNALS:
    void Changed();

private:
    bool Resolve() const;
    void Update();

    Platform::ColorSchemePortal _portal;
    QString _choice;
    bool _dark = false;
};

} // namespace Velmora::Shell
