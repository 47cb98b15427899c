#include "SettingsPage.h"

#include "PageTypes.h"
#include "Shell/AppRestart.h"
#include "Platform/ApplicationLanguages.h"
#include "Shell/DialogHost.h"
#include "Platform/Error.h"
#include "Shell/Frame.h"
#include "Shell/PackageVersion.h"
#include "Services/Catalog/DataService.h"
#include "Services/Catalog/RepositoryActions.h"
#include "Services/Settings/Preferences.h"
#include "Platform/LocalSettings.h"

#include <QPointer>

namespace Velmora {

using namespace Platform;
using namespace Shell;

namespace {

const QString RestartErrorTitle = QStringLiteral("(¬_¬”)");

QString MessageOf(const std::exception& error)
{
    if (const auto* withMessage = dynamic_cast<const Error*>(&error))
        return withMessage->Message();
    return QString::fromUtf8(error.what());
}

} // namespace

SettingsPage::SettingsPage()
    : Page(PageTypes::SettingsPage),
      _languages{{ViewResourceLoader().GetString("LanguageRussian"), QStringLiteral("ru-RU")},
                 {ViewResourceLoader().GetString("LanguageEnglish"), QStringLiteral("en-US")}}
{
    // Every change of a box, whether the user or the page made it, goes through the same handler, which the page
    // holds off while it fills the boxes itself.
    for (auto changed : {&SettingsPage::silverlightCheckedChanged, &SettingsPage::winRTCheckedChanged,
                         &SettingsPage::uwpCheckedChanged})
        connect(this, changed, this, &SettingsPage::ApplyAppTypeFilter);
    connect(this, &SettingsPage::languageIndexChanged, this, [this] { Run(ApplyLanguageAsync()); });
    AttachBackgroundToggle();
}

void SettingsPage::AttachBackgroundToggle()
{
    _backgroundToggled = connect(this, &SettingsPage::backgroundUpdateEnabledChanged, this,
                                 &SettingsPage::SaveBackgroundUpdateCheck);
}

QStringList SettingsPage::languageNames() const
{
    QStringList names;
    for (const Language& language : _languages)
        names << language.Name;
    return names;
}

void SettingsPage::setLanguageIndex(int index)
{
    if (index < -1 || index >= _languages.size())
        index = -1;
    Assign(_languageIndex, index, &SettingsPage::languageIndexChanged);
}

QString SettingsPage::SelectedLanguage() const
{
    return _languageIndex >= 0 ? _languages.at(_languageIndex).Tag : QString();
}

void SettingsPage::OnNavigatedTo(const NavigationEventArgs& e)
{
    Page::OnNavigatedTo(e);
    _dataService = &DataService::GetInstance();
    // The live registry: additions and removals show at once.
    LoadRepositories();
    // Another program (or another window) may have changed the settings since they were read: show them as they
    // are now.
    LocalSettings::Reload();
    LoadAppTypeSettings();
    LoadAppVersion();
    LoadLanguageSetting();

    // Filling the switch must not write the setting.
    const bool enabled = Preferences::IsBackgroundUpdateCheckEnabled();
    QObject::disconnect(_backgroundToggled);
    setBackgroundUpdateEnabled(enabled);
    AttachBackgroundToggle();
}

void SettingsPage::LoadRepositories()
{
    RepositoryCollection* repositories = &DataService::GetInstance().Repositories();
    if (_repositories == repositories)
        return;
    _repositories = repositories;
    Q_EMIT repositoriesChanged();
}

QCoro::Task<> SettingsPage::AddRepositoryAsync()
{
    // One addition at a time: a second one started while the first waits for the network would pass the duplicate
    // test too and register the same repository twice.
    if (_isAdding)
        co_return;
    QPointer<SettingsPage> self(this);
    _isAdding = true;
    SetAddRepositoryButtonEnabled(false);
    std::optional<Notice> failure;
    try {
        co_await RepositoryActions::AddRepositoryAsync(_repositoryUrl);
        if (!self)
            co_return;
        setRepositoryUrl(QString());
        LoadRepositories();
    } catch (const NoticeError& error) {
        failure = error.GetNotice();
    } catch (const std::exception&) {
        // not a refusal of the address (out of memory and the like): the button comes back all the same
    }
    if (!self)
        co_return;
    _isAdding = false;
    SetAddRepositoryButtonEnabled(true);
    if (failure)
        co_await DialogHost::Current().Show(*failure);
}

void SettingsPage::openRepository(int row)
{
    if (!_repositories || row < 0 || row >= _repositories->Count())
        return;
    const RepositoryPtr repository = _repositories->At(row);
    if (!repository)
        return;
    if (Frame* frame = GetFrame())
        frame->Navigate(PageTypes::RepoPropsPage, QVariant::fromValue(repository));
}

void SettingsPage::LoadAppTypeSettings()
{
    _isInitializing = true;
    const Preferences::AppTypeSettings types = Preferences::LoadAppTypeSettings();
    _shownAppTypes = types;
    setSilverlightChecked(types.Silverlight);
    setWinRTChecked(types.WinRT);
    setUwpChecked(types.UWP);
    _isInitializing = false;
}

void SettingsPage::ApplyAppTypeFilter()
{
    if (_isInitializing)
        return;
    // Only the box the user changed is written, each under the settings file's lock: a value another program
    // changed since the page was shown is kept, and the page shows it when it is next shown.
    const struct {
        const char* key;
        bool& shown;
        bool ticked;
    } boxes[] = {
        {Preferences::ShowAppTypeSilverlight, _shownAppTypes.Silverlight, _silverlightChecked},
        {Preferences::ShowAppTypeWinRT, _shownAppTypes.WinRT, _winRTChecked},
        {Preferences::ShowAppTypeUWP, _shownAppTypes.UWP, _uwpChecked},
    };
    QString failure;
    for (const auto& box : boxes) {
        if (box.ticked == box.shown)
            continue;
        try {
            Preferences::SetBoolSetting(QString::fromLatin1(box.key), box.ticked);
            box.shown = box.ticked;
        } catch (const Error& error) {
            failure = error.Message();
        }
    }
    if (_dataService)
        _dataService->ClearCache();
    if (failure.isEmpty())
        return;
    // Not saved: the boxes go back to what is stored, and the user is told why.
    LocalSettings::Reload();
    LoadAppTypeSettings();
    Run(ShowSaveFailureAsync(failure));
}

QCoro::Task<> SettingsPage::ShowSaveFailureAsync(QString message)
{
    co_await DialogHost::Current().Show(
        Notice::FromResource(QStringLiteral("(⇀‸↼‶)"), QStringLiteral("ErrorText"), message));
}

void SettingsPage::LoadLanguageSetting()
{
    _isInitializing = true;
    const QString tag = Preferences::EffectiveLanguageSelection();
    int index = -1;
    for (qsizetype i = 0; i < _languages.size(); ++i) {
        if (_languages.at(i).Tag == tag)
            index = int(i);
    }
    setLanguageIndex(index >= 0 ? index : tag == QLatin1String("ru-RU") ? 0 : 1);
    _isInitializing = false;
}

QCoro::Task<> SettingsPage::ApplyLanguageAsync()
{
    if (_isInitializing)
        co_return;
    const QString tag = SelectedLanguage();
    if (tag.isEmpty())
        co_return;

    QString current = ApplicationLanguages::PrimaryLanguageOverride();
    if (current.isEmpty()) {
        const QStringList languages = ApplicationLanguages::PlatformLanguages();
        if (!languages.isEmpty())
            current = languages.first();
    }
    if (tag.compare(current, Qt::CaseInsensitive) == 0)
        co_return;

    try {
        ApplicationLanguages::SetPrimaryLanguageOverride(tag);
    } catch (const Error&) {
        // The stored preference below still applies it at the next start.
    }
    QPointer<SettingsPage> self(this);
    QString failure;
    try {
        Preferences::SetSavedLanguage(tag);
    } catch (const Error& error) {
        failure = error.Message();
    }
    if (!failure.isEmpty()) {
        // Not saved: no restart is offered, since it would not bring the language.
        co_await ShowSaveFailureAsync(failure);
        if (self)
            LoadLanguageSetting();
        co_return;
    }

    const ContentDialogResult answer =
        co_await DialogHost::Current().Show(QStringLiteral("(ᵔ◡ᵔ)"), loader.GetString("AppRestartMessage"),
                                            loader.GetString("RestartButton"), loader.GetString("LaterButton"));
    if (answer == ContentDialogResult::Primary && self)
        co_await RestartAppAsync();
}

QCoro::Task<> SettingsPage::RestartAppAsync()
{
    QPointer<SettingsPage> self(this);
    QString failure;
    bool failed = false;
    try {
        const AppRestartFailureReason reason = co_await AppRestart::RequestRestartAsync(QString());
        if (reason != AppRestartFailureReason::RestartPending && self) {
            co_await DialogHost::Current().Show(RestartErrorTitle, loader.GetString("AppRestartFailed"),
                                                loader.GetString("OkButton"));
        }
    } catch (const std::exception& error) {
        failed = true;
        failure = MessageOf(error);
    }
    if (failed && self) {
        co_await DialogHost::Current().Show(RestartErrorTitle,
                                            loader.GetString("AppRestartError") + QStringLiteral("\n") + failure,
                                            loader.GetString("OkButton"));
    }
}

void SettingsPage::SaveBackgroundUpdateCheck()
{
    try {
        Preferences::SetBackgroundUpdateCheckEnabled(_backgroundUpdateEnabled);
    } catch (const Error& error) {
        // Not saved: the switch goes back to what is stored (without writing it), and the user is told why.
        QObject::disconnect(_backgroundToggled);
        LocalSettings::Reload();
        setBackgroundUpdateEnabled(Preferences::IsBackgroundUpdateCheckEnabled());
        AttachBackgroundToggle();
        Run(ShowSaveFailureAsync(error.Message()));
    }
}

void SettingsPage::clearCache()
{
    DataService::GetInstance().ClearCache();
    // Said in place, needing no tap; said again (the notice comes anew) at each clearing.
    Assign(_cacheNotice, QString(), &SettingsPage::cacheNoticeChanged);
    Assign(_cacheNotice, loader.GetString("ClearCacheDone"), &SettingsPage::cacheNoticeChanged);
}

void SettingsPage::LoadAppVersion()
{
    try {
        const PackageVersion version = PackageVersion::Current();
        const QString text = QStringLiteral("%1.%2.%3.%4")
                                 .arg(version.Major)
                                 .arg(version.Minor)
                                 .arg(version.Build)
                                 .arg(version.Revision) +
                             QStringLiteral(" (Public Beta)");
        Assign(_versionText, text, &SettingsPage::versionTextChanged);
    } catch (const Error&) {
        // The text stays as it was.
    }
}

} // namespace Velmora
