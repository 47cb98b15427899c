#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace Velmora {

// The user's preferences in the local settings store: their keys, types and defaults. A value of another type
// than the key's reads as the default, never as an error.
class Preferences
{
public:
    static constexpr const char* AppLanguage = "AppLanguage";
    static constexpr const char* ShowAppTypeSilverlight = "ShowAppTypeSilverlight";
    static constexpr const char* ShowAppTypeWinRT = "ShowAppTypeWinRT";
    static constexpr const char* ShowAppTypeUWP = "ShowAppTypeUWP";
    static constexpr const char* BackgroundUpdateCheckEnabled = "BackgroundUpdateCheckEnabled";
    // The colour theme: "system" (follow the desktop's preference), "light" or "dark"; a text.
    static constexpr const char* AppTheme = "AppTheme";
    // The search page's order: best matches first (true, the default) or the repositories' order; a boolean.
    static constexpr const char* SearchBestFirst = "SearchBestFirst";
    // When the last update check ended (on the installed page or in the background); an ISO 8601 text in UTC.
    static constexpr const char* LastUpdateCheck = "LastUpdateCheck";

    // The stored boolean, or `defaultValue` when the key is missing or holds another type.
    static bool GetBoolSetting(const QString& key, bool defaultValue);
    static void SetBoolSetting(const QString& key, bool value);

    // BackgroundUpdateCheckEnabled with its default, false.
    static bool IsBackgroundUpdateCheckEnabled();
    static void SetBackgroundUpdateCheckEnabled(bool enabled);

    // SearchBestFirst with its default, true.
    static bool IsSearchBestFirst();
    static void SetSearchBestFirst(bool bestFirst);

    // LastUpdateCheck: an invalid time when none is stored or the text is no time. Setting it never throws: a time
    // that cannot be saved is simply not remembered.
    static QDateTime LastUpdateCheckTime();
    static void SetLastUpdateCheckTime(const QDateTime& time);

    // The three package-type keys, each true by default.
    struct AppTypeSettings
    {
        bool Silverlight = true;
        bool WinRT = true;
        bool UWP = true;
    };
    static AppTypeSettings LoadAppTypeSettings();
    // Writes the three package-type keys, in the order Silverlight, WinRT, UWP (a box that is not ticked is false).
    static void SaveAppTypeSettings(bool silverlight, bool winrt, bool uwp);

    // The stored language tag, or an empty text when none (an empty text counts as none).
    static QString SavedLanguage();
    static void SetSavedLanguage(const QString& tag);

    // The language selection the settings page shows: "ru-RU" or "en-US", from AppLanguage, else the primary
    // language override, else the first platform language.
    static QString EffectiveLanguageSelection();

    // AppTheme's three values, in the order the settings page offers them.
    static const QStringList& AppThemeChoices();
    // The stored theme, or "system" when the key is missing, not a text or none of the three values.
    static QString AppThemeSetting();
    // Writes one of the three values; false (nothing written) for any other.
    static bool SetAppTheme(const QString& theme);

    // Applies the saved language as the primary language override (start-up); failures are ignored.
    static void ApplySavedLanguageOverride();
};

} // namespace Velmora
