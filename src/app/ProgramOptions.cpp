/*
 * Turns the program's arguments into a ProgramOptions, prints the usage text, and rebuilds the
 * options a restarted process gets again. Parse hands the options shared with the other tool, plus
 * its own help switch, to a QCommandLineParser, and throws Error with the parser's text when
 * parsing fails. RelaunchOptions passes on only the data folder and the system repository, each
 * only when it was given.
 */
#include "ProgramOptions.h"

#include "Platform/Error.h"
#include "Platform/LocalFolder.h"

#include <QCommandLineParser>
#include <QDir>

namespace Velmora {

ProgramOptions ProgramOptions::Parse(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.addOptions(SharedOptions::CommandLineOptions());
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("show this help"));
    parser.addOption(help);
    // The parser takes the program's name first.
    if (!parser.parse(QStringList{QStringLiteral("velmora")} + arguments))
        throw Error(parser.errorText());
    ProgramOptions options;
    // Only the shared base part is assigned here; Rest and HelpRequested are filled in on the next
    // lines.
    static_cast<SharedOptions&>(options) = SharedOptions::FromParser(parser);
    options.Rest = parser.positionalArguments();
    options.HelpRequested = parser.isSet(help);
    return options;
}

QString ProgramOptions::Usage()
{
    // Descriptions start at column 21: "  -h, --help" has 12 characters and is padded to 21 so
    // that its text lines up with the shared options' help.
    return QStringLiteral("Usage: velmora %1 [ARGUMENTS]\n\nOptions:\n%2%3\n")
        .arg(SharedOptions::Synopsis(), SharedOptions::HelpText(21),
             QStringLiteral("  -h, --help").leftJustified(21) + QStringLiteral("show this help"));
}

QStringList ProgramOptions::RelaunchOptions() const
{
    QStringList options;
    // An empty DataDir means the option was not given, so the restarted process falls back to its
    // default as well.
    if (!DataDir.isEmpty())
        // A folder whose name is not UTF-8 is reached through the path the local folder opened it by.
        options << QStringLiteral("--data-dir")
                << (DataDir.contains(QChar(QChar::ReplacementCharacter)) ? Platform::LocalFolder::Path()
                                                                          : QDir(DataDir).absolutePath());
    if (!SystemRepo.isEmpty())
        options << QStringLiteral("--system-repo") << SystemRepo;
    return options;
}

} // namespace Velmora
