#include "InstalledAppPage.h"

#include "PageTypes.h"
#include "Platform/CompositeFormat.h"
#include "Shell/DialogHost.h"
#include "Shell/Frame.h"
#include "Services/Catalog/DataService.h"
#include "Services/Packages/PackageInstaller.h"
#include "Services/Updates/LocalAppsManager.h"
#include "Services/Updates/UpdateChecker.h"

#include <QPointer>
#include <QQmlEngine>

namespace Velmora {

using namespace Platform;

InstalledAppPage::InstalledAppPage()
    : Page(PageTypes::InstalledAppPage),
      UpdatesListView(new ListElement(QStringLiteral("UpdatesListView"), this)),
      CheckUpdatesButton(new Element(QStringLiteral("CheckUpdatesButton"), this)),
      InstalledListView(new ListElement(QStringLiteral("InstalledListView"), this)),
      NoAppsTextBlock(new TextElement(QStringLiteral("NoAppsTextBlock"), this)),
      UpdatesStatusText(new TextElement(QStringLiteral("UpdatesStatusText"), this)),
      ProgressRing(new RingElement(QStringLiteral("ProgressRing"), this))
{
    NoAppsTextBlock->SetText(loader.GetString("NoAppsText"));
    NoAppsTextBlock->SetIsVisible(false);
    UpdatesListView->SetItems(AvailableUpdates);
    InstalledListView->SetItems(InstalledApps);
    UpdatesStatusText->SetText(loader.GetString("UpdatesNotCheckedText"));
}

void InstalledAppPage::OnNavigatedTo(const NavigationEventArgs& e)
{
    Page::OnNavigatedTo(e);
    Run(OnNavigatedToAsync());
}

QCoro::Task<> InstalledAppPage::OnNavigatedToAsync()
{
    UpdatesListView->SetIsVisible(false);
    const std::shared_ptr<const UpdateChecker::UpdateList> cached = UpdateChecker::CachedUpdates();
    if (cached && !cached->isEmpty()) {
        AvailableUpdates.append(*cached);
        UpdatesListView->SetItems(AvailableUpdates);
        UpdatesListView->SetIsVisible(true);
    }
    // A check that found nothing (here or in the background) says so; before any check the section says that.
    const bool checked = UpdateChecker::HasCachedResult();
    UpdatesStatusText->SetText(loader.GetString(checked ? "AllAppsUpd" : "UpdatesNotCheckedText"));
    UpdatesStatusText->SetIsVisible(!cached || cached->isEmpty());
    co_await RefreshInstalledListAsync();
}

void InstalledAppPage::BeginWork()
{
    if (++_working == 1)
        ProgressRing->SetIsActive(true);
}

void InstalledAppPage::EndWork()
{
    if (--_working == 0)
        ProgressRing->SetIsActive(false);
}

QCoro::Task<> InstalledAppPage::RefreshInstalledListAsync()
{
    QPointer<InstalledAppPage> self(this);
    BeginWork();
    InstalledApps.clear();
    const QList<TrackedApp> apps = co_await LocalAppsManager::LoadAppsAsync();
    if (!self)
        co_return;
    InstalledApps.append(apps);
    InstalledListView->SetItems(InstalledApps);
    NoAppsTextBlock->SetIsVisible(InstalledApps.isEmpty());
    EndWork();
}

void InstalledAppPage::ShowAvailableUpdates()
{
    UpdatesListView->SetItems(AvailableUpdates);
}

QCoro::Task<> InstalledAppPage::CheckUpdatesButton_Click()
{
    QPointer<InstalledAppPage> self(this);
    BeginWork();
    CheckUpdatesButton->SetIsEnabled(false);
    AvailableUpdates.clear();
    ShowAvailableUpdates();

    const QList<TrackedApp> tracked = co_await LocalAppsManager::LoadAppsAsync();
    // The updates of each repository are listed as soon as it has answered; a slow one holds back only its own.
    // (Made before the wait: a temporary in the awaited expression is not safe with this compiler.)
    UpdateChecker::ProgressHandler showArrived = [self](const QList<UpdateableApp>& soFar) {
        if (!self || soFar.isEmpty())
            return;
        self->AvailableUpdates = soFar;
        self->ShowAvailableUpdates();
        self->UpdatesListView->SetIsVisible(true);
    };
    UpdateChecker::UpdateList updates =
        co_await UpdateChecker::CheckForUpdatesAsync(tracked, std::move(showArrived));
    UpdateChecker::SetCachedUpdates(updates);
    if (!self)
        co_return;
    AvailableUpdates = updates;
    ShowAvailableUpdates();
    UpdatesStatusText->SetText(loader.GetString("AllAppsUpd"));
    UpdatesStatusText->SetIsVisible(AvailableUpdates.isEmpty());
    if (AvailableUpdates.isEmpty()) {
        UpdatesListView->SetIsVisible(false);
        co_await DialogHost::Current().Show(QStringLiteral("(≧◡≦)"), loader.GetString("AllAppsUpd"),
                                            loader.GetString("OkButton"));
        if (!self)
            co_return;
    } else {
        UpdatesListView->SetIsVisible(true);
    }
    CheckUpdatesButton->SetIsEnabled(true);
    EndWork();
}

QCoro::Task<> InstalledAppPage::ForgetApp_Click(QVariant dataContext)
{
    if (dataContext.metaType() != QMetaType::fromType<TrackedApp>())
        co_return;
    QPointer<InstalledAppPage> self(this);
    const TrackedApp app = dataContext.value<TrackedApp>();
    const QString question = Text::FormatComposite(loader.GetString("ForgetConfirmMessage"), {app.Name});
    const ContentDialogResult answer = co_await DialogHost::Current().Show(
        QStringLiteral("【・_・?】"), question, loader.GetString("OkButton"), loader.GetString("CancelButton"));
    if (!self || answer != ContentDialogResult::Primary)
        co_return;
    BeginWork();
    QString failure;
    try {
        co_await LocalAppsManager::ForgetAppAsync(app.Id);
        if (self)
            co_await RefreshInstalledListAsync();
    } catch (const Error& error) {
        // The list could not be saved (a full disk, a read-only folder): the record stays, and the user is told.
        failure = error.Message();
    } catch (...) {
        // anything else is silent; the list is refreshed only when everything worked
    }
    if (self)
        EndWork();
    if (self && !failure.isEmpty())
        co_await DialogHost::Current().Show(
            Notice::FromResource(QStringLiteral("(⇀‸↼‶)"), QStringLiteral("ErrorText"), failure));
}

void InstalledAppPage::ViewAppDetails_Click(const QVariant& dataContext)
{
    if (dataContext.metaType() != QMetaType::fromType<TrackedApp>())
        return;
    const TrackedApp tracked = dataContext.value<TrackedApp>();
    QString entry = tracked.AppUrl;
    if (!entry.isEmpty())
        entry += entry.endsWith(QLatin1Char('/')) ? QStringLiteral("entry.json") : QStringLiteral("/entry.json");
    auto app = std::make_shared<AppItem>();
    app->Id = tracked.Id;
    app->Name = tracked.Name;
    app->Icon = tracked.Icon;
    app->AppUrl = tracked.AppUrl;
    app->EntryJsonUrl = entry;
    DataService::GetInstance().SetCurrentApp(app);
    if (Frame* frame = GetFrame())
        frame->Navigate(PageTypes::AppPage);
}

QString InstalledAppPage::UpdateKey(const UpdateableApp& update)
{
    return update.RepositoryUrl + QLatin1Char('\n') + update.Id + QLatin1Char('\n') + update.NewVersion;
}

QString InstalledAppPage::updateKeyAt(int row) const
{
    const QVariant item = UpdatesListView->ItemAt(row);
    return item.metaType() == QMetaType::fromType<UpdateableApp>() ? UpdateKey(item.value<UpdateableApp>())
                                                                   : QString();
}

QCoro::Task<> InstalledAppPage::SingleUpdate_Click(QVariant dataContext)
{
    if (dataContext.metaType() != QMetaType::fromType<UpdateableApp>())
        co_return;
    const UpdateableApp update = dataContext.value<UpdateableApp>();
    const QString key = UpdateKey(update);
    if (update.AppUrl.isEmpty() || _updatingKeys.contains(key))
        co_return;
    QPointer<InstalledAppPage> self(this);
    const DownloadJob job = std::make_shared<PackageDownload>();
    QQmlEngine::setObjectOwnership(job.get(), QQmlEngine::CppOwnership);
    _downloads.insert(key, job);
    _updatingKeys.append(key);
    Q_EMIT UpdatingKeysChanged();
    BeginWork();

    std::optional<Notice> notice;
    bool launched = false;
    try {
        const InstallResult result = co_await PackageInstaller::InstallUpdateAsync(update, job);
        launched = result.Result == InstallResult::Outcome::Launched;
        if (self && launched) {
            co_await RefreshInstalledListAsync();
            if (self) {
                for (qsizetype i = 0; i < AvailableUpdates.size(); ++i) {
                    if (UpdateKey(AvailableUpdates.at(i)) == key) {
                        AvailableUpdates.removeAt(i);
                        break;
                    }
                }
                ShowAvailableUpdates();
                if (AvailableUpdates.isEmpty())
                    UpdatesListView->SetIsVisible(false);
            }
        }
    } catch (const DownloadCancelled&) {
        // the person stopped it: no dialog
    } catch (const PackageError& error) {
        notice = error.GetNotice();
    } catch (const Error& error) {
        notice = PackageError::Make(PackageError::Kind::UpdateFailed, error.Message()).GetNotice();
    }
    if (self && notice)
        co_await DialogHost::Current().Show(notice->Title, notice->Text, notice->PrimaryButton,
                                            notice->SecondaryButton);
    if (!self)
        co_return;
    _updatingKeys.removeAll(key);
    _downloads.remove(key);
    Q_EMIT UpdatingKeysChanged();
    EndWork();
}

void InstalledAppPage::CancelUpdate_Click(const QVariant& dataContext)
{
    if (dataContext.metaType() != QMetaType::fromType<UpdateableApp>())
        return;
    if (PackageDownload* job = DownloadFor(UpdateKey(dataContext.value<UpdateableApp>())))
        job->cancel();
}

PackageDownload* InstalledAppPage::DownloadFor(const QString& key) const
{
    const DownloadJob job = _downloads.value(key);
    return job.get();
}

QColor InstalledAppPage::ContainerBackground(int itemIndex)
{
    return itemIndex % 2 == 1 ? QColor(255, 255, 255, 20) : QColor(Qt::transparent);
}

} // namespace Velmora
