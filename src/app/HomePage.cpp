#include "HomePage.h"

#include "PageTypes.h"
#include "Platform/CompositeFormat.h"
#include "Platform/ShownText.h"
#include "Platform/Error.h"
#include "Shell/Frame.h"
#include "Services/Catalog/DataService.h"
#include "Services/Feeds/SignedDocuments.h"

#include <QDateTime>
#include <QLocale>
#include <QLoggingCategory>
#include <QPointer>
#include <QRandomGenerator>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace Velmora {

using namespace Platform;

namespace {
Q_LOGGING_CATEGORY(Timing, "velmora.timing", QtWarningMsg)
}


HomePage::HomePage() : Page(PageTypes::HomePage)
{
    connect(&DataService::GetInstance().Changes(), &CatalogChanges::RepositoryChanged, this,
            &HomePage::OnRepositoryChanged);
    _ageTimer.setInterval(30000);
    connect(&_ageTimer, &QTimer::timeout, this, &HomePage::UpdateStatusText);
    _ageTimer.start();
}

void HomePage::OnRepositoryChanged(const QString& baseUrl)
{
    if (_loading && !_featuredApp)
        return; // the load under way shows what arrives
    try {
        FeatureAgain(baseUrl);
    } catch (const std::exception&) {
        SetRepoStatusText(loader.GetString("RepoConnectionError"));
        return;
    }
    UpdateStatusText();
}

void HomePage::FeatureAgain(const QString& baseUrl)
{
    const QList<AppItemPtr> apps = DataService::GetInstance().ShownAppsOf(baseUrl);
    if (_featuredApp && _featuredApp->BaseUrl == baseUrl) {
        const auto same = std::find_if(apps.cbegin(), apps.cend(), [this](const AppItemPtr& app) {
            return app->Id == _featuredApp->Id;
        });
        if (same != apps.cend())
            Feature(*same);
        else if (!apps.isEmpty())
            Feature(apps.at(qsizetype(QRandomGenerator::global()->bounded(quint64(apps.size())))));
    } else if (!_featuredApp && !apps.isEmpty()) {
        Feature(apps.at(qsizetype(QRandomGenerator::global()->bounded(quint64(apps.size())))));
    }
}

void HomePage::UpdateStatusText()
{
    if (_loading)
        return;
    _refusals += Feed::SignedDocuments::TakeRefusals();
    QString status = RepositoriesStatusText(DataService::GetInstance());
    // A signed repository's document that did not verify was left out: the status says which and why.
    for (const QString& refusal : std::as_const(_refusals))
        status += QLatin1Char('\n') + refusal;
    SetRepoStatusText(status);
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
        _refusals.clear();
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
        SetLoading(false);
        UpdateStatusText();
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
    qsizetype updating = 0;
    QDateTime oldest; // the read of the records shown longest ago
    QStringList problems;
    const QList<RepositoryPtr> repositories = dataService.Repositories().Items();
    for (const RepositoryPtr& repository : repositories) {
        const DataService::ReadStatus status = dataService.RepositoryStatus(repository->Url);
        const QString name = ShownText::Name(repository->Name.isEmpty() ? repository->Url : repository->Name);
        switch (status.Result) {
        case Outcome::Read:
            ++connected;
            if (status.ReadAt.isValid() && (!oldest.isValid() || status.ReadAt < oldest))
                oldest = status.ReadAt;
            break;
        case Outcome::NotRead: break;
        case Outcome::Refused: break; // named with the refusals
        case Outcome::NotACatalog:
            problems << Text::FormatComposite(loader.GetString("RepoNotACatalogFormat"), {name, status.Message});
            break;
        case Outcome::Unreachable:
            problems << Text::FormatComposite(loader.GetString("RepoUnreachableFormat"), {name});
            break;
        case Outcome::Saved:
            // Shown from its saved catalog while it is read again, or because it could not be reached.
            if (status.Updating) {
                ++updating;
            } else {
                const QDateTime saved = status.SavedAt.toLocalTime();
                const QString time = saved.time().toString(u"HH:mm");
                const QString at = saved.date() == QDate::currentDate()
                                       ? time
                                       : QLocale().toString(saved.date(), QLocale::ShortFormat) + u' ' + time;
                problems << Text::FormatComposite(loader.GetString("RepoOfflineSavedAtFormat"), {name, at});
            }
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
    // How old what is shown is: being read again, or read online so long ago.
    if (updating > 0)
        lines << loader.GetString("StatusUpdating");
    else if (oldest.isValid())
        lines << Text::FormatComposite(loader.GetString("StatusUpdatedFormat"),
                                       {SavedAgeText(oldest, QDateTime::currentDateTimeUtc())});
    lines += problems;
    return lines.join(QLatin1Char('\n'));
}

void HomePage::ShowHomeData(const QList<AppItemPtr>& allApps)
{
    SetLoading(false);
    if (!allApps.isEmpty())
        Feature(allApps.at(qsizetype(QRandomGenerator::global()->bounded(quint64(allApps.size())))));
    UpdateStatusText();
}

void HomePage::Feature(const AppItemPtr& featured)
{
    _featuredApp = featured;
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
    } else {
        Assign(_featuredAppIcon, QString(), &HomePage::featuredAppIconChanged); // not the previous one's
    }
    if (!_featuredBannerVisible)
        qCInfo(Timing, "featured shown: %s", qUtf8Printable(_featuredAppName));
    SetFeaturedBannerVisible(true);
}

void HomePage::featuredPictureLoaded(bool shown) const
{
    qCInfo(Timing, "featured picture %s: %s", shown ? "shown" : "failed", qUtf8Printable(_featuredAppName));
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
