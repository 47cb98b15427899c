#pragma once

#include "Services/SharedOptions.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace Velmora::Cli {

// A command line that does not fit the program's usage (exit status 2).
class UsageError : public std::runtime_error
{
public:
    explicit UsageError(const QString& message) : std::runtime_error(message.toStdString()), _message(message) {}
    const QString& Message() const noexcept { return _message; }

private:
    QString _message;
};

// The parsed command line: global options, the command (with its sub-command for "repo"), its positional
// arguments and its own options.
struct CommandLine
{
    SharedOptions Shared; // --data-dir, --system-repo, --lang
    bool Json = false;
    bool Help = false;

    QString Command; // "repos", "repo add", "install", ...
    QStringList Arguments;
    QHash<QString, QString> Options; // command options by name, without the leading "--"

    bool Has(const QString& option) const { return Options.contains(option); }
    QString Option(const QString& option) const { return Options.value(option); }

    // Throws UsageError.
    static CommandLine Parse(const QStringList& arguments);
    static QString Usage();
};

} // namespace Velmora::Cli
