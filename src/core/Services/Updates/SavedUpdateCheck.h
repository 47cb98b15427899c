#pragma once

#include "Models/TrackedApp.h"
#include "Models/UpdateableApp.h"
#include "Platform/HttpClient.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace Velmora {

// What a repository's last update check found, kept beside its saved catalog so that a check whose index has not
// changed since (a 304 to the validators it was saved under) neither reads nor parses the index again. It stands
// only for the same tracked applications, language and pinned key; one that is damaged, cut short or of another
// repository is ignored, never trusted.
class SavedUpdateCheck
{
public:
    // What an outcome was found for.
    struct Key
    {
        QString RepositoryUrl; // the repository group's key
        QString PinnedKey;     // empty when the repository is not pinned
        QByteArray Language;   // the language code the index was read in
        QByteArray Apps;       // AppsDigest of the tracked applications checked
        bool operator==(const Key&) const = default;
    };
    struct Outcome
    {
        Platform::HttpClient::Validators Validators; // of the index the updates were found in
        QList<UpdateableApp> Updates;
    };

    // A digest of what the check reads of each tracked application of a repository, in order.
    static QByteArray AppsDigest(const QList<TrackedApp>& apps);
    // The outcome saved under exactly this key; nothing when there is none, or it does not read back whole.
    static std::optional<Outcome> Load(const Key& key);
    // Replaces the repository's saved outcome, unless it already holds exactly this one. Throws Error (a full
    // disk, say); the previous one then stays as it was.
    static void Save(const Key& key, const Outcome& outcome);
};

} // namespace Velmora
