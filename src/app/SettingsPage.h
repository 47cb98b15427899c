#pragma once

#include "Services/Catalog/RepositoryCollection.h"
#include "Shell/Page.h"
#include "Shell/ViewResourceLoader.h"
#include "Services/Settings/Preferences.h"

#include <QMetaObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace Velmora {

class DataService;

// The repositories, the package-type filter, the interface language, the background check, the catalog caches and
// the application's version.
class SettingsPage : public Velmora::Shell::Page
{
    Q_OBJECT
    QML_NAMED_ELEMENT(SettingsPageModel)
    QML_UNCREATABLE("made by the application")
    // The live registry: additions and removals show at once. None before the page is shown.
    Q_PROPERTY(Velmora::RepositoryCollection* repositories READ repositories NOTIFY repositoriesChanged)
    // The address box of a repository to add.
    Q_PROPERTY(QString repositoryUrl READ repositoryUrl WRITE setRepositoryUrl NOTIFY repositoryUrlChanged)
    Q_PROPERTY(bool addRepositoryButtonEnabled READ addRepositoryButtonEnabled NOTIFY addRepositoryButtonEnabledChanged)
    // The package-type boxes: each change writes that box's setting.
    Q_PROPERTY(bool silverlightChecked READ silverlightChecked WRITE setSilverlightChecked NOTIFY silverlightCheckedChanged)
    Q_PROPERTY(bool winRTChecked READ winRTChecked WRITE setWinRTChecked NOTIFY winRTCheckedChanged)
    Q_PROPERTY(bool uwpChecked READ uwpChecked WRITE setUwpChecked NOTIFY uwpCheckedChanged)
    // The language selector: its entries, and the chosen one (a change offers a restart).
    Q_PROPERTY(QStringList languageNames READ languageNames CONSTANT)
    Q_PROPERTY(int languageIndex READ languageIndex WRITE setLanguageIndex NOTIFY languageIndexChanged)
    Q_PROPERTY(bool backgroundUpdateEnabled READ backgroundUpdateEnabled WRITE setBackgroundUpdateEnabled
                   NOTIFY backgroundUpdateEnabledChanged)
    Q_PROPERTY(QString versionText READ versionText NOTIFY versionTextChanged)
    // What the last cache clearing did, said in place (no dialog); empty until the cache is cleared.
    Q_PROPERTY(QString cacheNotice READ cacheNotice NOTIFY cacheNoticeChanged)
public:
    SettingsPage();

    RepositoryCollection* repositories() const noexcept { return _repositories; }
    const QString& repositoryUrl() const noexcept { return _repositoryUrl; }
    void setRepositoryUrl(const QString& url) { Assign(_repositoryUrl, url, &SettingsPage::repositoryUrlChanged); }
    bool addRepositoryButtonEnabled() const noexcept { return _addRepositoryButtonEnabled; }
    bool silverlightChecked() const noexcept { return _silverlightChecked; }
    void setSilverlightChecked(bool checked)
    {
        Assign(_silverlightChecked, checked, &SettingsPage::silverlightCheckedChanged);
    }
    bool winRTChecked() const noexcept { return _winRTChecked; }
    void setWinRTChecked(bool checked) { Assign(_winRTChecked, checked, &SettingsPage::winRTCheckedChanged); }
    bool uwpChecked() const noexcept { return _uwpChecked; }
    void setUwpChecked(bool checked) { Assign(_uwpChecked, checked, &SettingsPage::uwpCheckedChanged); }
    QStringList languageNames() const;
    int languageIndex() const noexcept { return _languageIndex; }
    void setLanguageIndex(int index);
    // The language tag of the chosen entry; empty when none is chosen.
    QString SelectedLanguage() const;
    bool backgroundUpdateEnabled() const noexcept { return _backgroundUpdateEnabled; }
    void setBackgroundUpdateEnabled(bool enabled)
    {
        Assign(_backgroundUpdateEnabled, enabled, &SettingsPage::backgroundUpdateEnabledChanged);
    }
    const QString& versionText() const noexcept { return _versionText; }
    const QString& cacheNotice() const noexcept { return _cacheNotice; }

    void OnNavigatedTo(const Shell::NavigationEventArgs& e) override;
    void LoadRepositories();
    void LoadAppTypeSettings();
    void LoadLanguageSetting();
    QCoro::Task<> RestartAppAsync();
    void LoadAppVersion();

    // Registers the repository at the address in the box (Enter in the box does the same).
    Q_INVOKABLE void addRepository() { Run(AddRepositoryAsync()); }
    // A row of the repository list: that repository's properties.
    Q_INVOKABLE void openRepository(int row);
    Q_INVOKABLE void clearCache();

Q_SIGNALS:
    void repositoriesChanged();
    void repositoryUrlChanged();
    void addRepositoryButtonEnabledChanged();
    void silverlightCheckedChanged();
    void winRTCheckedChanged();
    void uwpCheckedChanged();
    void languageIndexChanged();
    void backgroundUpdateEnabledChanged();
    void versionTextChanged();
    void cacheNoticeChanged();

private:
    QCoro::Task<> AddRepositoryAsync();
    void ApplyAppTypeFilter();
    QCoro::Task<> ApplyLanguageAsync();
    void SaveBackgroundUpdateCheck();
    void AttachBackgroundToggle();
    void SetAddRepositoryButtonEnabled(bool enabled)
    {
        Assign(_addRepositoryButtonEnabled, enabled, &SettingsPage::addRepositoryButtonEnabledChanged);
    }
    // A change that could not be saved, told where the user made it.
    QCoro::Task<> ShowSaveFailureAsync(QString message);

    struct Language
    {
        QString Name;
        QString Tag;
    };

    Shell::ViewResourceLoader loader;
    DataService* _dataService = nullptr;
    bool _isInitializing = false;
    // The package types as the boxes last showed them: a tick writes only the box that changed.
    Preferences::AppTypeSettings _shownAppTypes{};
    bool _isAdding = false; // an addition waits for the repository's answer
    QMetaObject::Connection _backgroundToggled;

    RepositoryCollection* _repositories = nullptr;
    QString _repositoryUrl;
    bool _addRepositoryButtonEnabled = true;
    bool _silverlightChecked = false;
    bool _winRTChecked = false;
    bool _uwpChecked = false;
    const QList<Language> _languages;
    int _languageIndex = -1;
    bool _backgroundUpdateEnabled = false;
    QString _versionText;
    QString _cacheNotice;
};

} // namespace Velmora
