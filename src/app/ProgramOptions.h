#pragma once

#include <QString>
#include <QStringList>

namespace Velmora {

// The program's options, shared in meaning with the command line: a portable profile folder, another system
// repository for this run, and an interface language for this run only.
struct ProgramOptions
{
    QString DataDir;    // --data-dir DIR: the local folder (registry, installed list, settings, downloads)
    QString SystemRepo; // --system-repo URL: the system repository's address for this run
    QString Language;   // --lang TAG: the primary language override for this run, not saved
    QStringList Rest;   // what follows the options: the launch arguments

    // Reads the arguments that follow the program name; throws Error for an unknown option or a missing value.
    static ProgramOptions Parse(const QStringList& arguments);
    static QString Usage();

    // Puts the options into effect for this process.
    void Apply() const;
    // The options a restarted process gets again (the language is left out: a restart is how a newly chosen
    // language comes into effect).
    QStringList RelaunchOptions() const;
    QString LaunchArguments() const { return Rest.join(QLatin1Char(' ')); }
};

} // namespace Velmora
