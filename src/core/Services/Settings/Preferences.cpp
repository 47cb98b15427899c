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

QString Preferences::EffectiveLanguageSelection()
{
    QString language = SavedLanguage();
    if (language.isEmpty())
        language = ApplicationLanguages::PrimaryLanguageOverride();
    if (language.isEmpty()) {
        const QStringList platform = ApplicationLanguages::PlatformLanguages();
        if (!platform.isEmpty())
            language = platform.first();
    }
    return language.startsWith(QLatin1String("ru"), Qt::CaseInsensitive) ? QStringLiteral("ru-RU")
                                                                          : QStringLiteral("en-US");
}

void Preferences::ApplySavedLanguageOverride()
{
    try {
        const QString language = SavedLanguage();
        if (!language.isEmpty())
            ApplicationLanguages::SetPrimaryLanguageOverride(language);
    } catch (const Error&) {
        // the interface then simply keeps its current language
    }
}

} // namespace Velmora
