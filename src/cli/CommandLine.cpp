/*
 * Parses the program's arguments into a CommandLine in two stages. A single pass over the
 * arguments sorts them into positionals, the global --json and --help, shared options and command
 * options. Then the first positional, or the first two for "repo", picks a shape from a fixed
 * table. That shape checks the exact count of positionals and which of the collected options the
 * command accepts. Every mismatch is thrown as UsageError. Usage assembles the help text around
 * the shared options' synopsis and help.
 */
#include "CommandLine.h"

#include "Platform/Error.h"

#include <QSet>

namespace Velmora::Cli {

namespace {

// What one command accepts; Parse requires exactly Positional arguments and rejects any option
// that is neither in Options nor in Flags.
struct CommandShape
{
    QString Name;
    int Positional;        // the number of positional arguments the command takes
    QStringList Options;   // its own options, each taking a value
    QStringList Flags = {}; // its own options that take no value
};

// The table is built on the first call and lives for the whole program. Names with a space are the
// "repo" sub-commands, matched after Parse joins "repo" with the next positional.
const QList<CommandShape>& Shapes()
{
    static const QList<CommandShape> shapes = {
        {QStringLiteral("repos"), 0, {}},
        {QStringLiteral("repo add"), 1, {QStringLiteral("key")}},
        {QStringLiteral("repo remove"), 1, {}},
        {QStringLiteral("repo info"), 1, {}},
        {QStringLiteral("repo lint"), 1, {}},
        {QStringLiteral("categories"), 0, {}},
        {QStringLiteral("category"), 1, {QStringLiteral("filter")}},
        {QStringLiteral("search"), 1, {}, {QStringLiteral("best-first")}},
        {QStringLiteral("show"), 1, {QStringLiteral("repo")}},
        {QStringLiteral("install"), 1,
         {QStringLiteral("repo"), QStringLiteral("version"), QStringLiteral("save-dir"), QStringLiteral("launcher")}},
        {QStringLiteral("installed"), 0, {}},
        {QStringLiteral("updates"), 0, {}},
        {QStringLiteral("update"), 1, {QStringLiteral("launcher")}},
        {QStringLiteral("forget"), 1, {}},
        {QStringLiteral("settings"), 0, {}},
        {QStringLiteral("set"), 2, {}},
        {QStringLiteral("markdown"), 1, {}},
        {QStringLiteral("serve"), 1, {QStringLiteral("port")}},
    };
    return shapes;
}

// A linear search by full name; the pointer it returns points into the static table, so it stays
// valid after the call.
const CommandShape* FindShape(const QString& name)
{
    for (const CommandShape& shape : Shapes()) {
        if (shape.Name == name)
            return &shape;
    }
    return nullptr;
}

// The command is not known yet while options are scanned, so a name counts as a flag if any
// command declares it. For example, "--best-first" never takes the next argument as its value,
// even before the command is read; a command that lacks the flag rejects it later.
bool IsFlag(const QString& name)
{
    for (const CommandShape& shape : Shapes()) {
        if (shape.Flags.contains(name))
            return true;
    }
    return false;
}

} // namespace

QString CommandLine::Usage()
{
    // The global options' synopsis and help lines come from SharedOptions, and the
    // command-specific options follow them.
    return QStringLiteral("Usage: velmora-cli %1 [--json] COMMAND ...\n").arg(SharedOptions::Synopsis())
           + QStringLiteral(
        "\n"
        "Commands:\n"
        "  repos                         list the registered repositories\n"
        "  repo add URL [--key KEY]      register a repository; a signed one is pinned to its key, or to KEY\n"
        "                                (the second line of a minisign.pub), which must have signed its index\n"
        "  repo remove URL               remove a repository (not the system repository)\n"
        "  repo info URL                 a registered repository's address, creator and last update, refreshed\n"
        "  repo lint DIR|URL             check a repository folder or served repository as Velmora reads it\n"
        "                                (exit status 1 when it finds errors)\n"
        "  categories                    the categories of all repositories\n"
        "  category KEY [--filter TEXT]  the applications of a category, narrowed by name\n"
        "  search [--best-first] TEXT    search all repositories; --best-first lists the best matches first,\n"
        "                                finding the words in any order and forgiving a slip in a word\n"
        "  show ID [--repo URL]          an application's details\n"
        "  install ID [--repo URL] [--version V] [--save-dir DIR] [--launcher CMD]\n"
        "                                download an application's package and hand it to the installer\n"
        "  installed                     the applications installed through Velmora\n"
        "  updates                       check the installed applications for updates\n"
        "  update ID [--launcher CMD]    install the update of an installed application\n"
        "  forget ID                     forget an installed application\n"
        "  settings                      the preferences\n"
        "  set KEY VALUE                 change a preference (true/false; a language tag for AppLanguage;\n"
        "                                system, light or dark for AppTheme)\n"
        "  markdown FILE                 render a Markdown file (- for standard input) as the details page does\n"
        "  serve DIR [--port N]          serve a repository folder over HTTP on 127.0.0.1 (default port 8080;\n"
        "                                0 picks a free port)\n"
        "\n"
        "Options:\n")
           + SharedOptions::HelpText(21)
           + QStringLiteral(
        "  --json             print one JSON document\n"
        "  --launcher CMD     hand packages to CMD, given the file's path; exit status 0 means success\n"
        "                     (default: the desktop's handler for the file type)\n"
        "\n"
        "Exit status: 0 success, 1 failure, 2 usage error.\n");
}

CommandLine CommandLine::Parse(const QStringList& arguments)
{
    CommandLine line;
    QStringList positional;
    QList<QPair<QString, QString>> commandOptions;
    // Set by "--"; after it every argument is positional, even one starting with "-".
    bool onlyPositional = false;

    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // A lone "-" stays positional, so "markdown -" can name standard input.
        if (onlyPositional || argument == QLatin1String("-") || !argument.startsWith(QLatin1Char('-'))) {
            positional.append(argument);
            continue;
        }
        if (argument == QLatin1String("--")) {
            onlyPositional = true;
            continue;
        }
        // Help is recorded but the scan goes on, so a malformed option after -h still throws.
        if (argument == QLatin1String("-h") || argument == QLatin1String("--help")) {
            line.Help = true;
            continue;
        }
        // Any other single-dash form, such as "-x" or "-j", is rejected.
        if (!argument.startsWith(QLatin1String("--")))
            throw UsageError(QStringLiteral("unknown option %1").arg(argument));

        QString name = argument.mid(2);
        std::optional<QString> value;
        // "--port=8080" splits into name "port" and value "8080". "--key=" gives a value that is
        // present but empty.
        if (const qsizetype equals = name.indexOf(QLatin1Char('=')); equals >= 0) {
            value = name.mid(equals + 1);
            name.truncate(equals);
        }
        if (name == QLatin1String("json")) {
            if (value)
                throw UsageError(QStringLiteral("--json takes no value"));
            line.Json = true;
            continue;
        }
        // A flag never consumes the next argument, and "--best-first=yes" is rejected.
        if (IsFlag(name)) {
            if (value)
                throw UsageError(QStringLiteral("--%1 takes no value").arg(name));
            commandOptions.append({name, QString()});
            continue;
        }
        // The next argument is taken as the value whatever it looks like. For example, in
        // "--filter --json" the filter is the text "--json".
        if (!value) {
            if (i + 1 >= arguments.size())
                throw UsageError(QStringLiteral("--%1 needs a value").arg(name));
            value = arguments.at(++i);
        }
        // Shared options are validated by SharedOptions::Set; its Error is rethrown as UsageError
        // so that it counts as a usage mistake.
        if (const SharedOptions::Definition* shared = SharedOptions::Find(name)) {
            try {
                line.Shared.Set(*shared, *value);
            } catch (const Error& error) {
                throw UsageError(error.Message());
            }
            continue;
        }
        // This check applies only to command options: "--repo=" or an empty next argument is
        // refused. Shared options have already been handled above, so their empty values are left
        // to Set.
        if (value->isEmpty())
            throw UsageError(QStringLiteral("--%1 needs a value").arg(name));
        // Kept in order as pairs. The checks below insert them into a hash, so with "--repo a
        // --repo b" the later value b wins.
        commandOptions.append({name, *value});
    }

    // With --help, none of the command checks run; a bare "-h" returns without any command.
    if (line.Help)
        return line;
    if (positional.isEmpty())
        throw UsageError(QStringLiteral("no command given"));

    QString command = positional.takeFirst();
    // "repo add URL" becomes the command "repo add" with the single argument "URL".
    if (command == QLatin1String("repo")) {
        if (positional.isEmpty())
            throw UsageError(QStringLiteral("repo needs add, remove, info or lint"));
        command += QLatin1Char(' ') + positional.takeFirst();
    }
    const CommandShape* shape = FindShape(command);
    if (!shape)
        throw UsageError(QStringLiteral("unknown command \"%1\"").arg(command));
    // The count must match exactly. For example, "set AppTheme" fails with "set takes 2
    // argument(s)".
    if (positional.size() != shape->Positional) {
        throw UsageError(shape->Positional == 0
                             ? QStringLiteral("%1 takes no arguments").arg(command)
                             : QStringLiteral("%1 takes %2 argument(s)").arg(command).arg(shape->Positional));
    }
    // Options are checked against the command only now, because the command was not known during
    // the scan. An option valid for another command, such as --port on install, throws.
    for (const auto& [name, value] : commandOptions) {
        if (!shape->Options.contains(name) && !shape->Flags.contains(name))
            throw UsageError(QStringLiteral("%1 has no option --%2").arg(command, name));
        line.Options.insert(name, value);
    }
    // toUInt rejects signs and non-digits. For example, "0" passes, while "65536" and "-1" fail.
    if (line.Has(QStringLiteral("port"))) {
        bool ok = false;
        const uint port = line.Option(QStringLiteral("port")).toUInt(&ok);
        if (!ok || port > 65535)
            throw UsageError(QStringLiteral("--port needs a number from 0 to 65535"));
    }

    line.Command = command;
    line.Arguments = positional;
    return line;
}

} // namespace Velmora::Cli
