#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>

namespace Velmora::Shell {

enum class AppRestartFailureReason { RestartPending, NotInForeground, InvalidUser, Other };

// Restarting the application: a new process is started with the same program options (folder, system repository),
// then this one quits.
class AppRestart
{
public:
    // Asks for a restart. RestartPending means the new process was started and this one is about to quit.
    // Throws Error when the request itself fails.
    static QCoro::Task<AppRestartFailureReason> RequestRestartAsync(QString launchArguments);

    // The program options a restarted process gets again (set once at start-up).
    static void SetRelaunchOptions(const QStringList& options);
    static QStringList RelaunchOptions();

    // Replaces what a restart does (tests). An empty function returns to the real restart.
    using Handler = std::function<AppRestartFailureReason(const QString& launchArguments)>;
    static void SetHandler(Handler handler);
};

} // namespace Velmora::Shell
