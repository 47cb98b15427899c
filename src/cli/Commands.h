#pragma once

#include "CommandLine.h"

#include "Models/AppItem.h"

#include <QCoro/QCoroTask>

namespace Velmora::Cli {

// The commands: each does what the page it mirrors does, and prints the outcome as text or JSON. A failure that a
// page would show is thrown as an Error carrying the page's message; a command line that does not fit is thrown as
// UsageError.
class Commands
{
public:
    explicit Commands(CommandLine line) : _line(std::move(line)) {}

    // Runs every command but "serve"; returns the exit status.
    QCoro::Task<int> RunAsync();

private:
    QCoro::Task<int> Repos();
    QCoro::Task<int> RepoAdd();
    QCoro::Task<int> RepoRemove();
    QCoro::Task<int> RepoInfo();
    QCoro::Task<int> RepoLint();
    QCoro::Task<int> Categories();
    QCoro::Task<int> Category();
    QCoro::Task<int> Search();
    QCoro::Task<int> Show();
    QCoro::Task<int> Install();
    QCoro::Task<int> Installed();
    QCoro::Task<int> Updates();
    QCoro::Task<int> Update();
    QCoro::Task<int> Forget();
    int Settings();
    int Set();
    int Markdown();

    // The first record with that Id in registry order (only the --repo repository's when given), after the details
    // page's entry.json merge. Throws Error when there is none.
    QCoro::Task<AppItemPtr> FindAppAsync(QString id);
    // The registered address that `url` names, exactly or once normalised; throws Error when none.
    QString RegisteredUrl(const QString& url) const;
    void UseLauncherOption() const;
    int PrintRegistry() const;

    CommandLine _line;
};

} // namespace Velmora::Cli
