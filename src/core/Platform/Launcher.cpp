#include "Launcher.h"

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

} // namespace

QCoro::Task<bool> Launcher::LaunchFileAsync(QString filePath)
{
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
