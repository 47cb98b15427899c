#include "ProgramOptions.h"

#include "Platform/ApplicationLanguages.h"
#include "Platform/Error.h"
#include "Platform/LocalFolder.h"
#include "Platform/LocalSettings.h"
#include "Services/Catalog/DataService.h"

#include <QDir>

namespace Velmora {

ProgramOptions ProgramOptions::Parse(const QStringList& arguments)
{
    ProgramOptions options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        QString name = argument;
        QString value;
        bool hasValue = false;
        if (argument.startsWith(QLatin1String("--")) && argument.contains(QLatin1Char('='))) {
            name = argument.section(QLatin1Char('='), 0, 0);
            value = argument.section(QLatin1Char('='), 1);
            hasValue = true;
        }
        QString* target = nullptr;
        if (name == QLatin1String("--data-dir"))
            target = &options.DataDir;
        else if (name == QLatin1String("--system-repo"))
            target = &options.SystemRepo;
        else if (name == QLatin1String("--lang"))
            target = &options.Language;
        else if (argument == QLatin1String("--")) {
            options.Rest = arguments.mid(i + 1);
            break;
        } else if (argument.startsWith(QLatin1Char('-')))
            throw Error(QStringLiteral("Unknown option: %1").arg(argument));
        else {
            options.Rest.append(argument);
            continue;
        }
        if (!hasValue) {
            if (i + 1 >= arguments.size())
                throw Error(QStringLiteral("%1 needs a value").arg(name));
            value = arguments.at(++i);
        }
        if (value.isEmpty())
            throw Error(QStringLiteral("%1 needs a value").arg(name));
        *target = value;
    }
    return options;
}

QString ProgramOptions::Usage()
{
    return QStringLiteral("Usage: velmora [--data-dir DIR] [--system-repo URL] [--lang TAG]\n");
}

void ProgramOptions::Apply() const
{
    if (!DataDir.isEmpty()) {
        Platform::LocalFolder::SetPath(DataDir);
        Platform::LocalSettings::Reload();
    }
    if (!SystemRepo.isEmpty())
        DataService::SetDefaultRepoUrl(SystemRepo);
    if (!Language.isEmpty())
        Platform::ApplicationLanguages::SetSessionOverride(Language);
}

QStringList ProgramOptions::RelaunchOptions() const
{
    QStringList options;
    if (!DataDir.isEmpty())
        options << QStringLiteral("--data-dir") << QDir(DataDir).absolutePath();
    if (!SystemRepo.isEmpty())
        options << QStringLiteral("--system-repo") << SystemRepo;
    return options;
}

} // namespace Velmora
