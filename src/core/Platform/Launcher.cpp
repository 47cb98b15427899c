#include "Launcher.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QMutex>
#include <QProcess>

#include <QCoro/QCoroProcess>

namespace Velmora::Platform {

namespace {

QMutex g_mutex;
Launcher::Handler g_handler;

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

// Types the system would run, or hand to something that runs them, instead of installing. Scripting languages are
// named one by one rather than through their common parent "application/x-executable", which JSON and JavaScript
// also descend from.
bool IsRunnable(const QMimeType& type)
{
    if (type.name() == QLatin1String("application/x-executable"))
        return true;
    static const char* const runnable[] = {
        "application/x-desktop",        "application/x-shellscript",       "application/x-sharedlib",
        "application/x-pie-executable", "application/x-ms-dos-executable", "application/x-msdownload",
        "application/x-ms-shortcut",    "application/x-bat",               "application/x-mswinurl",
        "application/x-perl",           "application/x-ruby",              "text/x-python",
        "text/x-lua",                   "application/x-awk",               "application/vnd.appimage",
        "application/x-iso9660-appimage",
    };
    for (const char* name : runnable) {
        if (type.inherits(QString::fromLatin1(name)))
            return true;
    }
    return false;
}

} // namespace

std::optional<QString> Launcher::RefusalFor(const QString& filePath)
{
    const QFileInfo info(filePath);
    const QString name = info.fileName();
    if (!info.isFile() || info.isSymLink())
        return QStringLiteral("%1 is not a package file.").arg(name);
    if (name.startsWith(QLatin1Char('.')))
        return QStringLiteral("%1 is a hidden file, not a package, and is not opened.").arg(name);
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("%1 cannot be read: %2").arg(name, file.errorString());
    if (file.peek(2) == "#!")
        return QStringLiteral("%1 is a script, not a package, and is not run.").arg(name);
    file.close();
    // Both what the content says and what the name says: either one that the system would run refuses the file.
    const QMimeDatabase types;
    for (const QMimeType& type : {types.mimeTypeForFile(info, QMimeDatabase::MatchContent),
                                  types.mimeTypeForFile(info, QMimeDatabase::MatchExtension),
                                  types.mimeTypeForFile(info, QMimeDatabase::MatchDefault)}) {
        if (IsRunnable(type))
            return QStringLiteral("%1 is not a package (it is %2) and is not opened.").arg(name, type.comment());
    }
    return std::nullopt;
}

QCoro::Task<bool> Launcher::LaunchFileAsync(QString filePath)
{
    if (RefusalFor(filePath))
        co_return false;
    Handler handler;
    {
        QMutexLocker lock(&g_mutex);
        handler = g_handler;
    }
    if (!handler)
        co_return co_await OpenWithDesktopHandler(std::move(filePath));
    co_return co_await handler(std::move(filePath));
}

void Launcher::SetHandler(Handler handler)
{
    QMutexLocker lock(&g_mutex);
    g_handler = std::move(handler);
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
