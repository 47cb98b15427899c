#include "AppRestart.h"

#include "Platform/Error.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTimer>

namespace Velmora::Shell {

namespace {

// The options a restart passes on, and the handler a test put in place of restarting the process.
struct RestartState
{
    QStringList Options;
    AppRestart::Handler Handler;
};
RestartState g_restart;

AppRestartFailureReason RestartProcess(const QString& launchArguments)
{
    QStringList arguments = g_restart.Options;
    if (!launchArguments.isEmpty())
        arguments << launchArguments;
    const QString program = QCoreApplication::applicationFilePath();
    if (program.isEmpty())
        throw Error(QStringLiteral("The program's own path is unknown."));
    if (!QProcess::startDetached(program, arguments))
        return AppRestartFailureReason::Other;
    // Quit once the caller has seen the answer.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    return AppRestartFailureReason::RestartPending;
}

} // namespace

QCoro::Task<AppRestartFailureReason> AppRestart::RequestRestartAsync(QString launchArguments)
{
    co_return g_restart.Handler ? g_restart.Handler(launchArguments) : RestartProcess(launchArguments);
}

void AppRestart::SetRelaunchOptions(const QStringList& options)
{
    g_restart.Options = options;
}

QStringList AppRestart::RelaunchOptions()
{
    return g_restart.Options;
}

void AppRestart::SetHandler(Handler handler)
{
    g_restart.Handler = std::move(handler);
}

} // namespace Velmora::Shell
