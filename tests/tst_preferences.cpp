/*
 * Checks how Preferences reads and writes typed values through LocalSettings. It covers the
 * defaults on an empty store, and stored values of the wrong type, which read as the default. It
 * also covers the order in which a saved language, an override and the platform languages decide
 * the language used, along with the theme setting and applying the saved language at start. Each
 * test builds its own TestEnvironment, so the store starts empty.
 */
#include "Platform/ApplicationLanguages.h"
#include "Platform/LocalSettings.h"
#include "Services/Settings/Preferences.h"

#include "TestEnvironment.h"

#include <QTest>

using namespace Velmora;
using Platform::ApplicationLanguages;
using Platform::LocalSettings;
using Platform::SettingValue;

namespace {

// The Preferences key names are char strings; LocalSettings takes QString.
QString Key(const char* key)
{
    return QString::fromLatin1(key);
}

} // namespace

// Lets QTest data columns hold an optional stored value, where an empty optional means the key is
// absent.
Q_DECLARE_METATYPE(std::optional<Velmora::Platform::SettingValue>)

class TestPreferences : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void freshInstallation()
    {
        TestEnvironment env;
        // On an empty store, each app-type flag gives the default passed in.
        QVERIFY(Preferences::GetBoolSetting(Key(Preferences::ShowAppTypeSilverlight), true));
        QVERIFY(Preferences::GetBoolSetting(Key(Preferences::ShowAppTypeWinRT), true));
        QVERIFY(Preferences::GetBoolSetting(Key(Preferences::ShowAppTypeUWP), true));
        // The background update check is off unless it is stored as a boolean true.
        QVERIFY(!Preferences::IsBackgroundUpdateCheckEnabled());
        QVERIFY(Preferences::SavedLanguage().isEmpty());
    }

    // A stored value of another type than the key's reads as the default, whatever it says.
    void otherTypesReadAsDefault()
    {
        TestEnvironment env;
        // Each key gets a value of the wrong type; all three still read as their defaults.
        LocalSettings::Set(Key(Preferences::BackgroundUpdateCheckEnabled), QStringLiteral("true"));
        LocalSettings::Set(Key(Preferences::ShowAppTypeUWP), QStringLiteral("false"));
        LocalSettings::Set(Key(Preferences::AppLanguage), true);
        QVERIFY(!Preferences::IsBackgroundUpdateCheckEnabled());
        QVERIFY(Preferences::GetBoolSetting(Key(Preferences::ShowAppTypeUWP), true));
        QVERIFY(Preferences::SavedLanguage().isEmpty());
    }

    void writesKeepTheirTypes()
    {
        TestEnvironment env;
        // The three arguments land in the three app-type keys in the order checked below.
        Preferences::SaveAppTypeSettings(false, true, false);
        Preferences::SetBoolSetting(Key(Preferences::BackgroundUpdateCheckEnabled), true);
        // Reading back from disk shows the values were stored as booleans, not text.
        LocalSettings::Reload(); // as the next run reads them
        QCOMPARE(LocalSettings::GetBool(Key(Preferences::ShowAppTypeSilverlight)), std::optional<bool>(false));
        QCOMPARE(LocalSettings::GetBool(Key(Preferences::ShowAppTypeWinRT)), std::optional<bool>(true));
        QCOMPARE(LocalSettings::GetBool(Key(Preferences::ShowAppTypeUWP)), std::optional<bool>(false));
        QVERIFY(Preferences::IsBackgroundUpdateCheckEnabled());
    }

    void languageSelection_data()
    {
        // An empty optional leaves the key unset.
        QTest::addColumn<std::optional<SettingValue>>("saved"); // AppLanguage as stored, or absent
        QTest::addColumn<QString>("override_");
        QTest::addColumn<QStringList>("platform");
        QTest::addColumn<QString>("expected");
        const std::optional<SettingValue> none;
        const QStringList english{QStringLiteral("en-GB"), QStringLiteral("ru-RU")};
        // A saved text wins over both the override and the platform languages.
        QTest::newRow("saved Russian") << std::optional<SettingValue>(QStringLiteral("ru-RU")) << QStringLiteral("en-US")
                                       << english << QStringLiteral("ru-RU");
        QTest::newRow("saved English") << std::optional<SettingValue>(QStringLiteral("en-US")) << QString()
                                       << QStringList{QStringLiteral("ru")} << QStringLiteral("en-US");
        // An empty saved text counts as unset, so the override decides.
        QTest::newRow("saved empty falls back to override")
            << std::optional<SettingValue>(QStringLiteral("")) << QStringLiteral("ru-RU") << english
            << QStringLiteral("ru-RU");
        // A boolean saved under the language key is ignored; the platform's "RU" matches without
        // regard to case.
        QTest::newRow("saved boolean falls back to platform")
            << std::optional<SettingValue>(true) << QString() << QStringList{QStringLiteral("RU")}
            << QStringLiteral("ru-RU");
        QTest::newRow("platform Russian without region") << none << QString() << QStringList{QStringLiteral("ru")}
                                                         << QStringLiteral("ru-RU");
        // Any Russian region maps to ru-RU.
        QTest::newRow("platform Russian other region, any case")
            << none << QString() << QStringList{QStringLiteral("Ru-ua")} << QStringLiteral("ru-RU");
        // en-GB comes first, so ru-RU in second place is never looked at.
        QTest::newRow("only the first platform language counts") << none << QString() << english
                                                                 << QStringLiteral("en-US");
        // Every language other than Russian gives en-US.
        QTest::newRow("other language") << none << QString() << QStringList{QStringLiteral("de-DE")}
                                        << QStringLiteral("en-US");
    }
    void languageSelection()
    {
        QFETCH(std::optional<SettingValue>, saved);
        QFETCH(QString, override_);
        QFETCH(QStringList, platform);
        QFETCH(QString, expected);
        TestEnvironment env;
        // Rows without a saved value leave the key absent.
        if (saved)
            LocalSettings::Set(Key(Preferences::AppLanguage), *saved);
        ApplicationLanguages::SetPrimaryLanguageOverride(override_);
        ApplicationLanguages::SetPlatformLanguages(platform);
        QCOMPARE(Preferences::EffectiveLanguageSelection(), expected);
    }

    // The theme is a text of three values; anything else, or nothing, is "system".
    void appTheme_data()
    {
        QTest::addColumn<std::optional<SettingValue>>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("absent") << std::optional<SettingValue>() << QStringLiteral("system");
        QTest::newRow("dark") << std::optional<SettingValue>(QStringLiteral("dark")) << QStringLiteral("dark");
        QTest::newRow("light") << std::optional<SettingValue>(QStringLiteral("light")) << QStringLiteral("light");
        // The match is case-sensitive, so "Dark" falls back to system.
        QTest::newRow("other case") << std::optional<SettingValue>(QStringLiteral("Dark")) << QStringLiteral("system");
        QTest::newRow("boolean") << std::optional<SettingValue>(true) << QStringLiteral("system");
        QTest::newRow("empty") << std::optional<SettingValue>(QStringLiteral("")) << QStringLiteral("system");
    }
    void appTheme()
    {
        QFETCH(std::optional<SettingValue>, stored);
        QFETCH(QString, expected);
        TestEnvironment env;
        if (stored)
            LocalSettings::Set(Key(Preferences::AppTheme), *stored);
        QCOMPARE(Preferences::AppThemeSetting(), expected);
    }

    void appThemeWrites()
    {
        TestEnvironment env;
        // SetAppTheme reports whether the value was accepted. "blue" is refused, and the reload
        // shows "dark" still stored.
        QVERIFY(Preferences::SetAppTheme(QStringLiteral("dark")));
        QVERIFY(!Preferences::SetAppTheme(QStringLiteral("blue")));
        LocalSettings::Reload();
        QCOMPARE(LocalSettings::GetText(Key(Preferences::AppTheme)), std::optional<QString>(QStringLiteral("dark")));
    }

    void savedLanguageIsAppliedAtStart()
    {
        TestEnvironment env;
        // An empty saved language leaves the override empty; a saved ru-RU becomes the override.
        LocalSettings::Set(Key(Preferences::AppLanguage), QStringLiteral(""));
        Preferences::ApplySavedLanguageOverride();
        QVERIFY(ApplicationLanguages::PrimaryLanguageOverride().isEmpty());
        Preferences::SetSavedLanguage(QStringLiteral("ru-RU"));
        Preferences::ApplySavedLanguageOverride();
        QCOMPARE(ApplicationLanguages::PrimaryLanguageOverride(), QStringLiteral("ru-RU"));
    }
};

QTEST_GUILESS_MAIN(TestPreferences)
#include "tst_preferences.moc"
