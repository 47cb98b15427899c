#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace Velmora::Platform {

// Opens a file with the program that handles its type, the way the system hands a package to its installer. The
// result says whether the hand-over succeeded; what the handler then does is not observed.
//
// The core has no user interface, so the handler is replaceable: the application plugs in the desktop services,
// the command line a command of the user's choice, tests a handler of their own. The default runs the desktop's
// default handler (xdg-open).
class Launcher
{
public:
    using Handler = std::function<QCoro::Task<bool>(QString filePath)>;

    // Hands the file to the handler; a file RefusalFor refuses is never handed over (false).
    static QCoro::Task<bool> LaunchFileAsync(QString filePath);

    // The extensions of the packages the catalog offers.
    static constexpr const char* PackageExtensions[] = {".appx", ".appxbundle", ".msix", ".msixbundle", ".xap"};
    // Whether the name ends in one of PackageExtensions (in any letter case).
    static bool HasPackageExtension(const QString& fileName);

    // Why the file must not be handed to the system, or nothing when it may be. Only a package is handed over: a
    // regular file (not a link, not hidden) whose name has a package extension and whose content is a zip
    // archive. Anything else (a desktop entry, a script, a program, a page) would be run or shown, not installed.
    static std::optional<QString> RefusalFor(const QString& filePath);

    // Replaces the handler; an empty handler restores the default.
    static void SetHandler(Handler handler);

    // A handler that runs `command` (a program and its arguments, split like a shell would split them, but never
    // run through a shell) with the file's path appended as one more argument. Exit status 0 means success; a
    // command that cannot be started, crashes or exits with another status is a failed launch.
    static Handler CommandHandler(const QString& command);

    // Runs a program with the given arguments and waits for it to end; true when it exited normally with status 0.
    // Its standard output is discarded (it must not mix with a program's own output) and its error output is
    // passed through.
    static QCoro::Task<bool> RunAsync(QString program, QStringList arguments);
};

} // namespace Velmora::Platform
