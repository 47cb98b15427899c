#pragma once

#include <QString>

#include <memory>

namespace Velmora {

// One registered repository. Records have identity: two records with equal members are different entries, so
// the registry holds them by pointer.
struct Repository
{
    QString Url;
    QString Name;
    QString Creator;
    QString LastUpdated;
    // The repository's signing key once pinned (the base64 line of its `minisign.pub`), else empty. Kept in
    // repositories.json as "publicKey" only when set, so that the registry of unsigned repositories is written as
    // before and older readers skip the member.
    QString PublicKey = QString();
};

using RepositoryPtr = std::shared_ptr<Repository>;

} // namespace Velmora
