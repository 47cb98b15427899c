#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <span>
#include <string_view>

namespace Velmora::Lint {

enum class Severity { Error, Warning };

// One thing a repository can get wrong: its id, how bad it is, and what to tell its author. Adding a check is one
// row here and one place in RepositoryLint.cpp that reports it by id.
struct LintRule
{
    std::string_view Id;
    Severity Level;
    std::string_view Message;
};

std::span<const LintRule> Rules();
const LintRule& RuleById(std::string_view id); // the rule must exist

struct Finding
{
    QString Rule;
    Severity Level = Severity::Error;
    QString Where;   // the document and the place in it, e.g. "index.json: packages.notes.icon"
    QString Message; // the rule's message, and what was found
};

struct LintReport
{
    QString Target;     // the folder or address checked
    QString ListShape;  // "apps", "packages", or empty when the index has no list
    qsizetype Entries = 0;
    QList<Finding> Findings;

    qsizetype Count(Severity level) const;
    bool HasErrors() const { return Count(Severity::Error) > 0; }
};

// Reads a repository the way Velmora reads it (the index, each entry, their addresses) and reports what Velmora
// would skip, change, refuse or show badly.
class RepositoryLinter
{
public:
    // `target` is a repository folder or the http(s) address of a served repository. Addresses into a folder are
    // checked as files; an absolute address on this machine (HttpClient::IsLoopbackHost: 127.0.0.1, [::1], localhost)
    // is taken as the folder served, whatever its port. Served addresses are checked by asking for them. Throws
    // Error when the target is neither a folder nor an http(s) address.
    static QCoro::Task<LintReport> LintAsync(QString target);

    // How many entries of a served repository are asked for their entry.json and addresses; the others are checked
    // from the index alone (and a warning says so).
    static constexpr qsizetype MaxFetchedEntries = 1000;
};

} // namespace Velmora::Lint
