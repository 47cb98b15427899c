#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

class QCommandLineOption;
class QCommandLineParser;

namespace Velmora {

// The options both programs take (velmora and velmora-cli), defined once: their names, what they mean, their check
// and their help texts. Each changes this run only.
struct SharedOptions
{
    QString DataDir;    // --data-dir DIR: the local folder (registry, installed list, settings, downloads)
    QString SystemRepo; // --system-repo URL: the system repository's address
    QString Language;   // --lang TAG: the primary language override, not saved

    struct Definition
    {
        QString Name;      // without the leading "--"
        QString ValueName; // as the help texts show it
        QString Help;
        QString SharedOptions::*Field;
    };
    static const QList<Definition>& Definitions();
    // The shared option of this name (without "--"), or nullptr.
    static const Definition* Find(QStringView name);

    // Takes the option's value. Every shared option needs one: throws Error "--NAME needs a value" for an empty text.
    void Set(const Definition& option, const QString& value);

    // "[--data-dir DIR] [--system-repo URL] [--lang TAG]"
    static QString Synopsis();
    // One line an option, "  --NAME VALUE" and its help text starting at `helpColumn`.
    static QString HelpText(int helpColumn);

    // The options for a QCommandLineParser, and their values read back from one that parsed them (throws Error as
    // Set does).
    static QList<QCommandLineOption> CommandLineOptions();
    static SharedOptions FromParser(const QCommandLineParser& parser);

    // Puts the options that were given into effect for this process.
    void Apply() const;
};

} // namespace Velmora
