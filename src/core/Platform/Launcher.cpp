#include "Launcher.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>

#include <QCoro/QCoroProcess>

namespace Velmora::Platform {

namespace {

// The handler a test or the command line put in place of the desktop's, guarded by its mutex.
struct LauncherState
{
    QMutex Mutex;
    Launcher::Handler Handler;
};
LauncherState g_launcher;

QCoro::Task<bool> OpenWithDesktopHandler(QString filePath)
{
    return Launcher::RunAsync(QStringLiteral("xdg-open"), {filePath});
}

QCoro::Task<bool> RunCommand(QStringList command, QString filePath)
{
    if (command.isEmpty())
        co_return false;
    const QString program = command.takeFirst();
    command.append(filePath);
    co_return co_await Launcher::RunAsync(program, command);
}

} // namespace

bool Launcher::HasPackageExtension(const QString& fileName)
{
    for (const char* extension : PackageExtensions) {
        if (fileName.endsWith(QLatin1String(extension), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

std::optional<QString> Launcher::RefusalFor(const QString& filePath)
{
    // Only what is a package is handed over; a list of types to refuse could never be complete. A package is a
    // regular file whose name ends in a package extension and whose content is a zip archive.
    const QFileInfo info(filePath);
    const QString name = info.fileName();
    if (!info.isFile() || info.isSymLink())
        return QStringLiteral("%1 is not a package file.").arg(name);
    if (name.startsWith(QLatin1Char('.')))
        return QStringLiteral("%1 is a hidden file, not a package, and is not opened.").arg(name);
    if (!HasPackageExtension(name))
        return QStringLiteral("%1 is not a package (its name does not end in .appx, .appxbundle, .msix, "
                              ".msixbundle or .xap) and is not opened.")
            .arg(name);
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("%1 cannot be read: %2").arg(name, file.errorString());
    // A zip archive starts with its first local file header.
    if (file.read(4) != QByteArrayLiteral("PK\x03\x04"))
        return QStringLiteral("%1 is not a package (its content is not a zip archive) and is not opened.").arg(name);
    return std::nullopt;
}

QCoro::Task<bool> Launcher::LaunchFileAsync(QString filePath)
{
    if (RefusalFor(filePath))
        co_return false;
    Handler handler;
    {
        QMutexLocker lock(&g_launcher.Mutex);
        handler = g_launcher.Handler;
    }
    if (!handler)
        co_return co_await OpenWithDesktopHandler(std::move(filePath));
    co_return co_await handler(std::move(filePath));
}

void Launcher::SetHandler(Handler handler)
{
    QMutexLocker lock(&g_launcher.Mutex);
    g_launcher.Handler = std::move(handler);
}

Launcher::Handler Launcher::CommandHandler(const QString& command)
{
    const QStringList parts = QProcess::splitCommand(command);
    return [parts](QString filePath) { return RunCommand(parts, std::move(filePath)); };
}

QCoro::Task<bool> Launcher::RunAsync(QString program, QStringList arguments)
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const bool started = co_await qCoro(process).start(program, arguments, QIODevice::ReadOnly);
    if (!started)
        co_return false;
    if (process.state() != QProcess::NotRunning)
        co_await qCoro(process).waitForFinished(-1);
    co_return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace Velmora::Platform
