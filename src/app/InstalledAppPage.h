#pragma once

#include "Lists/InstalledAppListModel.h"
#include "Lists/UpdateListModel.h"
#include "Models/TrackedApp.h"
#include "Models/UpdateableApp.h"
#include "Services/Packages/PackageInstaller.h"
#include "Shell/Page.h"
#include "Shell/ViewResourceLoader.h"

#include <QColor>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace Velmora {

// The installed applications page: what Velmora handed to the installer, the updates found for it, a check for
// updates, installing one update, opening an application's details and forgetting an application.
class InstalledAppPage : public Velmora::Shell::Page
{
    Q_OBJECT
    QML_NAMED_ELEMENT(InstalledAppPageModel)
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(Velmora::UpdateListModel* updates READ updates CONSTANT)
    Q_PROPERTY(bool updatesListVisible READ updatesListVisible NOTIFY updatesListVisibleChanged)
    Q_PROPERTY(bool checkUpdatesButtonEnabled READ checkUpdatesButtonEnabled NOTIFY checkUpdatesButtonEnabledChanged)
    Q_PROPERTY(Velmora::InstalledAppListModel* installedApps READ installedApps CONSTANT)
    Q_PROPERTY(bool noAppsTextVisible READ noAppsTextVisible NOTIFY noAppsTextVisibleChanged)
    // What the updates section says when it lists nothing: not checked yet, or every application up to date.
    Q_PROPERTY(QString updatesStatusText READ updatesStatusText NOTIFY updatesStatusTextChanged)
    Q_PROPERTY(bool updatesStatusTextVisible READ updatesStatusTextVisible NOTIFY updatesStatusTextVisibleChanged)
    // The status is the outcome of a check the person just made here ("all up to date"): shown as a notice that
    // assistive technology announces, in place of a dialog.
    Q_PROPERTY(bool updatesStatusIsNotice READ updatesStatusIsNotice NOTIFY updatesStatusIsNoticeChanged)
    // The ring spins while any of the page's operations runs (they may overlap).
    Q_PROPERTY(bool progressRingActive READ progressRingActive NOTIFY progressRingActiveChanged)
public:
    InstalledAppPage();

    // The items of the two lists.
    QList<TrackedApp> InstalledApps;
    QList<UpdateableApp> AvailableUpdates;

    UpdateListModel* updates() const noexcept { return _updates; }
    bool updatesListVisible() const noexcept { return _updatesListVisible; }
    bool checkUpdatesButtonEnabled() const noexcept { return _checkUpdatesButtonEnabled; }
    InstalledAppListModel* installedApps() const noexcept { return _installedApps; }
    bool noAppsTextVisible() const noexcept { return _noAppsTextVisible; }
    const QString& updatesStatusText() const noexcept { return _updatesStatusText; }
    bool updatesStatusTextVisible() const noexcept { return _updatesStatusTextVisible; }
    bool updatesStatusIsNotice() const noexcept { return _updatesStatusIsNotice; }
    bool progressRingActive() const noexcept { return _working > 0; }

    void OnNavigatedTo(const Shell::NavigationEventArgs& e) override;
    QCoro::Task<> OnNavigatedToAsync();
    QCoro::Task<> RefreshInstalledListAsync();
    // The background of a list's row: a faint white on every second row, starting with the second.
    static QColor ContainerBackground(int itemIndex);

    // The user's actions, each on a row of its list.
    Q_INVOKABLE void checkForUpdates() { Run(CheckForUpdatesAsync()); }
    // Asks first, then removes the application from the installed list.
    Q_INVOKABLE void forgetApp(int row) { Run(ForgetAppAsync(_installedApps->At(row))); }
    Q_INVOKABLE void viewAppDetails(int row);
    Q_INVOKABLE void installUpdate(int row) { Run(InstallUpdateAsync(_updates->At(row))); }
    // Stops a running update's download, with no dialog.
    Q_INVOKABLE void cancelUpdate(int row);
    Q_INVOKABLE QColor containerBackground(int row) const { return ContainerBackground(row); }

Q_SIGNALS:
    void updatesListVisibleChanged();
    void checkUpdatesButtonEnabledChanged();
    void noAppsTextVisibleChanged();
    void updatesStatusTextChanged();
    void updatesStatusTextVisibleChanged();
    void updatesStatusIsNoticeChanged();
    void progressRingActiveChanged();

private:
    QCoro::Task<> CheckForUpdatesAsync();
    QCoro::Task<> ForgetAppAsync(std::optional<TrackedApp> app);
    QCoro::Task<> InstallUpdateAsync(std::optional<UpdateableApp> update);
    void ShowAvailableUpdates();
    void BeginWork();
    void EndWork();
    void SetUpdatesListVisible(bool visible)
    {
        Assign(_updatesListVisible, visible, &InstalledAppPage::updatesListVisibleChanged);
    }
    void SetCheckUpdatesButtonEnabled(bool enabled)
    {
        Assign(_checkUpdatesButtonEnabled, enabled, &InstalledAppPage::checkUpdatesButtonEnabledChanged);
    }
    void SetUpdatesStatus(const QString& text, bool visible, bool notice = false)
    {
        Assign(_updatesStatusIsNotice, notice, &InstalledAppPage::updatesStatusIsNoticeChanged);
        Assign(_updatesStatusText, text, &InstalledAppPage::updatesStatusTextChanged);
        Assign(_updatesStatusTextVisible, visible, &InstalledAppPage::updatesStatusTextVisibleChanged);
    }

    Shell::ViewResourceLoader loader;
    UpdateListModel* const _updates;
    InstalledAppListModel* const _installedApps;
    bool _updatesListVisible = true;
    bool _checkUpdatesButtonEnabled = true;
    bool _noAppsTextVisible = false;
    QString _updatesStatusText;
    bool _updatesStatusTextVisible = true;
    bool _updatesStatusIsNotice = false;
    int _working = 0;
};

} // namespace Velmora
