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
      RepositoriesListBox(new ListElement(QStringLiteral("RepositoriesListBox"), this)),
      RepositoryUrlTextBox(new TextElement(QStringLiteral("RepositoryUrlTextBox"), this)),
      AddRepositoryButton(new Element(QStringLiteral("AddRepositoryButton"), this)),
      SilverlightCheckBox(new ToggleElement(QStringLiteral("SilverlightCheckBox"), this)),
      WinRTCheckBox(new ToggleElement(QStringLiteral("WinRTCheckBox"), this)),
      UwpCheckBox(new ToggleElement(QStringLiteral("UwpCheckBox"), this)),
      LanguageComboBox(new SelectorElement(QStringLiteral("LanguageComboBox"),
                                           {{ViewResourceLoader().GetString("LanguageRussian"), QStringLiteral("ru-RU")},
                                            {ViewResourceLoader().GetString("LanguageEnglish"), QStringLiteral("en-US")}},
                                           this)),
      BackgroundUpdateToggle(new ToggleElement(QStringLiteral("BackgroundUpdateToggle"), this)),
      VersionTextBlock(new TextElement(QStringLiteral("VersionTextBlock"), this)),
      ClearCacheButton(new Element(QStringLiteral("ClearCacheButton"), this))
{
    for (ToggleElement* box : {SilverlightCheckBox, WinRTCheckBox, UwpCheckBox})
        connect(box, &ToggleElement::Toggled, this, &SettingsPage::AppTypeFilter_Changed);
    connect(LanguageComboBox, &SelectorElement::SelectionChanged, this,
            [this] { Run(LanguageComboBox_SelectionChanged()); });
    AttachBackgroundToggle();
}

void SettingsPage::AttachBackgroundToggle()
{
    _backgroundToggled =
        connect(BackgroundUpdateToggle, &ToggleElement::Toggled, this, &SettingsPage::BackgroundUpdateToggle_Toggled);
}

void SettingsPage::OnNavigatedTo(const NavigationEventArgs& e)
{
    Page::OnNavigatedTo(e);
    _dataService = &DataService::GetInstance();
    // The live registry: additions and removals show at once.
    RepositoriesListBox->SetItemsSource(&_dataService->Repositories());
    // Another program (or another window) may have changed the settings since they were read: show them as they
    // are now.
    LocalSettings::Reload();
    LoadAppTypeSettings();
    LoadAppVersion();
    LoadLanguageSetting();

    // Filling the switch must not write the setting.
    const bool enabled = Preferences::IsBackgroundUpdateCheckEnabled();
    QObject::disconnect(_backgroundToggled);
    BackgroundUpdateToggle->SetIsChecked(enabled);
    AttachBackgroundToggle();
}

void SettingsPage::LoadRepositories()
{
    RepositoriesListBox->SetItemsSource(&DataService::GetInstance().Repositories());
}

QCoro::Task<> SettingsPage::AddRepositoryButton_Click()
{
    // One addition at a time: a second one started while the first waits for the network would pass the duplicate
    // test too and register the same repository twice.
    if (_isAdding)
        co_return;
    QPointer<SettingsPage> self(this);
    _isAdding = true;
    AddRepositoryButton->SetIsEnabled(false);
    std::optional<Notice> failure;
    try {
        co_await RepositoryActions::AddRepositoryAsync(RepositoryUrlTextBox->Text());
        if (!self)
            co_return;
        RepositoryUrlTextBox->SetText(QString());
        LoadRepositories();
    } catch (const NoticeError& error) {
        failure = error.GetNotice();
    } catch (const std::exception&) {
        // not a refusal of the address (out of memory and the like): the button comes back all the same
    }
    if (!self)
        co_return;
    _isAdding = false;
    AddRepositoryButton->SetIsEnabled(true);
    if (failure)
        co_await DialogHost::Current().Show(*failure);
}

void SettingsPage::RepositoriesListBox_ItemClick(const QVariant& clickedItem)
{
    if (clickedItem.metaType() != QMetaType::fromType<RepositoryPtr>() || !clickedItem.value<RepositoryPtr>())
        return;
    if (Frame* frame = GetFrame())
        frame->Navigate(PageTypes::RepoPropsPage, clickedItem);
}

void SettingsPage::LoadAppTypeSettings()
{
    _isInitializing = true;
    const Preferences::AppTypeSettings types = Preferences::LoadAppTypeSettings();
    _shownAppTypes = types;
    SilverlightCheckBox->SetIsChecked(types.Silverlight);
    WinRTCheckBox->SetIsChecked(types.WinRT);
    UwpCheckBox->SetIsChecked(types.UWP);
    _isInitializing = false;
}

void SettingsPage::AppTypeFilter_Changed()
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
        {Preferences::ShowAppTypeSilverlight, _shownAppTypes.Silverlight, SilverlightCheckBox->IsChecked()},
        {Preferences::ShowAppTypeWinRT, _shownAppTypes.WinRT, WinRTCheckBox->IsChecked()},
        {Preferences::ShowAppTypeUWP, _shownAppTypes.UWP, UwpCheckBox->IsChecked()},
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
    LanguageComboBox->SetSelectedValue(tag);
    if (LanguageComboBox->SelectedIndex() < 0)
        LanguageComboBox->SetSelectedIndex(tag == QLatin1String("ru-RU") ? 0 : 1);
    _isInitializing = false;
}

QCoro::Task<> SettingsPage::LanguageComboBox_SelectionChanged()
{
    if (_isInitializing)
        co_return;
    const QVariant selected = LanguageComboBox->SelectedValue();
    if (selected.metaType() != QMetaType::fromType<QString>())
        co_return;
    const QString tag = selected.toString();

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

void SettingsPage::BackgroundUpdateToggle_Toggled()
{
    try {
        Preferences::SetBackgroundUpdateCheckEnabled(BackgroundUpdateToggle->IsChecked());
    } catch (const Error& error) {
        // Not saved: the switch goes back to what is stored (without writing it), and the user is told why.
        QObject::disconnect(_backgroundToggled);
        LocalSettings::Reload();
        BackgroundUpdateToggle->SetIsChecked(Preferences::IsBackgroundUpdateCheckEnabled());
        AttachBackgroundToggle();
        Run(ShowSaveFailureAsync(error.Message()));
    }
}

QCoro::Task<> SettingsPage::ClearCacheButton_Click()
{
    DataService::GetInstance().ClearCache();
    co_await DialogHost::Current().Show(QStringLiteral("(o^▽^o)"), loader.GetString("ClearCacheDone"),
                                        loader.GetString("OkButton"));
}

void SettingsPage::LoadAppVersion()
{
    try {
        const PackageVersion version = PackageVersion::Current();
        VersionTextBlock->SetText(QStringLiteral("%1.%2.%3.%4")
                                      .arg(version.Major)
                                      .arg(version.Minor)
                                      .arg(version.Build)
                                      .arg(version.Revision) +
                                  QStringLiteral(" (Public Beta)"));
    } catch (const Error&) {
        // The text stays as it was.
    }
}

} // namespace Velmora
