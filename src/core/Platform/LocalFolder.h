#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

class QFile;
class QSaveFile;

namespace Velmora::Platform {

// The application's local folder: the files the application keeps (registry, installed list, settings) live
// directly inside it; downloaded packages live in its "packages" folder, so that a package can never take the name
// of one of those files.
class LocalFolder
{
public:
    // The folder in use: the one set with SetPath, else the platform's per-user application data location.
    static QString Path();
    // Uses another folder (the programs' --data-dir); it is created when missing.
    static void SetPath(const QString& path);
    // The folder a program argument names, as the user gave it. Arguments reach the program decoded as UTF-8, so a
    // name that is not valid UTF-8 arrives changed (its stray bytes replaced) and would name another folder: the
    // argument's own bytes are found among the process's, the folder is created when missing and opened, and the
    // path returned reaches it through the open descriptor (inherited by a restarted program). Any other name is
    // returned as it is.
    static QString PathOfArgument(const QString& decoded);
    // A number that changes whenever SetPath moves to another folder: what was read from the folder in use can be
    // checked against it without taking and comparing the path.
    static quint64 PathVersion() noexcept;

    // The one place that turns a name from outside (a download's file name, a repository's "app_file") into a path:
    // only the last plain segment of the name is kept, so the file always lands directly inside `folder`. Throws
    // Error when no plain name remains ("", ".", "..", or a name ending in a separator).
    static QString PathInFolder(const QString& folder, const QString& outsideName);
    // The last plain segment of an outside name, or an empty text when there is none.
    static QString PlainName(const QString& outsideName);

    // Whether files can be created in the folder in use (false for a read-only folder or file system).
    static bool IsWritable();

    static bool Exists(const QString& name);
    // The whole file as valid UTF-8; throws Error when the file is missing or unreadable, and (as ReadStateFile)
    // when it is not a regular file or is larger than MaxStateFileBytes.
    static QByteArray ReadText(const QString& name);
    // Replaces the whole file atomically: a temporary is written, then renamed over the old file. Throws Error.
    static void WriteText(const QString& name, const QByteArray& utf8);
    static void Delete(const QString& name);

    // Writes `utf8` to the absolute `path` atomically. Throws Error.
    static void WriteFileAtomically(const QString& path, const QByteArray& utf8);

    // A file replaced atomically, written in parts: the parts go to a temporary beside the file, which replaces it
    // only on Commit, after everything was written and synced. Dropped without Commit (or when anything fails), the
    // temporary is discarded and the previous file stays as it was. Only a regular file, or nothing, is replaced,
    // never a link, a folder or a device. Throws Error naming the path and the reason.
    class AtomicFile
    {
    public:
        // Whether Commit waits for the content to reach the disk before the rename. A file that carries its own
        // checksum (and can be made again) may skip the wait: after a crash it is whole, or found damaged and
        // ignored. Every other file waits, so that a crash leaves the old file or the whole new one.
        enum class Sync { BeforeRename, No };
        explicit AtomicFile(const QString& path, Sync sync = Sync::BeforeRename);
        ~AtomicFile();
        AtomicFile(const AtomicFile&) = delete;
        AtomicFile& operator=(const AtomicFile&) = delete;

        void Write(QByteArrayView bytes);
        void Commit();

    private:
        [[noreturn]] void Fail(const QString& reason) const;
        QString _path;
        Sync _sync;
        std::unique_ptr<QSaveFile> _file;
    };

    // The last step of an atomic write that made its own temporary (a download's partial file): `file`, open on
    // `temporary` in the same folder as `path` and written whole, is synced to the disk, closed and renamed over
    // `path`, so that a crash leaves the old file or the whole new one. The rename replaces whatever has that name,
    // a link included, instead of writing through it. Throws Error naming the path and the reason.
    static void CommitTemporary(QFile& file, const QString& temporary, const QString& path);

    // The folder downloaded packages are written to, created when missing.
    static QString PackagesPath();

    // A file whose place the outside may have filled with anything, read with guards: only a regular file is
    // opened (a pipe or a device would block the reader or never end), a link only when `links` allows it, and
    // never more than `maxBytes` are read, even when the file grows meanwhile.
    enum class Links { Refused, Followed };
    struct GuardedRead
    {
        enum class Outcome { Read, Missing, Link, NotRegular, TooLarge, Unreadable };
        Outcome Result = Outcome::Missing;
        QByteArray Bytes; // Read by ReadGuarded: the whole file
        qint64 Size = -1; // the file's size, once it was found a regular file
        QString Reason;   // Unreadable: the system's words
        bool Ok() const noexcept { return Result == Outcome::Read; }
    };
    static GuardedRead ReadGuarded(const QString& path, qint64 maxBytes, Links links = Links::Refused);
    // Opens `file` (named `path`) under the same guards without reading it: Outcome::Read when it is open.
    static GuardedRead OpenGuarded(QFile& file, const QString& path, Links links = Links::Refused,
                                   QIODevice::OpenMode mode = QIODevice::ReadOnly);

    // The largest state file read; a larger one is unreadable.
    static constexpr qint64 MaxStateFileBytes = 64LL * 1024 * 1024;
    // A state file of the local folder: nothing when it does not exist; its content (as valid UTF-8) when it is a
    // regular file no larger than MaxStateFileBytes. Throws Error, naming why, for anything else (a folder, a
    // device, a pipe, a file too large or unreadable): such a file is never opened, so it cannot block.
    static std::optional<QByteArray> ReadStateFile(const QString& name);
    // Keeps a damaged state file aside: it is renamed to "<base>.unreadable-<time>.<ext>" in the same folder, never
    // deleted, and the user is told once (see TakeKeptAsideReports). Returns false when it could not be renamed.
    static bool KeepAside(const QString& name, const QString& reason);
    // What was kept aside since the last call, one sentence each, for the user; the list is emptied.
    static QStringList TakeKeptAsideReports();

    // How long StateLock waits for another process before it fails.
    static constexpr std::chrono::milliseconds DefaultLockWait{10000};
    static void SetLockWait(std::chrono::milliseconds wait);

    // Holds the lock of one state file across processes (a lock file beside it) for a whole load-change-save, so
    // that two programs working on one folder never lose each other's changes. Throws Error when the lock cannot be
    // had within the wait.
    class StateLock
    {
    public:
        explicit StateLock(const QString& name);
        ~StateLock();
        StateLock(const StateLock&) = delete;
        StateLock& operator=(const StateLock&) = delete;

    private:
        struct Held;
        std::unique_ptr<Held> _held;
    };
};

} // namespace Velmora::Platform
