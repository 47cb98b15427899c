#pragma once

#include <QCoro/QCoroTask>

#include <QString>

#include <functional>

namespace Velmora {

class RepositoryCollection;

// The registry of repositories: repositories.json read into the collection the pages show and written back from
// it, the system repository, and adding and removing repositories under the file's lock.
class RepositoryRegistry
{
public:
    // `repositories` outlives this; `forget` is told of every repository added or removed, so that nothing read
    // for an earlier repository of that address is kept.
    RepositoryRegistry(RepositoryCollection& repositories, std::function<void(const QString&)> forget);

    // The system repository's address: the build setting, unless this run overrides it (--system-repo).
    static QString DefaultRepoUrl();
    static void SetDefaultRepoUrl(const QString& url);
    static QString SystemRepositoryCreator();

    QCoro::Task<> LoadRepositoriesAsync();
    // Writes the registry; throws Error when it cannot be saved (the previous file stays as it was).
    QCoro::Task<> SaveRepositoriesAsync();
    QCoro::Task<> InitializeAsync();
    // Throws Error with the message a page shows. An index that names a "public_key" is added only when its
    // signature verifies with that key, which is then pinned; a given `publicKey` (the base64 line of a
    // `minisign.pub`) is pinned instead, and the index must be signed by it.
    QCoro::Task<> AddRepositoryAsync(QString url, QString publicKey);
    QCoro::Task<> RemoveRepositoryAsync(QString url);

private:
    // Saves a change of the registry; when it cannot be saved, the registry is read back from the file and the
    // save's Error is thrown.
    QCoro::Task<> SaveChangedRegistryAsync();
    // Moves a repositories.json that is not a readable registry aside, so that the next save does not destroy it.
    // False when it could not be moved.
    static bool KeepAsideUnreadableRegistry();
    // Tells the signed-document check which keys the registry pins now.
    void PublishPinnedKeys() const;

    RepositoryCollection& _repositories;
    std::function<void(const QString&)> _forget;
};

} // namespace Velmora
