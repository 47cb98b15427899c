#pragma once

#include <QString>
#include <QStringList>

namespace Velmora::Platform {

// The interface languages: a primary language override that the user chose (kept in "language.json" in the local
// folder), and the resolved list of languages the application uses, most preferred first.
class ApplicationLanguages
{
public:
    // The override in force: this run's override when one was set, else the persisted one; empty when none.
    static QString PrimaryLanguageOverride();
    // Sets the override and persists it (an empty tag removes it). Throws Error when it cannot be written; the
    // override is then in force for this run only.
    static void SetPrimaryLanguageOverride(const QString& tag);
    // An override for this run only, not persisted (the programs' --lang); an empty tag ends it.
    static void SetSessionOverride(const QString& tag);

    // The platform's own languages, from the user's locale settings.
    static QStringList PlatformLanguages();
    // Replaces the platform's languages (tests; an empty list returns to the real ones).
    static void SetPlatformLanguages(const QStringList& tags);

    // The override first when there is one, then the platform's languages, without repeats.
    static QStringList Languages();

    static constexpr const char* FileName = "language.json";
};

} // namespace Velmora::Platform
