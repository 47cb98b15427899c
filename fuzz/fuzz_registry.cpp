// Loads repositories.json written with the input, then saves the registry and loads it again: what was read must
// come back unchanged.

#include "FuzzSupport.h"

#include "Platform/Async.h"
#include "Platform/LocalFolder.h"
#include "Services/Catalog/DataService.h"

#include <QDir>

VELMORA_FUZZ_INITIALIZE

namespace {

QList<QStringList> Snapshot(Velmora::RepositoryCollection& repositories)
{
    QList<QStringList> records;
    for (const Velmora::RepositoryPtr& repository : repositories.Items())
        records.append({repository->Url, repository->Name, repository->Creator, repository->LastUpdated,
                        repository->PublicKey});
    return records;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace Velmora;
    using Platform::LocalFolder;
    // A clean folder for every input: damaged files are moved aside, and those must not pile up.
    QDir folder(LocalFolder::Path());
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden))
        folder.remove(name);

    DataService& service = DataService::GetInstance();
    service.Repositories().Clear();
    LocalFolder::WriteText(QStringLiteral("repositories.json"), VelmoraFuzz::Bytes(data, size));
    Platform::WaitFor(service.LoadRepositoriesAsync());
    const QList<QStringList> loaded = Snapshot(service.Repositories());

    Platform::WaitFor(service.SaveRepositoriesAsync());
    service.Repositories().Clear();
    Platform::WaitFor(service.LoadRepositoriesAsync());
    if (Snapshot(service.Repositories()) != loaded)
        __builtin_trap();
    return 0;
}
