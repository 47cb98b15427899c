#include "HomePage.h"

#include "PageTypes.h"
#include "Platform/CompositeFormat.h"
#include "Platform/ShownText.h"
#include "Platform/Error.h"
#include "Shell/Frame.h"
#include "Services/Catalog/DataService.h"
#include "Services/Feeds/SignedDocuments.h"

#include <QDateTime>
#include <QPointer>
#include <QRandomGenerator>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace Velmora {

using namespace Platform;


HomePage::HomePage() : Page(PageTypes::HomePage)
{
}

void HomePage::OnNavigatedTo(const NavigationEventArgs& e)
{
    Page::OnNavigatedTo(e);
    Run(LoadHomeDataAsync());
}

QCoro::Task<> HomePage::LoadHomeDataAsync()
{
    QPointer<HomePage> self(this);
    SetLoading(true);
    SetFeaturedBannerVisible(false);
    try {
        DataService& dataService = DataService::GetInstance();
        co_await dataService.InitializeAsync();
        if (!self)
            co_return;
        _featuredApp.reset();
        // The page is drawn as soon as the first repositories have answered with applications; the slower ones
        // do not hold it.
        bool shown = false;
        // Named, not a temporary: see DataService::PartialApps.
        DataService::PartialApps partial = [self, &shown](const QList<AppItemPtr>& arrived) {
            if (!self || shown || arrived.isEmpty())
                return;
            shown = true;
            try {
                self->ShowHomeData(arrived);
            } catch (const std::exception&) {
                self->SetRepoStatusText(self->loader.GetString("RepoConnectionError"));
            }
        };
        const QList<AppItemPtr> allApps = co_await dataService.SearchAppsAsync(QString(), std::move(partial));
        if (!self)
            co_return;
        if (!shown)
            ShowHomeData(allApps);
        QString status = RepositoriesStatusText(dataService);
        // A signed repository's document that did not verify was left out: the status says which and why.
        for (const QString& refusal : Feed::SignedDocuments::TakeRefusals())
            status += QLatin1Char('\n') + refusal;
        SetRepoStatusText(status);
    } catch (const std::exception&) {
        if (self)
            SetRepoStatusText(loader.GetString("RepoConnectionError"));
    }
    if (self)
        SetLoading(false);
}

QString HomePage::SavedAgeText(const QDateTime& savedAt, const QDateTime& now) const
{
    const qint64 seconds = std::max<qint64>(0, savedAt.secsTo(now));
    if (seconds < 60)
        return loader.GetString("AgeJustNow");
    const auto [count, key] = seconds < 3600    ? std::pair{seconds / 60, "AgeMinutesFormat"}
                              : seconds < 86400 ? std::pair{seconds / 3600, "AgeHoursFormat"}
                                                : std::pair{seconds / 86400, "AgeDaysFormat"};
    return Text::FormatComposite(loader.GetString(key), {QString::number(count)});
}

QString HomePage::RepositoriesStatusText(DataService& dataService) const
{
    // Only the repositories that answered count as connected; each one that did not is named on a line of its own.
    using Outcome = DataService::ReadStatus::Outcome;
    qsizetype connected = 0;
    QStringList problems;
    const QList<RepositoryPtr> repositories = dataService.Repositories().Items();
    for (const RepositoryPtr& repository : repositories) {
        const DataService::ReadStatus status = dataService.RepositoryStatus(repository->Url);
        const QString name = ShownText::Name(repository->Name.isEmpty() ? repository->Url : repository->Name);
        switch (status.Result) {
        case Outcome::Read: ++connected; break;
        case Outcome::NotRead: break;
        case Outcome::Refused: break; // named with the refusals
        case Outcome::NotACatalog:
            problems << Text::FormatComposite(loader.GetString("RepoNotACatalogFormat"), {name, status.Message});
            break;
        case Outcome::Unreachable:
            problems << Text::FormatComposite(loader.GetString("RepoUnreachableFormat"), {name});
            break;
        case Outcome::Saved:
            problems << Text::FormatComposite(loader.GetString("RepoSavedCopyFormat"),
                                              {name, SavedAgeText(status.SavedAt, QDateTime::currentDateTimeUtc())});
            break;
        case Outcome::TooLarge:
            problems << (status.DeclaredLength >= 0
                             ? Text::FormatComposite(loader.GetString("RepoTooLargeFormat"),
                                                     {name, DataService::ReadStatus::SizeText(status.DeclaredLength), DataService::ReadStatus::SizeText(status.Limit)})
                             : Text::FormatComposite(loader.GetString("RepoTooLargeUndeclaredFormat"),
                                                     {name, DataService::ReadStatus::SizeText(status.Limit)}));
            break;
        }
    }
    QStringList lines{loader.GetString("RepoStatusFormat").replace(QLatin1String("{0}"), QString::number(connected))};
    lines += problems;
    return lines.join(QLatin1Char('\n'));
}

void HomePage::ShowHomeData(const QList<AppItemPtr>& allApps)
{
    SetLoading(false);
    if (!allApps.isEmpty()) {
        const auto index = qsizetype(QRandomGenerator::global()->bounded(quint64(allApps.size())));
        _featuredApp = allApps.at(index);
        const AppItem& app = *_featuredApp;
        Assign(_featuredAppName, ShownText::Name(app.Name), &HomePage::featuredAppNameChanged);
        Assign(_featuredAppSummary, ShownText::Summary(app.Summary.isEmpty() ? app.Description : app.Summary),
               &HomePage::featuredAppSummaryChanged);
        if (!app.Icon.isEmpty()) {
            // The icon must be an absolute address; a relative or malformed one fails the load.
            const QUrl icon(app.Icon, QUrl::StrictMode);
            if (!icon.isValid() || icon.isRelative())
                throw Error(QStringLiteral("Invalid icon address: %1").arg(app.Icon));
            Assign(_featuredAppIcon, icon.toString(), &HomePage::featuredAppIconChanged);
        }
        SetFeaturedBannerVisible(true);
    }
    SetRepoStatusText(RepositoriesStatusText(DataService::GetInstance()));
}

void HomePage::featuredBannerTapped()
{
    if (!_featuredApp)
        return;
    DataService::GetInstance().SetCurrentApp(_featuredApp);
    if (Frame* frame = GetFrame())
        frame->Navigate(PageTypes::AppPage);
}

} // namespace Velmora
