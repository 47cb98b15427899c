#pragma once

#include "Shell/Elements.h"
#include "Shell/Page.h"
#include "Shell/ViewResourceLoader.h"
#include "Services/Settings/Preferences.h"

#include <QMetaObject>
#include <QtQml/qqmlregistration.h>

namespace Velmora {

class DataService;

// The repositories, the package-type filter, the interface language, the background check, the catalog caches and
// the application's version.
class SettingsPage : public Velmora::Platform::Page
{
    Q_OBJECT
    QML_NAMED_ELEMENT(SettingsPageModel)
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(Velmora::Platform::ListElement* repositoriesListBox READ repositoriesListBox CONSTANT)
    Q_PROPERTY(Velmora::Platform::TextElement* repositoryUrlTextBox READ repositoryUrlTextBox CONSTANT)
    Q_PROPERTY(Velmora::Platform::Element* addRepositoryButton READ addRepositoryButton CONSTANT)
    Q_PROPERTY(Velmora::Platform::ToggleElement* silverlightCheckBox READ silverlightCheckBox CONSTANT)
    Q_PROPERTY(Velmora::Platform::ToggleElement* winRTCheckBox READ winRTCheckBox CONSTANT)
    Q_PROPERTY(Velmora::Platform::ToggleElement* uwpCheckBox READ uwpCheckBox CONSTANT)
    Q_PROPERTY(Velmora::Platform::SelectorElement* languageComboBox READ languageComboBox CONSTANT)
    Q_PROPERTY(Velmora::Platform::ToggleElement* backgroundUpdateToggle READ backgroundUpdateToggle CONSTANT)
    Q_PROPERTY(Velmora::Platform::TextElement* versionTextBlock READ versionTextBlock CONSTANT)
    Q_PROPERTY(Velmora::Platform::Element* clearCacheButton READ clearCacheButton CONSTANT)
public:
    SettingsPage();

    Platform::ListElement* const RepositoriesListBox;
    Platform::TextElement* const RepositoryUrlTextBox;
    Platform::Element* const AddRepositoryButton;
    Platform::ToggleElement* const SilverlightCheckBox;
    Platform::ToggleElement* const WinRTCheckBox;
    Platform::ToggleElement* const UwpCheckBox;
    Platform::SelectorElement* const LanguageComboBox;
    Platform::ToggleElement* const BackgroundUpdateToggle;
    Platform::TextElement* const VersionTextBlock;
    Platform::Element* const ClearCacheButton;

    void OnNavigatedTo(const Platform::NavigationEventArgs& e) override;
    void LoadRepositories();
    QCoro::Task<> AddRepositoryButton_Click();
    void RepositoriesListBox_ItemClick(const QVariant& clickedItem);
    void LoadAppTypeSettings();
    void AppTypeFilter_Changed();
    void LoadLanguageSetting();
    QCoro::Task<> LanguageComboBox_SelectionChanged();
    QCoro::Task<> RestartAppAsync();
    void BackgroundUpdateToggle_Toggled();
    QCoro::Task<> ClearCacheButton_Click();
    void LoadAppVersion();

    Q_INVOKABLE void addRepositoryButtonClick() { Run(AddRepositoryButton_Click()); }
    Q_INVOKABLE void repositoriesListBoxItemClick(int index)
    {
        RepositoriesListBox_ItemClick(RepositoriesListBox->ItemAt(index));
    }
    Q_INVOKABLE void clearCacheButtonClick() { Run(ClearCacheButton_Click()); }

    Platform::ListElement* repositoriesListBox() const { return RepositoriesListBox; }
    Platform::TextElement* repositoryUrlTextBox() const { return RepositoryUrlTextBox; }
    Platform::Element* addRepositoryButton() const { return AddRepositoryButton; }
    Platform::ToggleElement* silverlightCheckBox() const { return SilverlightCheckBox; }
    Platform::ToggleElement* winRTCheckBox() const { return WinRTCheckBox; }
    Platform::ToggleElement* uwpCheckBox() const { return UwpCheckBox; }
    Platform::SelectorElement* languageComboBox() const { return LanguageComboBox; }
    Platform::ToggleElement* backgroundUpdateToggle() const { return BackgroundUpdateToggle; }
    Platform::TextElement* versionTextBlock() const { return VersionTextBlock; }
    Platform::Element* clearCacheButton() const { return ClearCacheButton; }

private:
    void AttachBackgroundToggle();
    // A change that could not be saved, told where the user made it.
    QCoro::Task<> ShowSaveFailureAsync(QString message);

    Platform::ViewResourceLoader loader;
    DataService* _dataService = nullptr;
    bool _isInitializing = false;
    // The package types as the boxes last showed them: a tick writes only the box that changed.
    Preferences::AppTypeSettings _shownAppTypes{};
    bool _isAdding = false; // an addition waits for the repository's answer
    QMetaObject::Connection _backgroundToggled;
};

} // namespace Velmora
