#pragma once

#include "Models/TrackedApp.h"
#include "Models/UpdateableApp.h"
#include "Services/Packages/PackageInstaller.h"
#include "Shell/Elements.h"
#include "Shell/Page.h"
#include "Shell/ViewResourceLoader.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace Velmora {

// The installed applications page: what Velmora handed to the installer, the updates found for it, a check for
// updates, installing one update, opening an application's details and forgetting an application.
class InstalledAppPage : public Velmora::Platform::Page
{
    Q_OBJECT
    QML_NAMED_ELEMENT(InstalledAppPageModel)
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(Velmora::Platform::ListElement* updatesListView READ updatesListView CONSTANT)
    Q_PROPERTY(Velmora::Platform::Element* checkUpdatesButton READ checkUpdatesButton CONSTANT)
    Q_PROPERTY(Velmora::Platform::ListElement* installedListView READ installedListView CONSTANT)
    Q_PROPERTY(Velmora::Platform::TextElement* noAppsTextBlock READ noAppsTextBlock CONSTANT)
    Q_PROPERTY(Velmora::Platform::TextElement* updatesStatusText READ updatesStatusText CONSTANT)
    Q_PROPERTY(Velmora::Platform::RingElement* progressRing READ progressRing CONSTANT)
    Q_PROPERTY(QStringList updatingKeys READ UpdatingKeys NOTIFY UpdatingKeysChanged)
public:
    InstalledAppPage();

    // The items of the two lists.
    QList<TrackedApp> InstalledApps;
    QList<UpdateableApp> AvailableUpdates;

    // Named elements
    Platform::ListElement* const UpdatesListView;
    Platform::Element* const CheckUpdatesButton;
    Platform::ListElement* const InstalledListView;
    Platform::TextElement* const NoAppsTextBlock;
    // What the updates section says when it lists nothing: not checked yet, or every application up to date.
    Platform::TextElement* const UpdatesStatusText;
    Platform::RingElement* const ProgressRing;

    void OnNavigatedTo(const Platform::NavigationEventArgs& e) override;
    QCoro::Task<> OnNavigatedToAsync();
    QCoro::Task<> RefreshInstalledListAsync();
    QCoro::Task<> CheckUpdatesButton_Click();
    // The handlers of the items' buttons take the item's record (a TrackedApp or an UpdateableApp in a QVariant).
    QCoro::Task<> ForgetApp_Click(QVariant dataContext);
    void ViewAppDetails_Click(const QVariant& dataContext);
    QCoro::Task<> SingleUpdate_Click(QVariant dataContext);
    // The Cancel button beside a running update's progress bar: stops its download, with no dialog.
    void CancelUpdate_Click(const QVariant& dataContext);
    // The download of an update being installed, by UpdateKey; none when it is not running.
    PackageDownload* DownloadFor(const QString& key) const;
    void AppsListView_ItemClick(const QVariant&) {}
    // The background of a list's row: a faint white on every second row, starting with the second.
    static QColor ContainerBackground(int itemIndex);

    // The updates being installed, by UpdateKey: their buttons are disabled meanwhile.
    const QStringList& UpdatingKeys() const noexcept { return _updatingKeys; }
    static QString UpdateKey(const UpdateableApp& update);

    // The view's entry points
    Q_INVOKABLE void checkUpdatesButtonClick() { Run(CheckUpdatesButton_Click()); }
    Q_INVOKABLE void forgetAppClick(int row) { Run(ForgetApp_Click(InstalledListView->ItemAt(row))); }
    Q_INVOKABLE void viewAppDetailsClick(int row) { ViewAppDetails_Click(InstalledListView->ItemAt(row)); }
    Q_INVOKABLE void singleUpdateClick(int row) { Run(SingleUpdate_Click(UpdatesListView->ItemAt(row))); }
    Q_INVOKABLE void cancelUpdateClick(int row) { CancelUpdate_Click(UpdatesListView->ItemAt(row)); }
    Q_INVOKABLE QString updateKeyAt(int row) const;
    // The running download of the row's update (the row binds its progress bar and Cancel button to it).
    Q_INVOKABLE Velmora::PackageDownload* downloadAt(int row) const { return DownloadFor(updateKeyAt(row)); }
    Q_INVOKABLE QColor containerBackground(int row) const { return ContainerBackground(row); }

    Platform::ListElement* updatesListView() const { return UpdatesListView; }
    Platform::Element* checkUpdatesButton() const { return CheckUpdatesButton; }
    Platform::ListElement* installedListView() const { return InstalledListView; }
    Platform::TextElement* noAppsTextBlock() const { return NoAppsTextBlock; }
    Platform::TextElement* updatesStatusText() const { return UpdatesStatusText; }
    Platform::RingElement* progressRing() const { return ProgressRing; }

Q_SIGNALS:
    void UpdatingKeysChanged();

private:
    void ShowAvailableUpdates();
    // The ring spins while any of the page's operations runs (they may overlap).
    void BeginWork();
    void EndWork();

    Platform::ViewResourceLoader loader;
    QStringList _updatingKeys;
    QHash<QString, DownloadJob> _downloads;
    int _working = 0;
};

} // namespace Velmora
