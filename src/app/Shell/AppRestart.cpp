#include "AppRestart.h"

#include "Platform/Error.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTimer>

namespace Velmora::Platform {

namespace {

QStringList g_options;
AppRestart::Handler g_handler;

AppRestartFailureReason RestartProcess(const QString& launchArguments)
{
    QStringList arguments = g_options;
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
    co_return g_handler ? g_handler(launchArguments) : RestartProcess(launchArguments);
}

void AppRestart::SetRelaunchOptions(const QStringList& options)
{
    g_options = options;
}

QStringList AppRestart::RelaunchOptions()
{
    return g_options;
}

void AppRestart::SetHandler(Handler handler)
{
    g_handler = std::move(handler);
}

} // namespace Velmora::Platform
