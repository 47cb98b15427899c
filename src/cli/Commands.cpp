/*
 * Runs one parsed command and returns its exit status. RunAsync dispatches on the command name to
 * one member per command. Each command calls the catalog, repository, lint, package, update or
 * preference services, then prints the result through the Output helpers. With --json that result
 * is one JSON document ending in a newline; without it, a text table or field list. Failures are
 * thrown as UsageError or Error to the caller rather than printed here. Install and Update pair
 * each download job with a progress bar and a signal guard.
 */
#include "Commands.h"
#include "Services/Versions/VersionSort.h"
#include "Services/Feeds/FeedFormat.h"

#include "CancelOnSignal.h"
#include "Output.h"

#include "Platform/ApplicationLanguages.h"
#include "Platform/Launcher.h"
#include "Platform/ResourceLoader.h"
#include "Platform/Text.h"
#include "Services/Catalog/DataService.h"
#include "Services/Feeds/EntryDetails.h"
#include "Services/Lint/RepositoryLint.h"
#include "Services/Updates/LocalAppsManager.h"
#include "Services/Markdown/MarkdownRenderer.h"
#include "Services/Packages/PackageInstaller.h"
#include "Services/Settings/Preferences.h"
#include "Services/Catalog/RepositoryActions.h"
#include "Services/Updates/UpdateChecker.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace Velmora::Cli {

namespace {

using Platform::ResourceLoader;

// A text of the resource table with its {0}, {1} ... placeholders filled.
QString Format(const char* key, const QStringList& arguments = {})
{
    // Each "{i}" is replaced in turn by argument i. For example, with the argument "x", a text
    // "{0} is unknown" becomes "x is unknown". Placeholders without a matching argument stay as
    // they are.
    QString text = ResourceLoader::GetString(QString::fromLatin1(key));
    for (qsizetype i = 0; i < arguments.size(); ++i)
        text.replace(QLatin1Char('{') + QString::number(i) + QLatin1Char('}'), arguments.at(i));
    return text;
}

// The boolean preferences, shared by printing, by Set's validation and by Set's list of known
// keys.
const QStringList& BooleanSettings()
{
    static const QStringList keys = {QString::fromLatin1(Preferences::ShowAppTypeSilverlight),
                                     QString::fromLatin1(Preferences::ShowAppTypeWinRT),
                                     QString::fromLatin1(Preferences::ShowAppTypeUWP),
                                     QString::fromLatin1(Preferences::BackgroundUpdateCheckEnabled)};
    return keys;
}

bool EffectiveBool(const QString& key)
{
    // Only the background check is off by default.
    return Preferences::GetBoolSetting(key, key != QLatin1String(Preferences::BackgroundUpdateCheckEnabled));
}

// Both forms list the settings in the same order: language, the four booleans, then theme.
// Settings and Set return this function's 0 as their status.
int PrintSettings(bool json)
{
    const QString language = Preferences::EffectiveLanguageSelection();
    if (json) {
        Json::Writer writer;
        writer.BeginObject().Key(std::string_view(Preferences::AppLanguage)).String(language);
        for (const QString& key : BooleanSettings())
            writer.Key(key).Bool(EffectiveBool(key));
        writer.Key(std::string_view(Preferences::AppTheme)).String(Preferences::AppThemeSetting());
        writer.EndObject();
        OutBytes(writer.Bytes() + '\n');
        return 0;
    }
    Table table({Label(QStringLiteral("Setting")), Label(QStringLiteral("Value"))});
    table.AddRow({QString::fromLatin1(Preferences::AppLanguage), language});
    for (const QString& key : BooleanSettings())
        table.AddRow({key, EffectiveBool(key) ? QStringLiteral("true") : QStringLiteral("false")});
    table.AddRow({QString::fromLatin1(Preferences::AppTheme), Preferences::AppThemeSetting()});
    Out(table.ToText());
    return 0;
}

// A package handed to the installer: where it was saved and whether it was recorded.
void PrintLaunched(const InstallResult& result, bool json)
{
    // Launched is written as true unconditionally. Update calls this only after checking for the
    // Launched outcome, and Install calls it only after handling the .xap case.
    if (json) {
        Json::Writer writer;
        writer.BeginObject().Key(std::string_view("File")).String(result.File);
        writer.Key(std::string_view("Launched")).Bool(true);
        writer.Key(std::string_view("Recorded")).Bool(result.Recorded).EndObject();
        OutBytes(writer.Bytes() + '\n');
    } else {
        Fields fields;
        fields.Add(Label(QStringLiteral("File")), result.File);
        fields.Add(Label(QStringLiteral("Launched")), YesNo(true));
        fields.Add(Label(QStringLiteral("Recorded")), YesNo(result.Recorded));
        Out(fields.ToText());
    }
}

// Shared by category and search, so both print apps in the same form.
void PrintApps(const QList<AppItemPtr>& apps, bool json)
{
    if (json) {
        Json::Writer writer;
        WriteJsonList(writer, apps);
        OutBytes(writer.Bytes() + '\n');
    } else {
        Out(AppsTable(apps));
    }
}

} // namespace

QCoro::Task<int> Commands::RunAsync()
{
    // The commands are tried by name in a fixed order. Settings, Set and Markdown are synchronous,
    // so their status is returned without an await.
    const QString& c = _line.Command;
    if (c == QLatin1String("repos"))
        co_return co_await Repos();
    if (c == QLatin1String("repo add"))
        co_return co_await RepoAdd();
    if (c == QLatin1String("repo remove"))
        co_return co_await RepoRemove();
    if (c == QLatin1String("repo info"))
        co_return co_await RepoInfo();
    if (c == QLatin1String("repo lint"))
        co_return co_await RepoLint();
    if (c == QLatin1String("categories"))
        co_return co_await Categories();
    if (c == QLatin1String("category"))
        co_return co_await Category();
    if (c == QLatin1String("search"))
        co_return co_await Search();
    if (c == QLatin1String("show"))
        co_return co_await Show();
    if (c == QLatin1String("install"))
        co_return co_await Install();
    if (c == QLatin1String("installed"))
        co_return co_await Installed();
    if (c == QLatin1String("updates"))
        co_return co_await Updates();
    if (c == QLatin1String("update"))
        co_return co_await Update();
    if (c == QLatin1String("forget"))
        co_return co_await Forget();
    if (c == QLatin1String("settings"))
        co_return Settings();
    if (c == QLatin1String("set"))
        co_return Set();
    if (c == QLatin1String("markdown"))
        co_return Markdown();
    throw UsageError(QStringLiteral("unknown command \"%1\"").arg(c));
}

// ---- Repositories

QCoro::Task<int> Commands::RepoLint()
{
    // The target is passed as typed, whether it is a folder or a URL.
    const QString target = _line.Arguments.at(0);
    const Lint::LintReport report = co_await Lint::RepositoryLinter::LintAsync(target);
    auto severity = [](Lint::Severity level) {
        return level == Lint::Severity::Error ? QStringLiteral("error") : QStringLiteral("warning");
    };
    if (_line.Json) {
        Json::Writer writer;
        writer.BeginObject().Key(std::string_view("findings")).BeginArray();
        for (const Lint::Finding& finding : report.Findings) {
            writer.BeginObject().Key(std::string_view("rule")).String(finding.Rule);
            writer.Key(std::string_view("severity")).String(severity(finding.Level));
            writer.Key(std::string_view("where")).String(finding.Where);
            writer.Key(std::string_view("message")).String(finding.Message).EndObject();
        }
        writer.EndArray().EndObject();
        OutBytes(writer.Bytes() + '\n');
    } else {
        // Without a list shape only the target is printed. Otherwise, for example, target
        // "./repo", 12 entries and shape "apps" give "./repo: 12 entries under "apps"".
        QString text = report.ListShape.isEmpty()
                           ? QStringLiteral("%1\n").arg(report.Target)
                           : QStringLiteral("%1: %2 entries under \"%3\"\n").arg(report.Target).arg(report.Entries).arg(report.ListShape);
        for (const Lint::Finding& finding : report.Findings)
            text += QStringLiteral("%1 [%2] %3: %4\n").arg(severity(finding.Level), finding.Rule, finding.Where, finding.Message);
        const qsizetype errors = report.Count(Lint::Severity::Error);
        const qsizetype warnings = report.Count(Lint::Severity::Warning);
        text += QStringLiteral("%1 error(s), %2 warning(s)\n").arg(errors).arg(warnings);
        Out(text);
    }
    // Only errors give status 1; a report with warnings alone gives 0.
    co_return report.HasErrors() ? 1 : 0;
}

int Commands::PrintRegistry() const
{
    // RepoAdd and RepoRemove also call this, so each shows the registry as it stands after the
    // change.
    const QList<RepositoryPtr> repositories = DataService::GetInstance().Repositories().Items();
    if (_line.Json) {
        Json::Writer writer;
        WriteJsonList(writer, repositories);
        OutBytes(writer.Bytes() + '\n');
    } else {
        Out(RepositoriesTable(repositories));
    }
    return 0;
}

QString Commands::RegisteredUrl(const QString& url) const
{
    const QList<RepositoryPtr> repositories = DataService::GetInstance().Repositories().Items();
    // The URL is tried as typed first, then as Feed::RepositoryRoot gives it. The stored form is
    // returned, so callers act on the exact registered string.
    for (const QString& candidate : {url, Feed::RepositoryRoot(url)}) {
        for (const RepositoryPtr& repository : repositories) {
            if (repository->Url == candidate)
                return repository->Url;
        }
    }
    throw Error(Format("CliRepoNotRegistered", {url}));
}

QCoro::Task<int> Commands::Repos()
{
    co_return PrintRegistry();
}

QCoro::Task<int> Commands::RepoAdd()
{
    // Without --key, Option returns an empty string, which is what the add receives.
    co_await RepositoryActions::AddRepositoryAsync(_line.Arguments.at(0), _line.Option(QStringLiteral("key")));
    co_return PrintRegistry();
}

QCoro::Task<int> Commands::RepoRemove()
{
    const QString url = _line.Arguments.at(0);
    if (RepositoryActions::IsSystemRepository(url))
        co_await RepositoryActions::RemoveRepositoryAsync(url); // refused with the page's message
    // Removes by the registered form, so a URL that only matches through its repository root still
    // removes that entry.
    co_await RepositoryActions::RemoveRepositoryAsync(RegisteredUrl(url));
    co_return PrintRegistry();
}

QCoro::Task<int> Commands::RepoInfo()
{
    // RegisteredUrl has just matched this URL against the same registry, with no await in between,
    // so the search below looks up that entry.
    const QString url = RegisteredUrl(_line.Arguments.at(0));
    RepositoryPtr repository;
    for (const RepositoryPtr& candidate : DataService::GetInstance().Repositories().Items()) {
        if (candidate->Url == url) {
            repository = candidate;
            break;
        }
    }
    const RepositoryInfo info =
        co_await RepositoryActions::LoadRepositoryPropertiesAsync(RepositoryActions::ShownInfo(*repository));
    if (_line.Json) {
        Json::Writer writer;
        WriteJson(writer, info);
        OutBytes(writer.Bytes() + '\n');
    } else {
        Fields fields;
        fields.Add(Label(QStringLiteral("Url")), info.Url);
        fields.Add(Label(QStringLiteral("Creator")), info.Creator);
        fields.Add(Label(QStringLiteral("LastUpdated")), info.LastUpdated);
        // The key line is shown only when the info carries a key id.
        if (!info.KeyId.isEmpty())
            fields.Add(Label(QStringLiteral("KeyId")), info.KeyId);
        Out(fields.ToText());
    }
    co_return 0;
}

// ---- Catalog

QCoro::Task<int> Commands::Categories()
{
    const QList<CategoryData> categories = co_await DataService::GetInstance().GetCategoriesAsync();
    if (_line.Json) {
        Json::Writer writer;
        WriteJsonList(writer, categories);
        OutBytes(writer.Bytes() + '\n');
    } else {
        Out(CategoriesTable(categories));
    }
    co_return 0;
}

QCoro::Task<int> Commands::Category()
{
    const QList<AppItemPtr> all = co_await DataService::GetInstance().GetAppsByCategoryAsync(_line.Arguments.at(0));
    // The category page's name filter: trimmed, lower case, contained in the lower-case name.
    const QString filter = _line.Option(QStringLiteral("filter")).trimmed().toLower();
    QList<AppItemPtr> shown;
    for (const AppItemPtr& app : all) {
        // An empty filter keeps every application of the category.
        if (filter.isEmpty() || app->Name.toLower().contains(filter))
            shown.append(app);
    }
    PrintApps(shown, _line.Json);
    co_return 0;
}

QCoro::Task<int> Commands::Search()
{
    // Text that is empty after trimming prints an empty result without calling the service.
    const QString text = _line.Arguments.at(0).trimmed();
    QList<AppItemPtr> results;
    if (text.isEmpty()) {
        // nothing to search for: nothing found
    } else if (_line.Has(QStringLiteral("best-first"))) {
        // Only the Apps of the best-first result are printed.
        results = (co_await DataService::GetInstance().SearchAppsBestFirstAsync(text)).Apps;
    } else {
        results = co_await DataService::GetInstance().SearchAppsAsync(text);
    }
    PrintApps(results, _line.Json);
    co_return 0;
}

// The id is taken by value so the coroutine frame keeps its own copy across the awaits below.
QCoro::Task<AppItemPtr> Commands::FindAppAsync(QString id)
{
    QString only;
    // With --repo, only that registered repository is searched; an unregistered URL throws before
    // anything loads. Without it, only stays null, and a null string never equals a URL.
    if (_line.Has(QStringLiteral("repo")))
        only = RegisteredUrl(_line.Option(QStringLiteral("repo")));
    DataService& service = DataService::GetInstance();
    const QList<RepositoryPtr> repositories = service.Repositories().Items();
    // Repositories are tried in registry order and their apps are loaded one repository at a time.
    // The first match wins, so an id present in two repositories resolves to the earlier one.
    for (const RepositoryPtr& repository : repositories) {
        if (!only.isNull() && repository->Url != only)
            continue;
        const QList<AppItemPtr> apps = co_await service.GetAppsFromRepositoryAsync(repository->Url);
        for (const AppItemPtr& app : apps) {
            if (app->Id == id) {
                service.SetCurrentApp(app);
                // A signed repository's entry.json that was refused: the details are the index's, and why is said.
                const QString refusal = (co_await EntryDetails::LoadEntryJsonAsync(app)).Refusal;
                if (!refusal.isEmpty())
                    Err(QStringLiteral("velmora-cli: %1\n").arg(refusal));
                co_return app;
            }
        }
    }
    // Reached when no searched repository lists the id.
    throw Error(Format("CliAppNotFound", {id}));
}

QCoro::Task<int> Commands::Show()
{
    const AppItemPtr app = co_await FindAppAsync(_line.Arguments.at(0));
    if (_line.Json) {
        Json::Writer writer;
        WriteJson(writer, *app);
        OutBytes(writer.Bytes() + '\n');
    } else {
        Out(AppDetails(*app));
    }
    co_return 0;
}

// ---- Packages

void Commands::UseLauncherOption() const
{
    // This runs before any lookup or download, so a launcher made only of spaces fails as a usage
    // error first. A valid command replaces the launcher's handler for the rest of the process.
    if (_line.Has(QStringLiteral("launcher"))) {
        const QString command = _line.Option(QStringLiteral("launcher"));
        if (QProcess::splitCommand(command).isEmpty())
            throw UsageError(QStringLiteral("--launcher needs a command"));
        Platform::Launcher::SetHandler(Platform::Launcher::CommandHandler(command));
    }
}

QCoro::Task<int> Commands::Install()
{
    UseLauncherOption();
    const AppItemPtr app = co_await FindAppAsync(_line.Arguments.at(0));

    // The version the details page selects: the newest of two or more, or the one asked for; with fewer, none.
    // The chooser lists the versions newest first itself: a catalog record whose version list broke off midway
    // keeps its entries in feed order.
    std::optional<AppVersionInfo> selected;
    const QString wanted = _line.Option(QStringLiteral("version"));
    // For example, with versions 1.0 and 2.0 and no --version, 2.0 is selected, while --version
    // 1.0 selects 1.0. With a single version or none, selected stays empty.
    const bool chooser = app->Versions.size() >= 2;
    if (chooser) {
        for (const AppVersionInfo& version : Velmora::SortVersionsNewestFirst(app->Versions)) {
            if (wanted.isEmpty() || version.Version == wanted) {
                selected = version;
                break;
            }
        }
    }
    // With a chooser only its entries can be chosen; without one only the version the page shows.
    if (!wanted.isEmpty() && !selected && (chooser || wanted != app->Version)) {
        QStringList known;
        for (const AppVersionInfo& version : app->Versions)
            known.append(version.Version);
        // Without a version list, the message lists the version the page shows, or "none".
        if (known.isEmpty() && !app->Version.isEmpty())
            known.append(app->Version);
        throw UsageError(QStringLiteral("%1 has no version %2 (versions: %3)")
                             .arg(app->Id, wanted, known.isEmpty() ? QStringLiteral("none") : known.join(u", ")));
    }

    // The bar and the signal guard watch the job until the coroutine ends, so Ctrl+C during the
    // download cancels this job.
    ProgressBar bar;
    const DownloadJob job = std::make_shared<PackageDownload>();
    bar.Watch(*job);
    const CancelOnSignal cancelOnSignal(*job);
    const InstallResult result = co_await PackageInstaller::DownloadAndInstallAsync(app, selected, job);
    // A .xap package is not handed to an installer. It can only be saved into --save-dir, through
    // a second download that reuses the first result's address, file name and Sha256.
    if (result.Result == InstallResult::Outcome::XapPackage) {
        if (!_line.Has(QStringLiteral("save-dir")))
            throw PackageError::Make(PackageError::Kind::XapNotSupported);
        const QString folder = _line.Option(QStringLiteral("save-dir"));
        QDir().mkpath(folder);
        const DownloadJob saving = std::make_shared<PackageDownload>();
        bar.Watch(*saving);
        // Both guards are alive here. They are destroyed in reverse order: this one restores the
        // first guard's handler, and the first then restores the handlers from before Install.
        const CancelOnSignal cancelSaving(*saving);
        const SaveResult saved =
            co_await PackageInstaller::SaveXapFileAsync(result.Address, result.FileName, folder, saving, result.Sha256);
        if (_line.Json) {
            Json::Writer writer;
            writer.BeginObject().Key(std::string_view("File")).String(saved.File);
            writer.Key(std::string_view("Saved")).Bool(true).EndObject();
            OutBytes(writer.Bytes() + '\n');
        } else {
            Out(saved.SavedNotice.Text + QLatin1Char('\n'));
        }
        co_return 0;
    }
    // --save-dir is not an error for other packages; it is ignored with a note on standard error
    // giving the handed-over file's path.
    if (_line.Has(QStringLiteral("save-dir")))
        Err(QStringLiteral("velmora-cli: --save-dir applies only to .xap packages; %1 was handed to the installer "
                           "from %2.\n")
                .arg(result.FileName, QDir::toNativeSeparators(result.File)));
    // The result is printed before the record check, so the file's place is shown even when the
    // command then fails.
    PrintLaunched(result, _line.Json);
    // Handed over but not recorded: the change the command made could not be saved.
    if (!result.Recorded)
        throw Error(QStringLiteral("The package was handed to the installer, but it could not be recorded in %1: %2")
                        .arg(QString::fromLatin1(LocalAppsManager::FileName), result.RecordFailure));
    co_return 0;
}

QCoro::Task<int> Commands::Installed()
{
    const QList<TrackedApp> apps = co_await LocalAppsManager::LoadAppsAsync();
    if (_line.Json) {
        Json::Writer writer;
        WriteJsonList(writer, apps);
        OutBytes(writer.Bytes() + '\n');
    } else {
        Out(TrackedTable(apps));
    }
    co_return 0;
}

QCoro::Task<int> Commands::Updates()
{
    const QList<TrackedApp> tracked = co_await LocalAppsManager::LoadAppsAsync();
    const QList<UpdateableApp> updates = co_await UpdateChecker::CheckForUpdatesAsync(tracked);
    if (_line.Json) {
        Json::Writer writer;
        WriteJsonList(writer, updates);
        OutBytes(writer.Bytes() + '\n');
    } else {
        Out(UpdatesTable(updates));
    }
    co_return 0;
}

QCoro::Task<int> Commands::Update()
{
    UseLauncherOption();
    const QString id = _line.Arguments.at(0);
    const QList<TrackedApp> tracked = co_await LocalAppsManager::LoadAppsAsync();
    // Checked before the update check, so an id that is not installed gets CliNotInstalled rather
    // than CliNoUpdate.
    if (std::none_of(tracked.begin(), tracked.end(), [&id](const TrackedApp& app) { return app.Id == id; }))
        throw Error(Format("CliNotInstalled", {id}));
    const QList<UpdateableApp> updates = co_await UpdateChecker::CheckForUpdatesAsync(tracked);
    const auto update =
        std::find_if(updates.begin(), updates.end(), [&id](const UpdateableApp& app) { return app.Id == id; });
    if (update == updates.end())
        throw Error(Format("CliNoUpdate", {id}));

    ProgressBar bar;
    const DownloadJob job = std::make_shared<PackageDownload>();
    bar.Watch(*job);
    const CancelOnSignal cancelOnSignal(*job);
    const InstallResult result = co_await PackageInstaller::InstallUpdateAsync(*update, job);
    if (result.Result != InstallResult::Outcome::Launched) // no application address to fetch the package from
        throw PackageError::Make(PackageError::Kind::PackagePathMissing);
    PrintLaunched(result, _line.Json);
    co_return 0;
}

QCoro::Task<int> Commands::Forget()
{
    const QString id = _line.Arguments.at(0);
    const QList<TrackedApp> tracked = co_await LocalAppsManager::LoadAppsAsync();
    // Counts every tracked entry with the id, duplicates included. The forget runs only when there
    // is at least one, and a count of 0 still ends with status 0.
    const auto removed =
        std::count_if(tracked.begin(), tracked.end(), [&id](const TrackedApp& app) { return app.Id == id; });
    if (removed > 0)
        co_await LocalAppsManager::ForgetAppAsync(id);
    if (_line.Json) {
        Json::Writer writer;
        writer.BeginObject().Key(std::string_view("Removed")).Integer(removed).EndObject();
        OutBytes(writer.Bytes() + '\n');
    } else {
        // The count fills the {0} of the CliRemoved text.
        Out(Format("CliRemoved", {QString::number(removed)}) + QLatin1Char('\n'));
    }
    co_return 0;
}

// ---- Preferences

int Commands::Settings()
{
    return PrintSettings(_line.Json);
}

int Commands::Set()
{
    const QString key = _line.Arguments.at(0);
    const QString value = _line.Arguments.at(1);
    if (key == QLatin1String(Preferences::AppLanguage)) {
        // Only the languages the application has, as the settings page offers them.
        if (value != QLatin1String("ru-RU") && value != QLatin1String("en-US"))
            throw UsageError(QStringLiteral("%1 takes ru-RU or en-US").arg(key));
        // The preference first: when it cannot be saved nothing has changed. Then the interface language, as the
        // settings page sets it.
        Preferences::SetSavedLanguage(value);
        Platform::ApplicationLanguages::SetPrimaryLanguageOverride(value);
    } else if (key == QLatin1String(Preferences::AppTheme)) {
        // A value SetAppTheme refuses is reported together with the accepted choices.
        if (!Preferences::SetAppTheme(value))
            throw UsageError(QStringLiteral("%1 takes %2").arg(key, Preferences::AppThemeChoices().join(u", ")));
    } else if (BooleanSettings().contains(key)) {
        if (value != QLatin1String("true") && value != QLatin1String("false"))
            throw UsageError(QStringLiteral("%1 takes true or false").arg(key));
        // Only the exact lower-case words are accepted, so "True" or "1" is refused.
        Preferences::SetBoolSetting(key, value == QLatin1String("true"));
    } else {
        // The message lists every known key: language, the booleans and theme.
        throw UsageError(QStringLiteral("unknown setting %1 (settings: %2, %3, %4)")
                             .arg(key, QString::fromLatin1(Preferences::AppLanguage), BooleanSettings().join(u", "),
                                  QString::fromLatin1(Preferences::AppTheme)));
    }
    // After any change the full settings are printed, as the settings command prints them.
    return PrintSettings(_line.Json);
}

// ---- Markdown

int Commands::Markdown()
{
    const QString name = _line.Arguments.at(0);
    QFile file;
    bool opened = false;
    // "-" opens the process's standard input instead of a file.
    if (name == QLatin1String("-")) {
        opened = file.open(stdin, QIODevice::ReadOnly);
    } else {
        file.setFileName(name);
        opened = file.open(QIODevice::ReadOnly);
    }
    if (!opened)
        throw Error(QStringLiteral("Cannot read %1: %2").arg(name, file.errorString()));
    RichText::RichTextDocument document;
    // The whole input is read at once and passed through Text::FromUtf8Lossy before conversion;
    // the renderer then fills the document.
    MarkdownRenderer::Render(document, QString::fromUtf8(Text::FromUtf8Lossy(file.readAll())));
    // JSON output is the rendered document's own JSON form; text output is an outline of it.
    if (_line.Json)
        OutBytes(RichText::ToJson(document) + '\n');
    else
        Out(RichTextOutline(document));
    return 0;
}

} // namespace Velmora::Cli
