// velmora-cli: Velmora's services from a terminal.

#include "CancelOnSignal.h"
#include "CommandLine.h"
#include "Commands.h"
#include "Output.h"
#include "RepositoryServer.h"

#include "Platform/Async.h"
#include "Platform/LocalFolder.h"
#include "Services/Catalog/DataService.h"
#include "Services/Feeds/SignedDocuments.h"
#include "Services/Packages/PackageDownload.h"
#include "Services/Settings/Preferences.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>

using namespace Velmora;
using namespace Velmora::Cli;

namespace {

constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

int Serve(const CommandLine& line)
{
    const QString folder = line.Arguments.at(0);
    if (!QFileInfo(folder).isDir())
        throw Error(QStringLiteral("%1 is not a folder.").arg(folder));
    const quint16 wanted = line.Has(QStringLiteral("port")) ? quint16(line.Option(QStringLiteral("port")).toUInt())
                                                            : quint16(8080);
    RepositoryServer server(folder);
    const quint16 port = server.Listen(wanted);
    if (port == 0)
        throw Error(QStringLiteral("Cannot listen on 127.0.0.1:%1.").arg(wanted));
    // The first line of standard output is the address, so that a script can start the server on port 0.
    Out(QStringLiteral("http://127.0.0.1:%1\n").arg(port));
    Err(QStringLiteral("Serving %1 at http://127.0.0.1:%2 (Ctrl+C stops)\n")
            .arg(QFileInfo(folder).canonicalFilePath())
            .arg(port));
    return QCoreApplication::exec();
}

// A damaged state file that was kept aside, and a signed repository's document that was refused, are told once, on
// standard error; the exit status is the command's own.
void TellKeptAside()
{
    for (const QString& report : Platform::LocalFolder::TakeKeptAsideReports())
        Err(QStringLiteral("velmora-cli: %1\n").arg(report));
    for (const QString& refusal : Feed::SignedDocuments::TakeRefusals())
        Err(QStringLiteral("velmora-cli: %1\n").arg(refusal));
}

// A repository whose index was too large to read, or was not a catalog, is named on standard error, so that a catalog without it is not
// taken for the whole one; so is a repository that could not be reached and is shown from its saved copy.
void TellUnreadRepositories()
{
    DataService& service = DataService::GetInstance();
    const QList<RepositoryPtr> repositories = service.Repositories().Items();
    for (const RepositoryPtr& repository : repositories) {
        const DataService::ReadStatus status = service.RepositoryStatus(repository->Url);
        const QString name = repository->Name.isEmpty() ? repository->Url
                                                        : QStringLiteral("%1 (%2)").arg(repository->Name, repository->Url);
        if (status.Result == DataService::ReadStatus::Outcome::TooLarge)
            Err(QStringLiteral("velmora-cli: %1: %2\n").arg(name, status.Message));
        else if (status.Result == DataService::ReadStatus::Outcome::NotACatalog)
            Err(QStringLiteral("velmora-cli: %1 does not serve a catalog: %2\n").arg(name, status.Message));
        else if (status.Result == DataService::ReadStatus::Outcome::Saved)
            Err(QStringLiteral("velmora-cli: offline: %1 shown as saved %2\n")
                    .arg(name, DataService::ReadStatus::AgeText(status.SavedAt, QDateTime::currentDateTimeUtc())));
    }
}

int Run(const CommandLine& line)
{
    // Start as the application does: the data folder, the saved language, the registry.
    line.Shared.Apply();
    Preferences::ApplySavedLanguageOverride(); // beneath a --lang of this run
    // Only the commands that walk the records need their search text; those build it as the records are read,
    // beside the saving of the catalog, as the application does.
    DataService::GetInstance().SetSearchTextAhead(line.Command == QLatin1String("search")
                                                  || line.Command == QLatin1String("category"));
    Platform::WaitFor(DataService::GetInstance().InitializeAsync());
    TellKeptAside();
    PackageDownload::RemoveStalePartials();

    if (line.Command == QLatin1String("serve"))
        return Serve(line);
    Commands commands(line);
    const int status = Platform::WaitFor(commands.RunAsync());
    TellUnreadRepositories();
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmora"));

    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    try {
        const CommandLine line = CommandLine::Parse(arguments);
        if (line.Help) {
            Out(CommandLine::Usage());
            return 0;
        }
        const int status = Run(line);
        TellKeptAside();
        return status;
    } catch (const DownloadCancelled&) {
        Err(QStringLiteral("cancelled\n"));
        return CancelOnSignal::ExitCancelled;
    } catch (const UsageError& error) {
        Err(QStringLiteral("velmora-cli: %1\nRun \"velmora-cli --help\" for the commands.\n").arg(error.Message()));
        return ExitUsage;
    } catch (const Error& error) {
        TellKeptAside();
        Err(error.Message() + QLatin1Char('\n'));
        return ExitFailure;
    }
}
