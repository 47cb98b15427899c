#include "Services/Packages/PackageInstaller.h"

#include "Platform/HttpClient.h"
#include "Platform/Json.h"
#include "Platform/Launcher.h"
#include "Platform/LocalFolder.h"
#include "Platform/ResourceLoader.h"
#include "Services/Feeds/FeedFormat.h"
#include "Services/Feeds/SignedDocuments.h"
#include "Services/Updates/LocalAppsManager.h"
#include "Services/Updates/UpdateChecker.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryFile>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace Velmora {

using Platform::HttpClient;
using Platform::Launcher;
using Platform::LocalFolder;

namespace {

void Report(const ProgressHandler& progress, DownloadProgress::State state, qint64 copied = 0,
            std::optional<qint64> total = std::nullopt)
{
    if (progress)
        progress(DownloadProgress{state, copied, total});
}

// Reports the end of a run, however it ends.
class IdleOnExit
{
public:
    explicit IdleOnExit(const ProgressHandler& progress) : _progress(progress) {}
    ~IdleOnExit() { Report(_progress, DownloadProgress::State::Idle); }
    IdleOnExit(const IdleOnExit&) = delete;
    IdleOnExit& operator=(const IdleOnExit&) = delete;

private:
    const ProgressHandler& _progress;
};

// The address as an absolute URL; a text that is not one is a failure.
QString AbsoluteAddress(const QString& text)
{
    const QUrl url(text);
    if (text.isEmpty() || !url.isValid() || url.isRelative() || url.host().isEmpty())
        throw Error(QStringLiteral("\"%1\" is not an absolute address.").arg(text));
    return text;
}

// The first element of "versions" whose "version" is exactly `version`: its "app_file". Elements are read with
// typed access, so an element that is not an object, or lacks a text "version", fails the update.
QString PackageFileFor(const QByteArray& entryJson, const QString& version)
{
    const std::optional<Json::Value> root = Json::TryParse(entryJson);
    if (!root || !root->IsObject())
        return QString();
    const Json::Object entry = root->GetObject();
    const std::optional<Json::Value> versions = entry.TryGet(Feed::EntryKey::Versions);
    if (!versions)
        return QString();
    for (const Json::Value element : versions->GetArray()) {
        const Json::Object item = element.GetObject();
        if (item.Get(Feed::VersionKey::Version).GetString() == version)
            return item.Get(Feed::VersionKey::AppFile).GetString();
    }
    return QString();
}

} // namespace

double DownloadProgress::Percent() const noexcept
{
    if (!Total || *Total <= 0)
        return 0.0;
    return std::clamp(double(Copied) / double(*Total) * 100.0, 0.0, 100.0);
}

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

QString PackageInstaller::VersionToRecord(const AppItem& app, const std::optional<AppVersionInfo>& selectedVersion)
{
    return selectedVersion && !selectedVersion->Version.isEmpty() ? selectedVersion->Version : app.Version;
}

QCoro::Task<qint64> PackageInstaller::DownloadToFileAsync(QString address, QString path, ProgressHandler progress)
{
    const QString shown = QDir::toNativeSeparators(path);
    const QFileInfo target(path);
    // The body goes to a new temporary file beside the target (created exclusively, so an existing link there is
    // never followed); it is removed on any failure and renamed over the target only when the whole body arrived.
    QTemporaryFile file(target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX.part").arg(target.fileName())));
    if (!file.open())
        throw Error(QStringLiteral("Cannot write %1: %2").arg(shown, file.errorString()));

    HttpClient client;
    const std::unique_ptr<Platform::HttpResponse> response = co_await client.GetAsync(address);
    const std::optional<qint64> length = response->ContentLength();
    if (length) {
        const QStorageInfo storage(target.absolutePath());
        if (storage.isValid() && storage.bytesAvailable() >= 0 && *length > storage.bytesAvailable())
            throw Error(QStringLiteral("The package needs %1 MB, but only %2 MB are free for %3.")
                            .arg(QString::number(double(*length) / 1048576.0, 'f', 1),
                                 QString::number(double(storage.bytesAvailable()) / 1048576.0, 'f', 1), shown));
    }
    Report(progress, DownloadProgress::State::Copying, 0, length);

    qint64 total = 0;
    QByteArray buffer;
    for (;;) {
        // Fill a whole buffer before writing it, so that progress moves in steps of the buffer's size.
        buffer.clear();
        while (buffer.size() < BufferSize) {
            const QByteArray part = co_await response->ReadChunkAsync(BufferSize - buffer.size());
            if (part.isEmpty())
                break;
            if (buffer.isEmpty())
                buffer = part; // most reads bring a whole buffer: no copy
            else
                buffer += part;
        }
        if (buffer.isEmpty())
            break;
        if (file.write(buffer) != buffer.size() || !file.flush())
            throw Error(QStringLiteral("Cannot write %1: %2").arg(shown, file.errorString()));
        total += buffer.size();
        Report(progress, DownloadProgress::State::Copying, total, length);
    }
    if (!file.flush() || fsync(file.handle()) != 0)
        throw Error(QStringLiteral("Cannot write %1: %2").arg(shown, file.errorString()));
    // A temporary file is private to its owner; the package is an ordinary download that the system's installer,
    // which may run as another user, must be able to read.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                        | QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    file.close();
    // rename() replaces whatever has the target's name (a link included) instead of writing through it.
    std::error_code renameError;
    std::filesystem::rename(QFile::encodeName(file.fileName()).toStdString(), QFile::encodeName(path).toStdString(),
                            renameError);
    if (renameError)
        throw Error(QStringLiteral("Cannot write %1: %2").arg(shown, QString::fromLocal8Bit(renameError.message())));
    file.setAutoRemove(false);
    co_return total;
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
                                                                     ProgressHandler progress)
{
    const QString text = DownloadAddress(app.get(), selectedVersion);
    IdleOnExit idle(progress);
    Report(progress, DownloadProgress::State::Busy);

    InstallResult result;
    try {
        result.Address = AbsoluteAddress(text);
        result.FileName = FileNameFromAddress(result.Address);
        if (IsXapPackage(result.FileName)) {
            result.Result = InstallResult::Outcome::XapPackage;
            co_return result;
        }
        result.File = LocalFolder::PathInFolder(LocalFolder::PackagesPath(), result.FileName);
        co_await DownloadToFileAsync(result.Address, result.File, progress);
    } catch (const Error& error) {
        throw PackageError::Make(PackageError::Kind::DownloadFailed, error.Message());
    }

    Report(progress, DownloadProgress::State::Busy);
    co_await LaunchPackageAsync(result.File, PackageError::Kind::LaunchFailed);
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
    co_return result;
}

QCoro::Task<SaveResult> PackageInstaller::SaveXapFileAsync(QString address, QString fileName, QString folder,
                                                           ProgressHandler progress)
{
    IdleOnExit idle(progress);
    Report(progress, DownloadProgress::State::Busy);
    SaveResult result;
    try {
        result.Folder = QDir::toNativeSeparators(QDir(folder).absolutePath());
        if (!QDir(result.Folder).exists())
            throw Error(QStringLiteral("The folder %1 does not exist.").arg(result.Folder));
        result.File = LocalFolder::PathInFolder(result.Folder, fileName);
        co_await DownloadToFileAsync(AbsoluteAddress(address), result.File, progress);
    } catch (const Error& error) {
        throw PackageError::Make(PackageError::Kind::SaveFailed, error.Message());
    }
    result.SavedNotice = Notice::FromResource(QStringLiteral("(＾▽＾)"), QStringLiteral("FileSavedDir"), result.Folder);
    co_return result;
}

QCoro::Task<InstallResult> PackageInstaller::InstallUpdateAsync(UpdateableApp update, ProgressHandler progress)
{
    InstallResult result;
    if (update.AppUrl.isEmpty())
        co_return result;
    IdleOnExit idle(progress);
    Report(progress, DownloadProgress::State::Busy);

    try {
        HttpClient client;
        const QByteArray entry = co_await Feed::SignedDocuments::GetCheckedAsync(
            client, update.RepositoryUrl, Feed::UncachedAddress(Feed::EntryUrlInFolder(update.AppUrl)),
            Feed::SignedDocuments::Kind::Entry, false); // a refusal is this update's failure, said by its dialog
        const QString fileName = PackageFileFor(entry, update.NewVersion);
        if (fileName.isEmpty())
            throw PackageError::Make(PackageError::Kind::PackagePathMissing);

        result.FileName = fileName;
        result.Address = Feed::PackageUrlInFolder(update.AppUrl, fileName);
        result.File = LocalFolder::PathInFolder(LocalFolder::PackagesPath(), fileName);
        co_await DownloadToFileAsync(result.Address, result.File, progress);

        Report(progress, DownloadProgress::State::Busy);
        co_await LaunchPackageAsync(result.File, PackageError::Kind::UpdateLaunchFailed);
        result.Result = InstallResult::Outcome::Launched;
        co_await LocalAppsManager::RegisterInstalledAppAsync(update.Id, update.Name, update.Icon, update.NewVersion,
                                                             update.RepositoryUrl, update.AppUrl);
        result.Recorded = true;
        // Installed: the remembered list must not offer it again when the installed page opens next.
        UpdateChecker::RemoveCachedUpdate(update);
    } catch (const PackageError&) {
        throw;
    } catch (const Error& error) {
        throw PackageError::Make(PackageError::Kind::UpdateFailed, error.Message());
    }
    co_return result;
}

} // namespace Velmora
