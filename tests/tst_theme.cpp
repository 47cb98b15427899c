/*
 * Tests the theme's colours and how it follows the desktop's colour scheme. The contrast rows
 * check ContrastRatio against known values and every palette pair against its own minimum. The
 * description rows render Markdown and check that the rendered paragraphs take the palette's
 * colours. The desktop rows run a Theme against a settings portal on a private session bus; that
 * bus is started once in initTestCase, and each test that needs it skips when it did not start.
 */
#include "Platform/ColorSchemePortal.h"
#include "Services/Markdown/MarkdownRenderer.h"
#include "Services/Settings/Preferences.h"
#include "Shell/RichTextView.h"
#include "Shell/Theme.h"

#include "FakeSettingsPortal.h"
#include "PrivateSessionBus.h"
#include "TestEnvironment.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QTest>

using namespace Velmora;
using namespace Velmora::Platform;
using namespace Velmora::Shell;

namespace {

// Gives the colour's "#rrggbb" name, used only in failure messages.
QString Text(const QColor& color)
{
    return color.name();
}

} // namespace

class TestTheme : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Outside CI a missing dbus-daemon is not a failure; _busStarted stays false and the bus
        // tests skip.
        _busStarted = _bus.Start();
        if (!_busStarted && qgetenv("CI") == "true")
            QFAIL("dbus-daemon is needed in CI and cannot be started");
    }

    void contrastRatio_data()
    {
        QTest::addColumn<QColor>("a");
        QTest::addColumn<QColor>("b");
        QTest::addColumn<double>("expected");
        // The expected ratios fit (lighter + 0.05) / (darker + 0.05): white has luminance 1 and
        // black 0, so 1.05 / 0.05 = 21.
        QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
        QTest::newRow("same colour") << QColor(0x80, 0x80, 0x80) << QColor(0x80, 0x80, 0x80) << 1.0;
        // With white first and the gray second, 4.54 = 1.05 / (L + 0.05) puts the gray's luminance
        // near 0.181.
        QTest::newRow("order does not matter") << QColor(Qt::white) << QColor(0x76, 0x76, 0x76) << 4.54;
        QTest::newRow("light gray on white") << QColor(0xD3, 0xD3, 0xD3) << QColor(Qt::white) << 1.50;
    }
    void contrastRatio()
    {
        QFETCH(QColor, a);
        QFETCH(QColor, b);
        QFETCH(double, expected);
        // Allows a difference of under 0.01 and prints the computed ratio when the check fails.
        QVERIFY2(qAbs(ContrastRatio(a, b) - expected) < 0.01, qPrintable(QString::number(ContrastRatio(a, b))));
    }

    // Every pair of colours the interface draws one on the other, in both themes, computed.
    void paletteContrast_data()
    {
        QTest::addColumn<QColor>("foreground");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<double>("minimum");
        // Both palettes feed the same rows, named "light: <pair>" or "dark: <pair>", so a failing
        // row names its theme and pair.
        const std::pair<const char*, const Palette*> palettes[] = {{"light", &Palette::Light()},
                                                                   {"dark", &Palette::Dark()}};
        for (const auto& [theme, palette] : palettes) {
            for (const Palette::Pair& pair : palette->Pairs())
                QTest::addRow("%s: %s", theme, pair.Name) << pair.Foreground << pair.Background << pair.Minimum;
        }
    }
    void paletteContrast()
    {
        QFETCH(QColor, foreground);
        QFETCH(QColor, background);
        QFETCH(double, minimum);
        const double ratio = ContrastRatio(foreground, background);
        QVERIFY2(ratio >= minimum, qPrintable(QStringLiteral("%1 on %2: %3").arg(Text(foreground), Text(background)).arg(ratio)));
    }

    void themesDiffer()
    {
        // The same 0.2 bound is reused in followsDesktop to tell whether the theme's window is
        // dark.
        QVERIFY(RelativeLuminance(Palette::Light().Window) > 0.8);
        QVERIFY(RelativeLuminance(Palette::Dark().Window) < 0.2);
    }

    // The description's code, quotes, rules and links take the theme's colours, and code reads in both themes.
    void descriptionColours_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void descriptionColours()
    {
        QFETCH(bool, dark);
        const Palette& palette = dark ? Palette::Dark() : Palette::Light();
        RichText::RichTextDocument document;
        // The source holds inline code, a link with a target, a link with an empty target, a
        // quote, a rule and a fenced code block.
        MarkdownRenderer::Render(document, QStringLiteral("Tap the `+` button, [site](https://example.org/x), [none]()\n\n"
                                                          "> quoted\n\n---\n\n```\ncode block\n```"));
        const QVariantList paragraphs = RichTextView::Paragraphs(document, palette);
        QString html;
        QVariantMap codeBlock;
        QVariantMap rule;
        // Exactly two "box" paragraphs are expected: the one whose text holds "code block" is the
        // code block, and any other box is taken as the rule. Every other paragraph adds its html.
        for (const QVariant& item : paragraphs) {
            const QVariantMap paragraph = item.toMap();
            if (paragraph.value(QStringLiteral("kind")) == QLatin1String("box")) {
                if (paragraph.value(QStringLiteral("text")).toString().contains(u"code block"))
                    codeBlock = paragraph;
                else
                    rule = paragraph;
            } else {
                html += paragraph.value(QStringLiteral("html")).toString();
            }
        }
        auto css = [](const QColor& c) {
            // Text colours appear in the html as opaque rgba() values, whereas the link colour
            // below is matched by its hex name.
            return QStringLiteral("color:rgba(%1,%2,%3,255)").arg(c.red()).arg(c.green()).arg(c.blue());
        };
        QVERIFY2(html.contains(css(palette.CodeText)), qPrintable(html)); // inline code
        QVERIFY(html.contains(css(palette.QuoteText)));
        QVERIFY(html.contains(QStringLiteral("color:") + palette.Link.name()));
        QVERIFY(!html.contains(u"211,211,211")); // the fixed light gray is gone
        // Only the link with a target becomes an anchor, so exactly one "<a " is expected.
        QCOMPARE(html.count(u"<a "), 1);         // the link without a target is plain text
        QCOMPARE(codeBlock.value(QStringLiteral("textColor")).value<QColor>(), palette.CodeText);
        QCOMPARE(codeBlock.value(QStringLiteral("background")).value<QColor>(), palette.CodeBackground);
        QCOMPARE(rule.value(QStringLiteral("background")).value<QColor>(), palette.Rule);
        QVERIFY(ContrastRatio(palette.CodeText, palette.CodeBackground) >= 4.5);
        // Code text must also read against the window itself, not only against its own code
        // background.
        QVERIFY(ContrastRatio(palette.CodeText, palette.Window) >= 4.5);
    }

    // "system" follows the portal's answer at start and its changes; a stored choice overrides it; without a portal,
    // or with no preference, the theme is light.
    void followsDesktop_data()
    {
        QTest::addColumn<QString>("choice");
        // An invalid value means no PortalScope is made, so nothing answers on the bus.
        QTest::addColumn<QVariant>("portal"); // invalid: no portal on the bus
        QTest::addColumn<bool>("dark");
        QTest::newRow("prefer dark") << QStringLiteral("system") << QVariant(uint(1)) << true;
        QTest::newRow("prefer light") << QStringLiteral("system") << QVariant(uint(2)) << false;
        QTest::newRow("no preference") << QStringLiteral("system") << QVariant(uint(0)) << false;
        // Only the value 1 gives dark; 0, 2, any other number or a non-number gives light.
        QTest::newRow("unknown value") << QStringLiteral("system") << QVariant(uint(7)) << false;
        QTest::newRow("value of another type") << QStringLiteral("system") << QVariant(QStringLiteral("dark")) << false;
        QTest::newRow("no portal") << QStringLiteral("system") << QVariant() << false;
        QTest::newRow("chosen light over prefer dark") << QStringLiteral("light") << QVariant(uint(1)) << false;
        QTest::newRow("chosen dark over prefer light") << QStringLiteral("dark") << QVariant(uint(2)) << true;
        QTest::newRow("chosen dark without portal") << QStringLiteral("dark") << QVariant() << true;
    }
    void followsDesktop()
    {
        QFETCH(QString, choice);
        QFETCH(QVariant, portal);
        QFETCH(bool, dark);
        if (!_busStarted)
            QSKIP("no session bus of our own");
        TestEnvironment env;
        // The choice is stored in this row's own environment before the Theme is built.
        QVERIFY(Preferences::SetAppTheme(choice));
        // Held in an optional so the portal, when there is one, stays registered until the row
        // ends.
        std::optional<PortalScope> scope;
        if (portal.isValid()) {
            scope.emplace(portal);
            QVERIFY(scope->Registered());
        }
        Theme theme(nullptr);
        theme.FollowDesktop(QDBusConnection::sessionBus());
        // The portal's answer arrives asynchronously, so the event loop is polled until the
        // desktop counts as answered. This includes the row with no portal.
        QTRY_VERIFY(theme.Desktop().Answered());
        QCOMPARE(theme.IsDark(), dark);
        // The window colour must agree with IsDark, using the same bound as themesDiffer.
        QCOMPARE(RelativeLuminance(theme.Window()) < 0.2, dark);
    }

    void followsDesktopChanges()
    {
        if (!_busStarted)
            QSKIP("no session bus of our own");
        TestEnvironment env;
        PortalScope scope(QVariant(uint(2)));
        QVERIFY(scope.Registered());
        Theme theme(nullptr);
        theme.FollowDesktop(QDBusConnection::sessionBus());
        QTRY_VERIFY(theme.Desktop().Answered());
        QVERIFY(!theme.IsDark());

        // Change signals the new setting; its delivery is asynchronous, hence QTRY_VERIFY.
        scope.Change(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), uint(1));
        QTRY_VERIFY(theme.IsDark());
        // another key of the namespace changes nothing
        scope.Change(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("accent-color"), uint(2));
        // The value 0 (no preference) returns the theme to light.
        scope.Change(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), uint(0));
        QTRY_VERIFY(!theme.IsDark());

        // the settings page's choice applies at once and is stored; "system" returns to the desktop's preference
        scope.Change(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), uint(1));
        QTRY_VERIFY(theme.IsDark());
        // SetChoice takes effect synchronously, so plain QVERIFY is enough here.
        theme.SetChoice(QStringLiteral("light"));
        QVERIFY(!theme.IsDark());
        QCOMPARE(Preferences::AppThemeSetting(), QStringLiteral("light"));
        // Back on "system", the theme uses the desktop's last value, 1, and is dark again.
        theme.SetChoice(QStringLiteral("system"));
        QVERIFY(theme.IsDark());
    }

private:
    // Lives as long as the test object, so one bus serves every test in it.
    PrivateSessionBus _bus;
    bool _busStarted = false;
};

QTEST_GUILESS_MAIN(TestTheme)
#include "tst_theme.moc"
