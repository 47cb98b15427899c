#include "Services/Packages/PackageInstaller.h"

#include "Platform/HttpClient.h"
#include "Platform/Json.h"
#include "Platform/Launcher.h"
#include "Platform/LocalFolder.h"
#include "Platform/ResourceLoader.h"
#include "Services/Feeds/EntryDetails.h"
#include "Services/Feeds/FeedFormat.h"
#include "Services/Feeds/FeedReader.h"
#include "Services/Feeds/SignedDocuments.h"
#include "Services/Updates/LocalAppsManager.h"
#include "Services/Updates/UpdateChecker.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>

namespace Velmora {

using Platform::HttpClient;
using Platform::Launcher;
using Platform::LocalFolder;

namespace {

// The address as an absolute URL; a text that is not one is a failure.
QString AbsoluteAddress(const QString& text)
{
    const QUrl url(text);
    if (text.isEmpty() || !url.isValid() || url.isRelative() || url.host().isEmpty())
        throw Error(QStringLiteral("\"%1\" is not an absolute address.").arg(text));
    return text;
}

// The package of an update: the "app_file" of a version of entry.json, and the checksum beside it.
struct UpdatePackage
{
    QString File;
    QString Sha256;
};

// The first element of "versions" whose "version" is exactly `version`: its "app_file" and "sha256". Elements are
// read with typed access, so an element that is not an object, or lacks a text "version", fails the update. A
// "sha256" of another type or shape counts as missing.
UpdatePackage PackageFileFor(const QByteArray& entryJson, const QString& version)
{
    const std::optional<Json::Value> root = Json::TryParse(entryJson);
    if (!root || !root->IsObject())
        return {};
    const Json::Object entry = root->GetObject();
    const std::optional<Json::Value> versions = entry.TryGet(Feed::EntryKey::Versions);
    if (!versions)
        return {};
    for (const Json::Value element : versions->GetArray()) {
        const Json::Object item = element.GetObject();
        if (item.Get(Feed::VersionKey::Version).GetString() == version) {
            const std::optional<Json::Value> sha256 = item.TryGet(Feed::VersionKey::Sha256);
            return {item.Get(Feed::VersionKey::AppFile).GetString(),
                    sha256 && sha256->IsString() ? Feed::Sha256Of(sha256->GetString()) : QString()};
        }
    }
    return {};
}

// The package an update installs: its address, the name it is saved under and the checksum it must have.
struct UpdateSource
{
    QString Address;
    QString FileName;
    QString Sha256;
};

UpdateSource SourceInEntry(const QByteArray& entryJson, const UpdateableApp& update)
{
    const UpdatePackage package = PackageFileFor(entryJson, update.NewVersion);
    if (package.File.isEmpty())
        throw PackageError::Make(PackageError::Kind::PackagePathMissing);
    return {Feed::PackageUrlInFolder(update.AppUrl, package.File), package.File, package.Sha256};
}

// Where the update's package is. Of a repository without a pinned key: the offered version's "app_file" in the
// application's entry.json. Of a pinned one, what its signed index vouches for, read afresh and verified (an older
// index is refused as in the catalog): the package the index itself names for the version, with its checksum, or
// else the "app_file" of the entry.json whose digest the index names. An entry.json the index does not vouch for
// never chooses the package.
QCoro::Task<UpdateSource> UpdateSourceAsync(HttpClient& client, const UpdateableApp& update)
{
    using Feed::SignedDocuments;
    const QString entryUrl = Feed::UncachedAddress(Feed::EntryUrlInFolder(update.AppUrl));
    if (SignedDocuments::PinnedKey(update.RepositoryUrl).isEmpty())
        co_return SourceInEntry(co_await SignedDocuments::GetCheckedAsync(client, update.RepositoryUrl, entryUrl,
                                                                          SignedDocuments::Kind::Entry, false),
                                update);

    const QByteArray index = co_await SignedDocuments::GetCheckedAsync(
        client, update.RepositoryUrl, Feed::UncachedAddress(Feed::IndexUrl(update.RepositoryUrl)),
        SignedDocuments::Kind::Index, false);
    const QList<AppItemPtr> records =
        Feed::ReadIndexEntries(index, update.RepositoryUrl, Feed::LanguageCode().toUtf8(),
                               [&update](const AppItem& record) { return record.Id == update.Id; });
    if (records.isEmpty())
        throw PackageError::Make(PackageError::Kind::PackagePathMissing);
    const AppItem& record = *records.first();
    for (const AppVersionInfo& named : EntryDetails::PackagesNamed(record)) {
        if (named.Version == update.NewVersion)
            co_return UpdateSource{named.DownloadUrl, PackageInstaller::FileNameFromAddress(named.DownloadUrl),
                                   named.Sha256};
    }
    if (record.EntrySha256.isEmpty())
        throw PackageError::Make(PackageError::Kind::PackagePathMissing);
    const EntryDetails::BoundEntry entry =
        co_await EntryDetails::GetBoundEntryAsync(client, update.RepositoryUrl, entryUrl, record.EntrySha256);
    co_return SourceInEntry(entry.Document, update);
}

// A job checks the package against `sha256` when one is known; without one it downloads as it always did.
void ExpectChecksum(PackageDownload& job, const QString& sha256)
{
    if (!sha256.isEmpty())
        job.SetExpectedSha256(sha256.toLatin1());
}

} // namespace

PackageError PackageError::Make(Kind kind, const QString& detail, const QString& file)
{
    Velmora::Notice notice;
    switch (kind) {
    case Kind::NoApplication:
        notice = Notice::FromResource(QStringLiteral("(◑_◑)"), QStringLiteral("DownloadUrlNotAvailable"));
        break;
    case Kind::NoDownloadUrl:
        notice = Notice::FromResource(QStringLiteral("(｡╯︵╰｡) "), QStringLiteral("DownloadUrlNotAvailable"));
        break;
    case Kind::DownloadFailed:
        notice = Notice::FromResource(QStringLiteral(">_<"), QStringLiteral("DownloadErrorMessage"), detail);
        break;
    case Kind::LaunchFailed:
        notice = Notice::FromResource(QStringLiteral("┐( ˘_˘ )┌"), QStringLiteral("LaunchInstallErrorMessage"), detail);
        break;
    case Kind::XapNotSupported:
        notice = PackageInstaller::XapNotice();
        break;
    case Kind::SaveFailed:
        notice = Notice::FromResource(QStringLiteral("(_　_|||)"), QStringLiteral("FileSavedDirError"), detail);
        break;
    case Kind::PackagePathMissing:
        notice = Notice::FromResource(QStringLiteral("┐(￣ヘ￣;)┌"), QStringLiteral("PkgPathError"));
        break;
    case Kind::UpdateLaunchFailed:
        notice = Notice::FromResource(QStringLiteral("(_　_|||)"), QStringLiteral("StartPackageError"), detail);
        break;
    case Kind::UpdateFailed:
        notice = Notice::FromResource(QStringLiteral("╮( ˘ ､ ˘ )╭"), QStringLiteral("DownloadUpdError"), detail,
                                      QStringLiteral("\n"));
        notice.PrimaryButton = QStringLiteral("ОК"); // the Cyrillic letters, not a resource text
        break;
    }
    return PackageError(kind, std::move(notice), detail, file);
}

Notice PackageInstaller::XapNotice()
{
    using Platform::ResourceLoader;
    Velmora::Notice notice;
    notice.Title = QStringLiteral("(¬‿¬)");
    notice.Text = ResourceLoader::GetString(QStringLiteral("XapNotSupportedMessage"));
    notice.PrimaryButton = ResourceLoader::GetString(QStringLiteral("SaveFileButton"));
    notice.SecondaryButton = ResourceLoader::GetString(QStringLiteral("OkButton"));
    return notice;
}

QString PackageInstaller::FileNameFromAddress(const QString& address)
{
    const QString path = QUrl(address).path(QUrl::FullyEncoded);
    const QString segment = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const QString name = QUrl::fromPercentEncoding(segment.toUtf8());
    return name.isEmpty() ? QString::fromLatin1(DefaultFileName) : name;
}

bool PackageInstaller::IsXapPackage(const QString& fileName)
{
    return fileName.endsWith(QLatin1String(".xap"), Qt::CaseInsensitive);
}

QString PackageInstaller::DownloadAddress(const AppItem* app, const std::optional<AppVersionInfo>& selectedVersion)
{
    if (!app)
        throw PackageError::Make(PackageError::Kind::NoApplication);
    QString address = selectedVersion && !selectedVersion->DownloadUrl.isEmpty() ? selectedVersion->DownloadUrl
                                                                                 : app->DownloadUrl;
    if (address.isEmpty())
        throw PackageError::Make(PackageError::Kind::NoDownloadUrl);
    return address;
}

QString PackageInstaller::ExpectedSha256(const AppItem& app, const std::optional<AppVersionInfo>& selectedVersion)
{
    return selectedVersion && !selectedVersion->DownloadUrl.isEmpty() ? selectedVersion->Sha256 : app.Sha256;
}

QString PackageInstaller::VersionToRecord(const AppItem& app, const std::optional<AppVersionInfo>& selectedVersion)
{
    return selectedVersion && !selectedVersion->Version.isEmpty() ? selectedVersion->Version : app.Version;
}

QCoro::Task<qint64> PackageInstaller::DownloadToFileAsync(QString address, QString path)
{
    PackageDownload job;
    co_return co_await job.DownloadToFileAsync(std::move(address), std::move(path));
}

// Hands a downloaded package to the system, or refuses a file that is not a package (a desktop entry, a script,
// a program): those would be run rather than installed.
static QCoro::Task<> LaunchPackageAsync(QString file, PackageError::Kind failure)
{
    if (const std::optional<QString> refusal = Launcher::RefusalFor(file)) {
        QFile::remove(file);
        throw PackageError::Make(failure, *refusal);
    }
    if (!co_await Launcher::LaunchFileAsync(file))
        throw PackageError::Make(failure, QString(), file);
}

QCoro::Task<InstallResult> PackageInstaller::DownloadAndInstallAsync(AppItemPtr app,
                                                                     std::optional<AppVersionInfo> selectedVersion,
                                                                     DownloadJob job)
{
    const QString text = DownloadAddress(app.get(), selectedVersion);
    if (!job)
        job = std::make_shared<PackageDownload>();
    job->Start();

    InstallResult result;
    try {
        result.Address = AbsoluteAddress(text);
        result.Sha256 = ExpectedSha256(*app, selectedVersion);
        result.FileName = FileNameFromAddress(result.Address);
        if (IsXapPackage(result.FileName)) {
            result.Result = InstallResult::Outcome::XapPackage;
            job->Finish();
            co_return result;
        }
        result.File = LocalFolder::PathInFolder(LocalFolder::PackagesPath(), result.FileName);
        ExpectChecksum(*job, result.Sha256);
        co_await job->DownloadToFileAsync(result.Address, result.File);
    } catch (const DownloadCancelled&) {
        job->MarkCancelled();
        throw;
    } catch (const Error& error) {
        job->Fail(error.Message());
        throw PackageError::Make(PackageError::Kind::DownloadFailed, error.Message());
    }

    job->SetLaunching();
    try {
        co_await LaunchPackageAsync(result.File, PackageError::Kind::LaunchFailed);
    } catch (const Error& error) {
        job->Fail(error.Message());
        throw;
    }
    result.Result = InstallResult::Outcome::Launched;
    try {
        co_await LocalAppsManager::RegisterInstalledAppAsync(app->Id, app->Name, app->Icon,
                                                             VersionToRecord(*app, selectedVersion), app->BaseUrl,
                                                             app->AppUrl);
        result.Recorded = true;
    } catch (const Error& error) {
        // the package was handed over; the caller tells that it could not be recorded
        result.RecordFailure = error.Message();
    }
    job->Finish();
    co_return result;
}

QCoro::Task<SaveResult> PackageInstaller::SaveXapFileAsync(QString address, QString fileName, QString folder,
                                                           DownloadJob job, QString sha256)
{
    if (!job)
        job = std::make_shared<PackageDownload>();
    job->Start();
    SaveResult result;
    try {
        result.Folder = QDir::toNativeSeparators(QDir(folder).absolutePath());
        if (!QDir(result.Folder).exists())
            throw Error(QStringLiteral("The folder %1 does not exist.").arg(result.Folder));
        result.File = LocalFolder::PathInFolder(result.Folder, fileName);
        ExpectChecksum(*job, sha256);
        co_await job->DownloadToFileAsync(AbsoluteAddress(address), result.File);
    } catch (const DownloadCancelled&) {
        job->MarkCancelled();
        throw;
    } catch (const Error& error) {
        job->Fail(error.Message());
        throw PackageError::Make(PackageError::Kind::SaveFailed, error.Message());
    }
    job->Finish();
    result.SavedNotice = Notice::FromResource(QStringLiteral("(＾▽＾)"), QStringLiteral("FileSavedDir"), result.Folder);
    co_return result;
}

QCoro::Task<InstallResult> PackageInstaller::InstallUpdateAsync(UpdateableApp update, DownloadJob job)
{
    InstallResult result;
    if (update.AppUrl.isEmpty())
        co_return result;
    if (!job)
        job = std::make_shared<PackageDownload>();
    job->Start();

    try {
        // Through the job's client, so that a cancel ends these requests too. A refusal is this update's failure,
        // said by its dialog.
        const UpdateSource source = co_await UpdateSourceAsync(job->Client(), update);
        result.FileName = source.FileName;
        result.Address = source.Address;
        result.Sha256 = source.Sha256;
        result.File = LocalFolder::PathInFolder(LocalFolder::PackagesPath(), source.FileName);
        ExpectChecksum(*job, result.Sha256);
        co_await job->DownloadToFileAsync(result.Address, result.File);

        job->SetLaunching();
        co_await LaunchPackageAsync(result.File, PackageError::Kind::UpdateLaunchFailed);
        result.Result = InstallResult::Outcome::Launched;
        co_await LocalAppsManager::RegisterInstalledAppAsync(update.Id, update.Name, update.Icon, update.NewVersion,
                                                             update.RepositoryUrl, update.AppUrl);
        result.Recorded = true;
        // Installed: the remembered list must not offer it again when the installed page opens next.
        UpdateChecker::RemoveCachedUpdate(update);
    } catch (const DownloadCancelled&) {
        job->MarkCancelled();
        throw;
    } catch (const PackageError& error) {
        job->Fail(error.Detail().isEmpty() ? error.Message() : error.Detail());
        throw;
    } catch (const Error& error) {
        if (job->CancelRequested()) {
            job->MarkCancelled();
            throw DownloadCancelled();
        }
        job->Fail(error.Message());
        throw PackageError::Make(PackageError::Kind::UpdateFailed, error.Message());
    }
    job->Finish();
    co_return result;
}

} // namespace Velmora
