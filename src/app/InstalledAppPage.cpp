#include "InstalledAppPage.h"

#include "PageTypes.h"
#include "Platform/CompositeFormat.h"
#include "Shell/DialogHost.h"
#include "Shell/Frame.h"
#include "Services/Catalog/DataService.h"
#include "Services/Feeds/FeedFormat.h"
#include "Services/Packages/PackageInstaller.h"
#include "Services/Settings/Preferences.h"
#include "Services/Updates/LocalAppsManager.h"
#include "Services/Updates/UpdateChecker.h"

#include <QLocale>
#include <QPointer>

namespace Velmora {

using namespace Platform;
using namespace Shell;

InstalledAppPage::InstalledAppPage()
    : Page(PageTypes::InstalledAppPage), _updates(new UpdateListModel(this)),
      _installedApps(new InstalledAppListModel(this)), _updatesStatusText(loader.GetString("UpdatesNotCheckedText"))
{
}

void InstalledAppPage::OnNavigatedTo(const NavigationEventArgs& e)
{
    Page::OnNavigatedTo(e);
    Run(OnNavigatedToAsync());
}

QCoro::Task<> InstalledAppPage::OnNavigatedToAsync()
{
    SetUpdatesListVisible(false);
    const std::shared_ptr<const UpdateChecker::UpdateList> cached = UpdateChecker::CachedUpdates();
    if (cached && !cached->isEmpty()) {
        AvailableUpdates.append(*cached);
        ShowAvailableUpdates();
        SetUpdatesListVisible(true);
    }
    // A check that found nothing (here or in the background) says so; before any check of this run the section says
    // when the last one ended, or that there was none.
    const bool checked = UpdateChecker::HasCachedResult();
    const QDateTime last = Preferences::LastUpdateCheckTime();
    const QString status =
        checked            ? loader.GetString("AllAppsUpd")
        : last.isValid()   ? Text::FormatComposite(loader.GetString("UpdatesLastCheckedFormat"),
                                                   {QLocale().toString(last.toLocalTime(), QLocale::ShortFormat)})
                           : loader.GetString("UpdatesNotCheckedText");
    SetUpdatesStatus(status, !cached || cached->isEmpty());
    co_await RefreshInstalledListAsync();
}

void InstalledAppPage::BeginWork()
{
    if (++_working == 1)
        Q_EMIT progressRingActiveChanged();
}

void InstalledAppPage::EndWork()
{
    if (--_working == 0)
        Q_EMIT progressRingActiveChanged();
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
    _installedApps->SetApps(InstalledApps);
    Assign(_noAppsTextVisible, InstalledApps.isEmpty(), &InstalledAppPage::noAppsTextVisibleChanged);
    EndWork();
}

void InstalledAppPage::ShowAvailableUpdates()
{
    _updates->SetUpdates(AvailableUpdates);
}

QCoro::Task<> InstalledAppPage::CheckForUpdatesAsync()
{
    QPointer<InstalledAppPage> self(this);
    BeginWork();
    SetCheckUpdatesButtonEnabled(false);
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
        self->SetUpdatesListVisible(true);
    };
    UpdateChecker::UpdateList updates =
        co_await UpdateChecker::CheckForUpdatesAsync(tracked, std::move(showArrived));
    UpdateChecker::SetCachedUpdates(updates);
    Preferences::SetLastUpdateCheckTime(QDateTime::currentDateTimeUtc());
    if (!self)
        co_return;
    AvailableUpdates = updates;
    ShowAvailableUpdates();
    // Nothing to update is said in place, as a notice that needs no tap.
    SetUpdatesStatus(loader.GetString("AllAppsUpd"), AvailableUpdates.isEmpty(), AvailableUpdates.isEmpty());
    SetUpdatesListVisible(!AvailableUpdates.isEmpty());
    SetCheckUpdatesButtonEnabled(true);
    EndWork();
}

QCoro::Task<> InstalledAppPage::ForgetAppAsync(std::optional<TrackedApp> forgotten)
{
    if (!forgotten)
        co_return;
    QPointer<InstalledAppPage> self(this);
    const TrackedApp app = *forgotten;
    const QString question = Text::FormatComposite(loader.GetString("ForgetConfirmMessage"), {app.Name});
    // The button names what it does, and Cancel is the default.
    const ContentDialogResult answer = co_await DialogHost::Current().Confirm(
        QStringLiteral("【・_・?】"), question, loader.GetString("ForgetButton"), loader.GetString("CancelButton"));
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

void InstalledAppPage::viewAppDetails(int row)
{
    const std::optional<TrackedApp> shown = _installedApps->At(row);
    if (!shown)
        return;
    const TrackedApp& tracked = *shown;
    // The catalog's record when its repository's list is held (never a read here): its summary, pictures and
    // versions are shown at once, as from the other lists.
    for (const AppItemPtr& record : DataService::GetInstance().ShownAppsOf(tracked.RepositoryUrl)) {
        if (record && record->Id == tracked.Id) {
            DataService::GetInstance().SetCurrentApp(record);
            if (Frame* frame = GetFrame())
                frame->Navigate(PageTypes::AppPage);
            return;
        }
    }
    // Else a record of what the installed list knows, the rest from the entry.json the update reads too.
    const QString entry = tracked.AppUrl.isEmpty() ? QString() : Feed::EntryUrlInFolder(tracked.AppUrl);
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

QCoro::Task<> InstalledAppPage::InstallUpdateAsync(std::optional<UpdateableApp> chosen)
{
    if (!chosen)
        co_return;
    const UpdateableApp update = *chosen;
    const QString key = UpdateListModel::Key(update);
    if (update.AppUrl.isEmpty() || _updates->IsUpdating(key))
        co_return;
    QPointer<InstalledAppPage> self(this);
    const DownloadJob job = std::make_shared<PackageDownload>();
    // Its row's button is disabled while it runs.
    _updates->SetDownload(key, job);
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
                    if (UpdateListModel::Key(AvailableUpdates.at(i)) == key) {
                        AvailableUpdates.removeAt(i);
                        break;
                    }
                }
                ShowAvailableUpdates();
                if (AvailableUpdates.isEmpty())
                    SetUpdatesListVisible(false);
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
    _updates->SetDownload(key, nullptr);
    EndWork();
}

void InstalledAppPage::cancelUpdate(int row)
{
    const std::optional<UpdateableApp> update = _updates->At(row);
    if (!update)
        return;
    if (PackageDownload* job = _updates->DownloadFor(UpdateListModel::Key(*update)))
        job->cancel();
}

QColor InstalledAppPage::ContainerBackground(int itemIndex)
{
    return itemIndex % 2 == 1 ? QColor(255, 255, 255, 20) : QColor(Qt::transparent);
}

} // namespace Velmora
