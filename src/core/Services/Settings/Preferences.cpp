/*
 * Reads and writes the user's preferences through LocalSettings, each getter falling back to a
 * fixed default, and works out the interface language from the saved tag, the platform override
 * and the platform languages. The boolean accessors all go through GetBoolSetting and
 * SetBoolSetting, while texts, the theme and the last check time go straight to LocalSettings.
 * ApplySavedLanguageOverride pushes the saved tag to the platform; EffectiveLanguageSelection only
 * reads and changes nothing.
 */
#include "Services/Settings/Preferences.h"

#include "Platform/ApplicationLanguages.h"
#include "Platform/Error.h"
#include "Platform/LocalSettings.h"

namespace Velmora {

using Platform::ApplicationLanguages;
using Platform::LocalSettings;

bool Preferences::GetBoolSetting(const QString& key, bool defaultValue)
{
    return LocalSettings::GetBool(key).value_or(defaultValue);
}

void Preferences::SetBoolSetting(const QString& key, bool value)
{
    LocalSettings::Set(key, value);
}

bool Preferences::IsBackgroundUpdateCheckEnabled()
{
    return GetBoolSetting(QString::fromLatin1(BackgroundUpdateCheckEnabled), false);
}

void Preferences::SetBackgroundUpdateCheckEnabled(bool enabled)
{
    SetBoolSetting(QString::fromLatin1(BackgroundUpdateCheckEnabled), enabled);
}

bool Preferences::IsSearchBestFirst()
{
    return GetBoolSetting(QString::fromLatin1(SearchBestFirst), true);
}

void Preferences::SetSearchBestFirst(bool bestFirst)
{
    SetBoolSetting(QString::fromLatin1(SearchBestFirst), bestFirst);
}

Preferences::AppTypeSettings Preferences::LoadAppTypeSettings()
{
    // Read for every catalog listing: the keys are made once.
    static const QString silverlight = QString::fromLatin1(ShowAppTypeSilverlight);
    static const QString winrt = QString::fromLatin1(ShowAppTypeWinRT);
    static const QString uwp = QString::fromLatin1(ShowAppTypeUWP);
    return AppTypeSettings{GetBoolSetting(silverlight, true), GetBoolSetting(winrt, true), GetBoolSetting(uwp, true)};
}

void Preferences::SaveAppTypeSettings(bool silverlight, bool winrt, bool uwp)
{
    SetBoolSetting(QString::fromLatin1(ShowAppTypeSilverlight), silverlight);
    SetBoolSetting(QString::fromLatin1(ShowAppTypeWinRT), winrt);
    SetBoolSetting(QString::fromLatin1(ShowAppTypeUWP), uwp);
}

QString Preferences::SavedLanguage()
{
    return LocalSettings::GetText(QString::fromLatin1(AppLanguage)).value_or(QString());
}

void Preferences::SetSavedLanguage(const QString& tag)
{
    LocalSettings::Set(QString::fromLatin1(AppLanguage), tag);
}

const QStringList& Preferences::AppThemeChoices()
{
    static const QStringList choices{QStringLiteral("system"), QStringLiteral("light"), QStringLiteral("dark")};
    return choices;
}

QDateTime Preferences::LastUpdateCheckTime()
{
    const QString text = LocalSettings::GetText(QString::fromLatin1(LastUpdateCheck)).value_or(QString());
    // An empty or malformed text yields an invalid QDateTime, which is how a caller tells that no
    // check was recorded.
    return QDateTime::fromString(text, Qt::ISODate);
}

void Preferences::SetLastUpdateCheckTime(const QDateTime& time)
{
    try {
        // The UTC form ends in "Z", so LastUpdateCheckTime reads back the same instant whatever
        // the machine's time zone.
        LocalSettings::Set(QString::fromLatin1(LastUpdateCheck), time.toUTC().toString(Qt::ISODate));
    } catch (const std::exception&) {
        // not remembered: the installed page says the updates were not checked yet
    }
}

QString Preferences::AppThemeSetting()
{
    const QString theme = LocalSettings::GetText(QString::fromLatin1(AppTheme)).value_or(QString());
    // contains is case-sensitive, so a stored "Dark" also falls back to the first choice,
    // "system".
    return AppThemeChoices().contains(theme) ? theme : AppThemeChoices().first();
}

bool Preferences::SetAppTheme(const QString& theme)
{
    // Same check as AppThemeSetting, so only a value the reader would accept is ever written.
    if (!AppThemeChoices().contains(theme))
        return false;
    LocalSettings::Set(QString::fromLatin1(AppTheme), theme);
    return true;
}

QString Preferences::EffectiveLanguageSelection()
{
    QString language = SavedLanguage();
    // Each source is tried only when the one before gave an empty text.
    if (language.isEmpty())
        language = ApplicationLanguages::PrimaryLanguageOverride();
    if (language.isEmpty()) {
        const QStringList platform = ApplicationLanguages::PlatformLanguages();
        if (!platform.isEmpty())
            language = platform.first();
    }
    // Only the prefix counts, in any case: "RU" and "ru-UA" give "ru-RU"; "de-DE", or an empty
    // text when every source was empty, gives "en-US".
    return language.startsWith(QLatin1String("ru"), Qt::CaseInsensitive) ? QStringLiteral("ru-RU")
                                                                          : QStringLiteral("en-US");
}

void Preferences::ApplySavedLanguageOverride()
{
    try {
        const QString language = SavedLanguage();
        // An empty saved tag leaves the platform's current override untouched rather than clearing
        // it.
        if (!language.isEmpty())
            ApplicationLanguages::SetPrimaryLanguageOverride(language);
    } catch (const Error&) {
        // the interface then simply keeps its current language
    }
}

} // namespace Velmora
