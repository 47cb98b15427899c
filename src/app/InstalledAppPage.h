#pragma once

#include "Models/TrackedApp.h"
#include "Models/UpdateableApp.h"
#include "Shell/Elements.h"
#include "Shell/Page.h"
#include "Shell/ViewResourceLoader.h"

#include <QColor>
#include <QList>
#include <QStringList>

namespace Velmora {

// The installed applications page: what Velmora handed to the installer, the updates found for it, a check for
// updates, installing one update, opening an application's details and forgetting an application.
class InstalledAppPage : public Platform::Page
{
    Q_OBJECT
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
    Q_INVOKABLE QString updateKeyAt(int row) const;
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
    int _working = 0;
};

} // namespace Velmora
