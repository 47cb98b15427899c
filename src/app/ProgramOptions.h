#pragma once

#include "Services/SharedOptions.h"

#include <QString>
#include <QStringList>

namespace Velmora {

// The application's command line: the options it shares with velmora-cli (SharedOptions), then the launch
// arguments.
struct ProgramOptions : SharedOptions
{
    QStringList Rest; // what follows the options: the launch arguments
    bool HelpRequested = false; // -h or --help: print the usage and start nothing

    // Reads the arguments that follow the program name; throws Error for an unknown option or a missing value.
    static ProgramOptions Parse(const QStringList& arguments);
    static QString Usage();

    // The options a restarted process gets again (the language is left out: a restart is how a newly chosen
    // language comes into effect).
    QStringList RelaunchOptions() const;
    QString LaunchArguments() const { return Rest.join(QLatin1Char(' ')); }
};

} // namespace Velmora
