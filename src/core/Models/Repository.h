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
};

using RepositoryPtr = std::shared_ptr<Repository>;

} // namespace Velmora
