#pragma once

#include "Models/AppItem.h"
#include "Models/UpdateableApp.h"
#include "Services/Notice.h"
#include "Services/Packages/PackageDownload.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace Velmora {

// The job a run reports to and can be cancelled through; a run given none makes its own.
using DownloadJob = std::shared_ptr<PackageDownload>;

// The outcomes of the package pipeline that a page reports with a dialog other than a plain success.
class PackageError : public NoticeError
{
public:
    enum class Kind {
        NoApplication,      // no application shown
        NoDownloadUrl,      // the application has no download address
        DownloadFailed,     // the installing path failed: address, network, status, storage or copy
        LaunchFailed,       // the launcher reported failure, or the file is no package; nothing was recorded
        XapNotSupported,    // a ".xap" package and no folder to save it into
        SaveFailed,         // the saving path failed
        PackagePathMissing, // the update's entry.json names no package for the offered version
        UpdateLaunchFailed, // the update's package could not be launched
        UpdateFailed,       // the update failed: network, status, entry.json shape, storage
    };

    PackageError(Kind kind, Velmora::Notice notice, QString detail = QString(), QString file = QString())
        : NoticeError(std::move(notice)), _kind(kind), _detail(std::move(detail)), _file(std::move(file))
    {
    }

    Kind GetKind() const noexcept { return _kind; }
    // The underlying failure's own message, when the notice carries one.
    const QString& Detail() const noexcept { return _detail; }
    // The downloaded file, when the failure came after the download.
    const QString& File() const noexcept { return _file; }

    static PackageError Make(Kind kind, const QString& detail = QString(), const QString& file = QString());

private:
    Kind _kind;
    QString _detail;
    QString _file;
};

// The result of a run of the installing path.
struct InstallResult
{
    enum class Outcome {
        Launched,   // downloaded and handed to the installer
        XapPackage, // a ".xap" package: nothing was downloaded; the page asks whether to save it (XapNotice)
        NotStarted, // an update without an application address: nothing happens
    };
    Outcome Result = Outcome::NotStarted;
    QString Address;  // the absolute download address
    QString Sha256;   // the checksum given beside that address (lower-case hexadecimal), empty when none is
    QString FileName; // the file name the address gives (before it is made safe)
    QString File;     // the downloaded file
    bool Recorded = false;
    QString RecordFailure; // why a package that was handed over could not be recorded
};

// The result of saving a ".xap" package into a folder.
struct SaveResult
{
    QString File;   // full path of the saved file
    QString Folder; // full path of the folder
    Velmora::Notice SavedNotice;
};

// Downloads a package and hands it to the system's installer, or saves a ".xap" package into a folder, and
// records what was handed over. The details page, the installed page and the command line use it, each run through
// a PackageDownload job that they watch and may cancel; every outcome they show in a dialog is a PackageError (or
// the notices below), and a cancelled run throws DownloadCancelled, which shows nothing.
//
// A file name from outside (a decoded address segment, an "app_file") never places a file outside the folder it is
// meant for: its last plain segment is used, and a name with no plain segment fails. A download is written to a
// hidden partial file that replaces the file of the same name only when the whole body arrived.
class PackageInstaller
{
public:
    static constexpr qint64 BufferSize = PackageDownload::BufferSize;
    static constexpr const char* DefaultFileName = "downloaded_app.appx";

    // The last segment of the address's path, percent escapes decoded; DefaultFileName when it is empty.
    static QString FileNameFromAddress(const QString& address);
    // True when the name's extension is ".xap", in any letter case.
    static bool IsXapPackage(const QString& fileName);

    // The download button's address: the selected version's when it has one, else the application's.
    // Throws PackageError (NoApplication, NoDownloadUrl).
    static QString DownloadAddress(const AppItem* app, const std::optional<AppVersionInfo>& selectedVersion);
    // The checksum beside the address DownloadAddress gives: the selected version's when its address is used, else
    // the application's; empty when the feed gives none.
    static QString ExpectedSha256(const AppItem& app, const std::optional<AppVersionInfo>& selectedVersion);
    // The version recorded after a successful launch: the selected version's text when set, else the application's.
    static QString VersionToRecord(const AppItem& app, const std::optional<AppVersionInfo>& selectedVersion);

    // The download button: the installing path for every package but ".xap" (result XapPackage, nothing fetched).
    // A package whose checksum is known (ExpectedSha256) is checked as it streams in; one that does not match is
    // deleted before it is handed over, and fails the run as DownloadFailed with a message naming the checksum.
    // A launch that fails throws PackageError(LaunchFailed); any other failure PackageError(DownloadFailed).
    static QCoro::Task<InstallResult> DownloadAndInstallAsync(AppItemPtr app,
                                                              std::optional<AppVersionInfo> selectedVersion,
                                                              DownloadJob job = {});
    // Saves the package at `address` into `folder` under `fileName`, checked against `sha256` when one is given
    // (InstallResult::Sha256). Throws PackageError(SaveFailed).
    static QCoro::Task<SaveResult> SaveXapFileAsync(QString address, QString fileName, QString folder,
                                                    DownloadJob job = {}, QString sha256 = QString());
    // The installed page's single update: the offered version's "app_file" from the application's entry.json,
    // downloaded into the local folder (checked against the version's "sha256" when it has one), launched and
    // recorded; once recorded it leaves UpdateChecker's remembered list. Of a signed repository, only a package its
    // signed index vouches for is installed (see EntryDetails::GetBoundEntryAsync). Throws PackageError (PackagePathMissing, UpdateLaunchFailed, UpdateFailed).
    static QCoro::Task<InstallResult> InstallUpdateAsync(UpdateableApp update, DownloadJob job = {});

    // Fetches `address` (a success status required) into the file `path` with a job of its own (see
    // PackageDownload::DownloadToFileAsync). Returns the number of bytes written; throws Error with the failure's
    // own message.
    static QCoro::Task<qint64> DownloadToFileAsync(QString address, QString path);

    // The dialog that asks what to do with a ".xap" package: primary button saves it.
    static Velmora::Notice XapNotice();
};

} // namespace Velmora
