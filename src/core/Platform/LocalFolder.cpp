#include "LocalFolder.h"

#include "Clock.h"
#include "Error.h"
#include "Text.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMutex>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

namespace Velmora::Platform {

namespace {

// The folder's process-wide state: where it is (and how often that changed), the reports of files kept aside
// that nobody has taken yet, and how long a state lock waits.
struct FolderState
{
    QMutex PathMutex;
    QString Path;
    std::atomic<quint64> PathVersion{0};
    QMutex ReportsMutex;
    QStringList Reports;
    std::atomic<qint64> LockWaitMs{LocalFolder::DefaultLockWait.count()};
};
FolderState g_folder;

// Why nothing can be written into the folder, or an empty text when a small write works.
QString WhyNotWritable(const QString& folder)
{
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".write-check-XXXXXX")));
    if (!probe.open())
        return probe.errorString();
    if (probe.write("\n", 1) != 1 || !probe.flush())
        return probe.errorString();
    return QString();
}

} // namespace

QString LocalFolder::Path()
{
    QMutexLocker lock(&g_folder.PathMutex);
    if (g_folder.Path.isEmpty()) {
        g_folder.Path = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        if (g_folder.Path.isEmpty())
            g_folder.Path = QDir::homePath() + QStringLiteral("/.local/share/velmora");
        QDir().mkpath(g_folder.Path);
    }
    return g_folder.Path;
}

void LocalFolder::SetPath(const QString& path)
{
    const QString absolute = QDir(path).absolutePath();
    QDir().mkpath(absolute);
    QMutexLocker lock(&g_folder.PathMutex);
    if (g_folder.Path != absolute) {
        g_folder.Path = absolute;
        ++g_folder.PathVersion;
    }
}

QString LocalFolder::PathOfArgument(const QString& decoded)
{
#ifdef Q_OS_LINUX
    if (!decoded.contains(QChar(QChar::ReplacementCharacter)))
        return decoded;
    QFile commandLine(QStringLiteral("/proc/self/cmdline"));
    if (!commandLine.open(QIODevice::ReadOnly))
        return decoded;
    const QList<QByteArray> arguments = commandLine.readAll().split('\0');
    for (const QByteArray& argument : arguments) {
        // the value alone, or the value of "--option=value"
        const qsizetype equals = argument.indexOf('=');
        for (const QByteArray& raw : {argument, equals >= 0 ? argument.mid(equals + 1) : QByteArray()}) {
            if (raw.isEmpty() || QString::fromUtf8(raw) != decoded)
                continue;
            for (qsizetype slash = raw.indexOf('/', 1); slash > 0; slash = raw.indexOf('/', slash + 1))
                ::mkdir(raw.left(slash).constData(), 0700);
            ::mkdir(raw.constData(), 0700);
            // Kept open for the whole run, and across a restart, which takes the same path.
            const int folder = ::open(raw.constData(), O_RDONLY | O_DIRECTORY);
            if (folder >= 0)
                return QStringLiteral("/proc/self/fd/%1").arg(folder);
        }
    }
#endif
    return decoded;
}

quint64 LocalFolder::PathVersion() noexcept
{
    return g_folder.PathVersion.load();
}

QString LocalFolder::PlainName(const QString& outsideName)
{
    QString name = outsideName;
    const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (cut >= 0)
        name = name.mid(cut + 1);
    name = name.trimmed();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return QString();
    }
    return name;
}

QString LocalFolder::PathInFolder(const QString& folder, const QString& outsideName)
{
    const QString name = PlainName(outsideName);
    if (name.isEmpty())
        throw Error(QStringLiteral("\"%1\" is not a usable file name.").arg(outsideName));
    return QDir(folder).filePath(name);
}

bool LocalFolder::IsWritable()
{
#ifdef Q_OS_UNIX
    // access() asks the system itself, which also knows a file system mounted read-only (where permission bits
    // alone would say yes to root).
    return ::access(QFile::encodeName(Path()).constData(), W_OK) == 0;
#else
    return QFileInfo(Path()).isWritable();
#endif
}

bool LocalFolder::Exists(const QString& name)
{
    return QFile::exists(PathInFolder(Path(), name));
}

QByteArray LocalFolder::ReadText(const QString& name)
{
    // The same guards as a state file: a pipe or a device in its place must not block the reader.
    std::optional<QByteArray> text = ReadStateFile(name);
    if (!text)
        throw Error(QStringLiteral("Cannot read %1: the file does not exist").arg(name));
    return std::move(*text);
}

void LocalFolder::WriteText(const QString& name, const QByteArray& utf8)
{
    WriteFileAtomically(PathInFolder(Path(), name), utf8);
}

void LocalFolder::WriteFileAtomically(const QString& path, const QByteArray& utf8)
{
    AtomicFile file(path);
    file.Write(utf8);
    file.Commit();
}

LocalFolder::AtomicFile::AtomicFile(const QString& path, Sync sync) : _path(path), _sync(sync)
{
    // Never written through a link (the link's target would be replaced, wherever it is) and never over a
    // folder, a pipe or a device: only a regular file, or nothing, is replaced.
    const QFileInfo target(path);
    if (target.isSymLink() || (target.exists() && !target.isFile()))
        Fail(QStringLiteral("it is not a regular file"));
    // Unbuffered, so that a write the disk cannot hold fails at once rather than in the last flush, after which
    // QSaveFile would still rename the short temporary over the good file.
    _file = std::make_unique<QSaveFile>(path);
    _file->setDirectWriteFallback(false);
    if (!_file->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        Fail(_file->errorString());
}

LocalFolder::AtomicFile::~AtomicFile()
{
    if (_file)
        _file->cancelWriting();
}

void LocalFolder::AtomicFile::Write(QByteArrayView bytes)
{
    if (!_file)
        Fail(QStringLiteral("the file was already committed"));
    // A short write is tried again for the rest, which then fails with the reason (a full disk, say).
    for (qint64 written = 0; written < bytes.size();) {
        const qint64 more = _file->write(bytes.constData() + written, bytes.size() - written);
        if (more <= 0)
            Fail(_file->errorString());
        written += more;
    }
}

void LocalFolder::AtomicFile::Commit()
{
    if (!_file)
        Fail(QStringLiteral("the file was already committed"));
    // Synced before the rename, so that a crash leaves either the old file or the whole new one.
#ifdef Q_OS_UNIX
    if (_sync == Sync::BeforeRename && ::fsync(_file->handle()) != 0)
        Fail(QString::fromLocal8Bit(std::strerror(errno)));
#endif
    if (!_file->commit())
        Fail(_file->errorString());
    _file.reset();
}

void LocalFolder::AtomicFile::Fail(const QString& reason) const
{
    throw Error(QStringLiteral("Cannot write %1: %2").arg(_path, reason));
}

void LocalFolder::CommitTemporary(QFile& file, const QString& temporary, const QString& path)
{
    auto fail = [&path](const QString& reason) { return Error(QStringLiteral("Cannot write %1: %2").arg(path, reason)); };
    if (!file.flush())
        throw fail(file.errorString());
#ifdef Q_OS_UNIX
    if (::fsync(file.handle()) != 0)
        throw fail(QString::fromLocal8Bit(std::strerror(errno)));
#endif
    file.close();
    // rename() replaces the name itself: a link there is replaced, never written through.
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0)
        throw fail(QString::fromLocal8Bit(std::strerror(errno)));
}

void LocalFolder::Delete(const QString& name)
{
    QFile::remove(PathInFolder(Path(), name));
}

QString LocalFolder::PackagesPath()
{
    const QString path = QDir(Path()).filePath(QStringLiteral("packages"));
    QDir().mkpath(path);
    return path;
}

LocalFolder::GuardedRead LocalFolder::OpenGuarded(QFile& file, const QString& path, Links links, QIODevice::OpenMode mode)
{
    GuardedRead read;
    const QFileInfo info(path);
    using Outcome = GuardedRead::Outcome;
    if (info.isSymLink() && links == Links::Refused)
        read.Result = Outcome::Link;
    else if (!info.exists())
        read.Result = Outcome::Missing;
    else if (!info.isFile())
        read.Result = Outcome::NotRegular;
    else {
        read.Size = info.size();
        file.setFileName(path);
        read.Result = file.open(mode) ? Outcome::Read : Outcome::Unreadable;
        read.Reason = read.Ok() ? QString() : file.errorString();
    }
    return read;
}

LocalFolder::GuardedRead LocalFolder::ReadGuarded(const QString& path, qint64 maxBytes, Links links)
{
    using Outcome = GuardedRead::Outcome;
    QFile file;
    GuardedRead read = OpenGuarded(file, path, links);
    if (!read.Ok())
        return read;
    if (read.Size > maxBytes) {
        read.Result = Outcome::TooLarge;
        return read;
    }
    // Read as much as the file holds (asking for the whole limit at once would reserve all of it for every read),
    // and never more than the limit.
    QByteArray bytes;
    bytes.reserve(qsizetype(read.Size));
    char chunk[65536];
    for (qint64 got; bytes.size() <= maxBytes && (got = file.read(chunk, sizeof chunk)) > 0;)
        bytes.append(chunk, qsizetype(got));
    if (bytes.size() > maxBytes)
        read.Result = Outcome::TooLarge;
    else if (file.error() != QFileDevice::NoError) {
        read.Result = Outcome::Unreadable;
        read.Reason = file.errorString();
    } else
        read.Bytes = std::move(bytes);
    return read;
}

std::optional<QByteArray> LocalFolder::ReadStateFile(const QString& name)
{
    // A link is not followed: the next save would replace the file it points at, wherever that is.
    GuardedRead read = ReadGuarded(PathInFolder(Path(), name), MaxStateFileBytes);
    switch (read.Result) {
    case GuardedRead::Outcome::Read: break;
    case GuardedRead::Outcome::Missing: return std::nullopt;
    case GuardedRead::Outcome::Link: throw Error(QStringLiteral("%1 is a symbolic link").arg(name));
    case GuardedRead::Outcome::NotRegular: throw Error(QStringLiteral("%1 is not a regular file").arg(name));
    case GuardedRead::Outcome::TooLarge:
        throw Error(QStringLiteral("%1 is larger than %2").arg(name, Text::SizeText(MaxStateFileBytes)));
    case GuardedRead::Outcome::Unreadable: throw Error(QStringLiteral("%1 cannot be read: %2").arg(name, read.Reason));
    }
    return Text::FromUtf8Lossy(std::move(read.Bytes));
}

bool LocalFolder::KeepAside(const QString& name, const QString& reason)
{
    const QString folder = Path();
    PathInFolder(folder, name); // the one check of a name
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    const QString stamp = Clock::Now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString keptName = attempt == 0 ? QStringLiteral("%1.unreadable-%2%3").arg(base, stamp, extension)
                                              : QStringLiteral("%1.unreadable-%2-%3%4").arg(base, stamp).arg(attempt).arg(extension);
        const QString target = PathInFolder(folder, keptName);
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
            continue;
        // A rename moves what is there, whatever it is (a folder, a pipe), without opening it.
        if (!QDir(folder).rename(name, keptName))
            return false;
        QMutexLocker lock(&g_folder.ReportsMutex);
        g_folder.Reports.append(QStringLiteral("%1 could not be read (%2). It was kept as %3 and a fresh %1 is used.")
                             .arg(name, reason, QDir::toNativeSeparators(QDir(folder).filePath(keptName))));
        return true;
    }
    return false;
}

QStringList LocalFolder::TakeKeptAsideReports()
{
    QMutexLocker lock(&g_folder.ReportsMutex);
    return std::exchange(g_folder.Reports, QStringList());
}

void LocalFolder::SetLockWait(std::chrono::milliseconds wait)
{
    g_folder.LockWaitMs.store(wait.count());
}

struct LocalFolder::StateLock::Held
{
    explicit Held(const QString& path) : File(path) {}
    QLockFile File;
};

LocalFolder::StateLock::StateLock(const QString& name)
{
    const QString path = PathInFolder(Path(), name + QStringLiteral(".lock"));
    auto held = std::make_unique<Held>(path);
    // A lock left by a process that died is taken over at once (QLockFile checks its process); one held by a live
    // process is waited for, but not forever.
    // QLockFile's own wait sleeps longer and longer (up to seconds) between tries, which starves a waiter behind
    // a queue of short holders: it is asked for short waits of its own instead, until the wait is over. The
    // operations that may wait here run on the thread pool (the installed list's) or are rare and short (settings).
    const qint64 wait = g_folder.LockWaitMs.load();
    const QDeadlineTimer deadline(wait);
    constexpr std::chrono::milliseconds Try{5};
    bool locked = held->File.tryLock(0);
    while (!locked && held->File.error() == QLockFile::LockFailedError && !deadline.hasExpired())
        locked = held->File.tryLock(int(std::min<qint64>(Try.count(), std::max<qint64>(deadline.remainingTime(), 0))));
    if (!locked) {
        if (held->File.error() == QLockFile::LockFailedError)
            throw Error(QStringLiteral("%1 is being changed by another Velmora program; it was still busy after %2 "
                                       "seconds.")
                            .arg(name)
                            .arg(double(wait) / 1000.0));
        // Most often the folder cannot be written at all (read-only, or another user's): the change cannot be
        // saved, and the message says so.
        if (held->File.error() == QLockFile::PermissionError)
            throw Error(QStringLiteral("Cannot save %1: the folder %2 cannot be written to.")
                            .arg(name, QDir::toNativeSeparators(Path())));
        // The lock file could not be written (a full disk, most often): a plain write says why.
        const QString why = WhyNotWritable(Path());
        if (!why.isEmpty())
            throw Error(QStringLiteral("Cannot save %1 in %2: %3").arg(name, QDir::toNativeSeparators(Path()), why));
        throw Error(QStringLiteral("Cannot lock %1 in %2.").arg(name, QDir::toNativeSeparators(Path())));
    }
    _held = std::move(held);
}

LocalFolder::StateLock::~StateLock() = default;

} // namespace Velmora::Platform
