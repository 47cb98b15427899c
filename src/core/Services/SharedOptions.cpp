/*
 * Describes the command-line options both programs share in one table and derives everything else
 * from it: the synopsis, the help lines, the QCommandLineOption list and the parsing back into a
 * SharedOptions value. Each table entry carries a pointer to the member its value fills, so Set,
 * FromParser and the help texts follow the table when an entry is added. Apply then acts only on
 * the members that are not empty.
 */
#include "Services/SharedOptions.h"

#include "Platform/ApplicationLanguages.h"
#include "Platform/Error.h"
#include "Platform/LocalFolder.h"
#include "Platform/LocalSettings.h"
#include "Services/Catalog/DataService.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

namespace Velmora {

const QList<SharedOptions::Definition>& SharedOptions::Definitions()
{
    // Built once on first use and kept until the process ends, so the pointers Find returns into
    // it stay valid.
    static const QList<Definition> definitions = {
        {QStringLiteral("data-dir"), QStringLiteral("DIR"),
         QStringLiteral("the folder that holds the registry, the installed list, the settings and downloads"),
         &SharedOptions::DataDir},
        {QStringLiteral("system-repo"), QStringLiteral("URL"),
         QStringLiteral("the system repository's address, for this run"), &SharedOptions::SystemRepo},
        {QStringLiteral("lang"), QStringLiteral("TAG"), QStringLiteral("the interface language for this run (ru-RU, en-US)"),
         &SharedOptions::Language},
    };
    return definitions;
}

const SharedOptions::Definition* SharedOptions::Find(QStringView name)
{
    for (const Definition& definition : Definitions()) {
        if (definition.Name == name)
            return &definition;
    }
    return nullptr;
}

void SharedOptions::Set(const Definition& option, const QString& value)
{
    if (value.isEmpty())
        throw Error(QStringLiteral("--%1 needs a value").arg(option.Name));
    // Writes through the entry's member pointer: the "lang" entry fills Language, "data-dir" fills
    // DataDir.
    this->*option.Field = value;
}

QString SharedOptions::Synopsis()
{
    QStringList parts;
    for (const Definition& definition : Definitions())
        parts << QStringLiteral("[--%1 %2]").arg(definition.Name, definition.ValueName);
    return parts.join(u' ');
}

QString SharedOptions::HelpText(int helpColumn)
{
    QString text;
    for (const Definition& definition : Definitions()) {
        const QString head = QStringLiteral("  --%1 %2").arg(definition.Name, definition.ValueName);
        // leftJustified pads the head with spaces to helpColumn characters; a longer head is kept
        // whole, not cut.
        text += head.leftJustified(helpColumn) + definition.Help + u'\n';
    }
    return text;
}

QList<QCommandLineOption> SharedOptions::CommandLineOptions()
{
    QList<QCommandLineOption> options;
    for (const Definition& definition : Definitions())
        options.append(QCommandLineOption(definition.Name, definition.Help, definition.ValueName));
    return options;
}

SharedOptions SharedOptions::FromParser(const QCommandLineParser& parser)
{
    SharedOptions options;
    for (const Definition& definition : Definitions()) {
        // Only options the user gave are set; an absent one leaves its member empty, which Apply
        // treats as not given.
        if (parser.isSet(definition.Name))
            options.Set(definition, parser.value(definition.Name));
    }
    return options;
}

void SharedOptions::Apply() const
{
    if (!DataDir.isEmpty()) {
        Platform::LocalFolder::SetPath(Platform::LocalFolder::PathOfArgument(DataDir));
        // The settings live in the local folder, so they are reloaded after the path changes and
        // later reads come from the new folder.
        Platform::LocalSettings::Reload();
    }
    if (!SystemRepo.isEmpty())
        DataService::SetDefaultRepoUrl(SystemRepo);
    if (!Language.isEmpty())
        Platform::ApplicationLanguages::SetSessionOverride(Language);
}

} // namespace Velmora
