#include "HomePage.h"

#include "PageTypes.h"
#include "Platform/CompositeFormat.h"
#include "Platform/ShownText.h"
#include "Platform/Text.h"
#include "Platform/Error.h"
#include "Shell/Frame.h"
#include "Services/Catalog/DataService.h"
#include "Services/Feeds/SignedDocuments.h"
#include "Services/Pictures/RepositoryPictures.h"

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
using namespace Shell;

namespace {
Q_LOGGING_CATEGORY(Timing, "velmora.timing", QtWarningMsg)
}


namespace {

// How many applications of a row are shown in it.
constexpr qsizetype PreviewCount = 4;

// The category key a record is counted under, as the category page lists it: its category when the vocabulary
// has it, else "other".
QString CategoryKeyOf(const AppItem& app)
{
    const QString key = app.Category.toLower();
    return DataService::CategoryOrder().contains(key) ? key : QString::fromLatin1(DataService::OTHER_CATEGORY_KEY);
}

} // namespace

HomePage::HomePage()
    : Page(PageTypes::HomePage), _categoryTiles(new CategoryTileListModel(this)),
      _repositoryRows(new RepositoryRowListModel(this))
{
    connect(&DataService::GetInstance().Changes(), &CatalogChanges::RepositoryChanged, this,
            &HomePage::OnRepositoryChanged);
    _ageTimer.setInterval(30000);
    connect(&_ageTimer, &QTimer::timeout, this, &HomePage::UpdateStatusText);
    _ageTimer.start();
}

void HomePage::OnRepositoryChanged(const QString& baseUrl)
{
    // Its row and its share of the tiles follow every change (its saved catalog shown, a newer one read, a failure)
    // from what is held now: never a read, which would announce a change of its own.
    if (_repositoryRows->RowOf(baseUrl) >= 0)
        ShowRepository(baseUrl, DataService::GetInstance().ShownAppsOf(baseUrl));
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
            Feature(PickFeatured(apps));
    } else if (!_featuredApp && !apps.isEmpty()) {
        Feature(PickFeatured(apps));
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
        ShowRepositoryRows(dataService);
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
        ShowOfflineState(allApps, dataService);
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
                                                     {name, Text::SizeText(status.DeclaredLength), Text::SizeText(status.Limit)})
                             : Text::FormatComposite(loader.GetString("RepoTooLargeUndeclaredFormat"),
                                                     {name, Text::SizeText(status.Limit)}));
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
    // A few problems are named here; the rest are on their repositories' rows, so that a long list of failing
    // repositories does not fill the page twice.
    constexpr qsizetype NamedProblems = 3;
    if (problems.size() > NamedProblems + 1) {
        const qsizetype more = problems.size() - NamedProblems;
        problems.resize(NamedProblems);
        problems << Text::FormatComposite(loader.GetString("RepoMoreProblemsFormat"), {QString::number(more)});
    }
    lines += problems;
    return lines.join(QLatin1Char('\n'));
}

void HomePage::ShowHomeData(const QList<AppItemPtr>& allApps)
{
    SetLoading(false);
    if (!allApps.isEmpty())
        Feature(PickFeatured(allApps));
    UpdateStatusText();
}

AppItemPtr HomePage::PickFeatured(const QList<AppItemPtr>& apps)
{
    // At random, preferring an application whose icon was seen before and is kept on disk, so that the banner is
    // whole at once, also offline or while the server stalls. A large catalog is sampled rather than looked at
    // whole: one file test per candidate.
    constexpr qsizetype Candidates = 64;
    QRandomGenerator* random = QRandomGenerator::global();
    const auto any = [&] { return apps.at(qsizetype(random->bounded(quint64(apps.size())))); };
    QList<AppItemPtr> kept;
    if (apps.size() <= Candidates) {
        for (const AppItemPtr& app : apps) {
            if (app && RepositoryPictures::IsKept(app->Icon))
                kept.append(app);
        }
    } else {
        for (qsizetype i = 0; i < Candidates; ++i) {
            const AppItemPtr app = any();
            if (app && RepositoryPictures::IsKept(app->Icon))
                kept.append(app);
        }
    }
    if (!kept.isEmpty())
        return kept.at(qsizetype(random->bounded(quint64(kept.size()))));
    return any();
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

void HomePage::ShowRepositoryRows(DataService& dataService)
{
    const QList<RepositoryPtr> repositories = dataService.Repositories().Items();
    QList<RepositoryRow> rows;
    QHash<QString, QHash<QString, int>> counts;
    for (const RepositoryPtr& repository : repositories) {
        const int shown = _repositoryRows->RowOf(repository->Url);
        if (shown >= 0) {
            rows.append(_repositoryRows->Rows().at(shown));
            if (const auto known = _categoryCounts.constFind(repository->Url); known != _categoryCounts.constEnd())
                counts.insert(repository->Url, *known);
            continue;
        }
        RepositoryRow row;
        row.Repository = repository;
        row.Name = repository->Name.isEmpty() ? repository->Url : repository->Name;
        row.HealthText = loader.GetString("RepoHealthLoading");
        rows.append(std::move(row));
    }
    _repositoryRows->SetRows(std::move(rows));
    _categoryCounts = std::move(counts);
    ShowCategoryTiles();
    ShowRepositoriesSummary();
    // Every repository is read at once; each row changes when its own repository answers.
    for (const RepositoryPtr& repository : repositories)
        RefreshRepository(repository->Url);
}

void HomePage::RefreshRepository(const QString& baseUrl)
{
    Run(RefreshRepositoryAsync(baseUrl));
}

QCoro::Task<> HomePage::RefreshRepositoryAsync(QString baseUrl)
{
    QPointer<HomePage> self(this);
    QList<AppItemPtr> apps;
    try {
        // The cached records when there are some; else the read under way, or a new one.
        apps = co_await DataService::GetInstance().GetAppsFromRepositoryAsync(baseUrl);
    } catch (const std::exception&) {
        // Contributes nothing; its status says why.
    }
    if (self)
        ShowRepository(baseUrl, apps);
}

void HomePage::ShowRepository(const QString& baseUrl, const QList<AppItemPtr>& apps)
{
    const int at = _repositoryRows->RowOf(baseUrl);
    if (at < 0)
        return;
    RepositoryRow row = _repositoryRows->Rows().at(at);
    // The settings may have hidden a package type since the records were read.
    const DataService::AppTypeFilter filter = DataService::AppTypeFilter::Current();
    QHash<QString, int> counts;
    row.Preview.clear();
    row.AppCount = 0;
    for (const AppItemPtr& app : apps) {
        if (!app || !filter.Shows(DataService::ClassifyAppType(app->AppType)))
            continue;
        ++row.AppCount;
        ++counts[CategoryKeyOf(*app)];
        if (row.Preview.size() < PreviewCount)
            row.Preview.append(app);
    }

    using Outcome = DataService::ReadStatus::Outcome;
    using Health = RepositoryRow::Health;
    const DataService::ReadStatus status = DataService::GetInstance().RepositoryStatus(baseUrl);
    switch (status.Result) {
    case Outcome::NotRead:
        // Records without a status: held from before the status was forgotten.
        row.State = apps.isEmpty() ? Health::Loading : Health::Read;
        row.HealthText = loader.GetString(apps.isEmpty() ? "RepoHealthLoading" : "RepoHealthRead");
        break;
    case Outcome::Read:
        row.State = Health::Read;
        row.HealthText = loader.GetString("RepoHealthRead");
        break;
    case Outcome::Saved:
        row.State = Health::Saved;
        row.HealthText = Text::FormatComposite(loader.GetString("RepoHealthSavedFormat"),
                                               {SavedAgeText(status.SavedAt, QDateTime::currentDateTimeUtc())});
        break;
    case Outcome::Refused:
        row.State = Health::Refused;
        row.HealthText = loader.GetString("RepoHealthRefused");
        break;
    case Outcome::Unreachable:
        row.State = Health::Unreachable;
        row.HealthText = Text::FormatComposite(loader.GetString("RepoHealthUnreachableFormat"), {status.Message});
        break;
    case Outcome::NotACatalog:
        row.State = Health::NotACatalog;
        row.HealthText = Text::FormatComposite(loader.GetString("RepoHealthNotACatalogFormat"), {status.Message});
        break;
    case Outcome::TooLarge:
        row.State = Health::TooLarge;
        row.HealthText = Text::FormatComposite(loader.GetString("RepoHealthTooLargeFormat"),
                                               {Text::SizeText(status.Limit)});
        break;
    }
    _repositoryRows->SetRow(at, std::move(row));
    _categoryCounts.insert(baseUrl, std::move(counts));
    ShowCategoryTiles();
    ShowRepositoriesSummary();
}

void HomePage::ShowCategoryTiles()
{
    QHash<QString, int> totals;
    for (const QHash<QString, int>& counts : std::as_const(_categoryCounts)) {
        for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
            totals[it.key()] += it.value();
    }
    QList<CategoryTile> tiles;
    QStringList keys = DataService::CategoryOrder();
    keys.append(QString::fromLatin1(DataService::OTHER_CATEGORY_KEY));
    for (const QString& key : std::as_const(keys)) {
        const int count = totals.value(key);
        if (count <= 0)
            continue;
        CategoryTile tile;
        tile.Category.Id = QString::number(tiles.size());
        tile.Category.Key = key;
        tile.Category.Name = DataService::GetLocalizedCategoryName(key);
        tile.Category.IconGlyph = DataService::GetCategoryGlyph(key);
        tile.Count = count;
        tiles.append(std::move(tile));
    }
    std::stable_sort(tiles.begin(), tiles.end(), [](const CategoryTile& a, const CategoryTile& b) {
        return DataService::GetCategorySortKey(a.Category) < DataService::GetCategorySortKey(b.Category);
    });
    _categoryTiles->SetTiles(std::move(tiles));
}

void HomePage::ShowRepositoriesSummary()
{
    using Health = RepositoryRow::Health;
    int read = 0;
    int failed = 0;
    for (const RepositoryRow& row : _repositoryRows->Rows()) {
        if (row.State == Health::Read || row.State == Health::Saved)
            ++read;
        else if (row.State != Health::Loading)
            ++failed;
    }
    Assign(_repositoriesSummary,
           Text::FormatComposite(loader.GetString("RepoSummaryFormat"),
                                 {QString::number(read), QString::number(_repositoryRows->count()),
                                  QString::number(failed)}),
           &HomePage::repositoriesSummaryChanged);
}

void HomePage::ShowOfflineState(const QList<AppItemPtr>& allApps, DataService& dataService)
{
    // Only when nothing at all could be shown and no repository answered: one that answered wrongly is named on
    // its row and the status line instead.
    QStringList reasons;
    bool unreachable = allApps.isEmpty();
    const QList<RepositoryPtr> repositories = dataService.Repositories().Items();
    for (const RepositoryPtr& repository : repositories) {
        if (!unreachable)
            break;
        const DataService::ReadStatus status = dataService.RepositoryStatus(repository->Url);
        unreachable = status.Result == DataService::ReadStatus::Outcome::Unreachable;
        if (!status.Message.isEmpty() && !reasons.contains(status.Message))
            reasons << status.Message;
    }
    const bool offline = unreachable && !repositories.isEmpty();
    const QString text = offline ? Text::FormatComposite(loader.GetString("HomeOfflineReasonFormat"),
                                                         {reasons.join(QStringLiteral("; "))})
                                 : QString();
    if (offline == _offline && text == _offlineText)
        return;
    _offline = offline;
    _offlineText = text;
    Q_EMIT offlineChanged();
}

void HomePage::tryAgain()
{
    Run(LoadHomeDataAsync());
}

void HomePage::openCategory(int row)
{
    const std::optional<CategoryData> category = _categoryTiles->At(row);
    if (!category)
        return;
    if (Frame* frame = GetFrame())
        frame->Navigate(PageTypes::CategoryPage, QVariant::fromValue(*category));
}

void HomePage::openRepository(int row)
{
    const RepositoryPtr repository = _repositoryRows->At(row);
    if (!repository)
        return;
    if (Frame* frame = GetFrame())
        frame->Navigate(PageTypes::CategoryPage, QVariant::fromValue(repository));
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
