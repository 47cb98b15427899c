// The repository registry: repositories.json, the system repository, adding and removing repositories.

#include "Services/Catalog/RepositoryRegistry.h"

#include "Platform/Clock.h"
#include "Platform/Json.h"
#include "Platform/HttpClient.h"
#include "Platform/LocalFolder.h"
#include "Platform/ResourceLoader.h"
#include "Platform/Signature.h"
#include "Platform/Text.h"
#include "Services/Catalog/RepositoryCollection.h"
#include "Services/Feeds/FeedFormat.h"
#include "Services/Feeds/FeedReader.h"
#include "Services/Feeds/SignedDocuments.h"

#include <QFile>
#include <QMutex>

#include <algorithm>
#include <optional>

namespace Velmora {

namespace {

const QString& RegistryFileName()
{
    static const QString name = QStringLiteral("repositories.json");
    return name;
}

// This run's system repository address (empty: the build setting), guarded by its mutex.
struct DefaultRepository
{
    QMutex Mutex;
    QString Url;
};
DefaultRepository g_defaultRepo;

// The members of a record of repositories.json, read and written by this one table, in the order they are written.
// The pinned key is written only when there is one.
using TextField = Json::TextField<Repository>;
constexpr TextField TextFields[] = {{"url", &Repository::Url},
                                    {"name", &Repository::Name},
                                    {"creator", &Repository::Creator},
                                    {"lastUpdated", &Repository::LastUpdated},
                                    {"publicKey", &Repository::PublicKey}};
constexpr bool WrittenOnlyWhenSet(const TextField& field)
{
    return field.Member == &Repository::PublicKey;
}

RepositoryPtr ReadRecord(const Json::Object& object)
{
    auto repository = std::make_shared<Repository>();
    for (const TextField& field : TextFields)
        (*repository).*field.Member = Feed::TextOf(object, field.Key);
    return repository;
}

} // namespace

RepositoryRegistry::RepositoryRegistry(RepositoryCollection& repositories, std::function<void(const QString&)> forget)
    : _repositories(repositories), _forget(std::move(forget))
{
}

QString RepositoryRegistry::DefaultRepoUrl()
{
    QMutexLocker lock(&g_defaultRepo.Mutex);
    return g_defaultRepo.Url.isEmpty() ? QStringLiteral(VELMORA_DEFAULT_REPO_URL) : g_defaultRepo.Url;
}

void RepositoryRegistry::SetDefaultRepoUrl(const QString& url)
{
    QMutexLocker lock(&g_defaultRepo.Mutex);
    g_defaultRepo.Url = url;
}

QString RepositoryRegistry::SystemRepositoryCreator()
{
    return QStringLiteral(VELMORA_SYSTEM_REPO_CREATOR);
}

bool RepositoryRegistry::KeepAsideUnreadableRegistry()
{
    return Platform::LocalFolder::KeepAside(RegistryFileName(), QStringLiteral("not a list of repositories"));
}

QCoro::Task<> RepositoryRegistry::LoadRepositoriesAsync()
{
    using Platform::LocalFolder;
    std::optional<Json::Value> root;
    bool keptAside = false;
    std::optional<QByteArray> text;
    try {
        text = LocalFolder::ReadStateFile(RegistryFileName());
    } catch (const Error& error) {
        // A folder, a device, a pipe or a file too large where the registry belongs: it is never read, and moved
        // aside so that the registry can be written again.
        keptAside = LocalFolder::KeepAside(RegistryFileName(), error.Message());
    }
    if (text) {
        root = Json::TryParse(*text);
        if (!root || !root->IsArray()) {
            // Not a registry (damaged, or written by something else): the registry stays as it is, and the file
            // is kept aside instead of being overwritten by the next save. An empty file holds nothing to keep.
            if (!text->trimmed().isEmpty())
                keptAside = KeepAsideUnreadableRegistry();
            root.reset();
        }
    }
    if (!root) {
        // The registry held in memory is now the only copy of the user's repositories: write it back, so that the
        // next start does not begin from the system repository alone. (An empty registry is left to the caller.)
        if (keptAside && _repositories.Count() > 0) {
            try {
                co_await SaveRepositoriesAsync();
            } catch (const Error&) {
                // reading goes on; the next change writes the registry again
            }
        }
        co_return;
    }

    QList<RepositoryPtr> records;
    for (const Json::Value element : root->GetArray()) {
        if (element.IsObject())
            records.append(ReadRecord(element.GetObject()));
    }
    // The collection is replaced only when the file says something else, so that reading it again before a change
    // does not disturb a walk over an unchanged registry.
    const QList<RepositoryPtr> current = _repositories.Items();
    const bool same = std::equal(records.begin(), records.end(), current.begin(), current.end(),
                                 [](const RepositoryPtr& a, const RepositoryPtr& b) {
                                     return a->Url == b->Url && a->Name == b->Name && a->Creator == b->Creator
                                         && a->LastUpdated == b->LastUpdated && a->PublicKey == b->PublicKey;
                                 });
    if (!same) {
        _repositories.Clear();
        for (RepositoryPtr& record : records)
            _repositories.Append(std::move(record));
    }
    PublishPinnedKeys();
}

void RepositoryRegistry::PublishPinnedKeys() const
{
    QHash<QString, QString> keys;
    for (const RepositoryPtr& repository : _repositories.Items()) {
        if (!repository->PublicKey.isEmpty() && !keys.contains(repository->Url))
            keys.insert(repository->Url, repository->PublicKey);
    }
    Feed::SignedDocuments::SetPinnedKeys(keys);
}

QCoro::Task<> RepositoryRegistry::SaveRepositoriesAsync()
{
    Json::Writer writer;
    writer.BeginArray();
    for (const RepositoryPtr& repository : _repositories.Items()) {
        writer.BeginObject();
        for (const TextField& field : TextFields) {
            const QString& text = (*repository).*field.Member;
            if (!WrittenOnlyWhenSet(field) || !text.isEmpty())
                writer.Key(field.Key).String(text);
        }
        writer.EndObject();
    }
    writer.EndArray();
    PublishPinnedKeys();
    // Replaced atomically: an interrupted or failed save leaves the previous registry, never a partial one. A
    // failure is the caller's to report (throws Error).
    Platform::LocalFolder::WriteText(RegistryFileName(), writer.Bytes());
    co_return;
}

QCoro::Task<> RepositoryRegistry::SaveChangedRegistryAsync()
{
    bool saved = false;
    QString failure;
    try {
        co_await SaveRepositoriesAsync();
        saved = true;
    } catch (const Error& error) {
        failure = error.Message();
    }
    if (saved)
        co_return;
    // The change could not be kept: the registry in memory goes back to the file, so that what is shown is what
    // the next start will find.
    co_await LoadRepositoriesAsync();
    throw Error(failure);
}

QCoro::Task<> RepositoryRegistry::InitializeAsync()
{
    using Platform::LocalFolder;
    // Reading needs no lock (every save replaces the file whole): a registry that reads as a list is used as it is,
    // so that a folder that cannot be written still starts. Anything else (missing, empty, damaged) is looked at
    // again under the lock, since keeping a file aside or writing the first registry changes the folder, and
    // another program may start on the same folder at the same moment.
    bool readable = false;
    try {
        const std::optional<QByteArray> text = LocalFolder::ReadStateFile(RegistryFileName());
        const std::optional<Json::Value> root = text ? Json::TryParse(*text) : std::nullopt;
        readable = root && root->IsArray() && root->GetArray().Size() > 0;
    } catch (const Error&) {
        // looked at under the lock below
    }
    if (readable) {
        co_await LoadRepositoriesAsync();
        if (_repositories.Count() > 0)
            co_return;
    }
    std::optional<LocalFolder::StateLock> fileLock;
    try {
        fileLock.emplace(RegistryFileName());
    } catch (const Error&) {
        // Still busy after the wait: the start fails, as it always did. A folder that cannot be written: this run
        // reads the registry without the lock and uses the system repository without saving it.
        if (LocalFolder::IsWritable())
            throw;
    }
    co_await LoadRepositoriesAsync();
    if (_repositories.Count() > 0)
        co_return;
    auto system = std::make_shared<Repository>();
    system->Url = DefaultRepoUrl();
    system->Name = QStringLiteral("Velmora Basic");
    system->Creator = SystemRepositoryCreator();
    system->LastUpdated = Platform::Clock::Now().date().toString(QStringLiteral("yyyy-MM-dd"));
    _repositories.Append(std::move(system));
    if (!fileLock)
        co_return;
    try {
        co_await SaveRepositoriesAsync();
    } catch (const Error&) {
        // The system repository is used from memory; it is written again at the next start.
    }
}

QCoro::Task<> RepositoryRegistry::AddRepositoryAsync(QString url, QString publicKey)
{
    const QString normalized = Feed::RepositoryRoot(url);
    auto registered = [this](const QString& address) {
        const QList<RepositoryPtr> repositories = _repositories.Items();
        return std::any_of(repositories.begin(), repositories.end(),
                           [&address](const RepositoryPtr& repository) { return repository->Url == address; });
    };
    if (registered(normalized))
        throw Error(Platform::ResourceLoader::GetString(QStringLiteral("RepoAlreadyAddedMessage")));

    const QString indexUrl = Feed::IndexUrl(normalized);
    try {
        // A given key is checked before anything is asked of the network.
        std::optional<Platform::Signature::PublicKey> key;
        if (!publicKey.trimmed().isEmpty()) {
            key = Platform::Signature::PublicKey::Parse(publicKey.toUtf8());
            if (!key)
                throw Error(QStringLiteral("\"%1\" is not a public key.").arg(publicKey.trimmed()));
        }
        Platform::HttpClient client;
        // Read as sent: a signature covers the bytes themselves.
        const QByteArray raw = co_await client.GetDocumentAsync(indexUrl);
        const Json::Object index = Json::Parse(Text::FromUtf8Lossy(raw)).GetObject();
        using namespace Feed::IndexKey;
        for (const std::string_view required : {RepoName, Creator, LastUpdated}) {
            if (!index.Has(required))
                throw Error(Platform::ResourceLoader::GetString(QStringLiteral("RepoRequiredFieldsMissing")));
        }
        const QString name = index.Get(RepoName).GetString();
        const QString creator = index.Get(Creator).GetString();
        const QString lastUpdated = index.Get(LastUpdated).GetString();
        if (name.trimmed().isEmpty() || creator.trimmed().isEmpty() || lastUpdated.trimmed().isEmpty())
            throw Error(Platform::ResourceLoader::GetString(QStringLiteral("RepoRequiredFieldsEmpty")));

        // A repository that names its key is pinned to it, and only when its index is signed by it.
        if (!key) {
            if (const auto named = index.TryGet(Feed::IndexKey::PublicKey); named && !named->IsNull()) {
                if (named->IsString())
                    key = Platform::Signature::PublicKey::Parse(named->GetString().toUtf8());
                if (!key)
                    throw Error(QStringLiteral("The repository's public key cannot be read."));
            }
        }
        if (key) {
            Feed::SignedDocuments::Check check = co_await Feed::SignedDocuments::BeginWithKeyAsync(
                client, *key, normalized, indexUrl, Feed::SignedDocuments::Kind::Index, false);
            check.Update(raw);
            check.Finish();
        }

        // Another program may have changed the registry meanwhile: the addition is made to the file as it is now,
        // under its lock, so that neither change is lost.
        const Platform::LocalFolder::StateLock fileLock(RegistryFileName());
        co_await LoadRepositoriesAsync();
        // Another addition of the same address may have finished while this one waited for the network.
        if (registered(normalized))
            throw Error(Platform::ResourceLoader::GetString(QStringLiteral("RepoAlreadyAddedMessage")));
        auto repository = std::make_shared<Repository>();
        repository->Url = normalized;
        repository->Name = name;
        repository->Creator = creator;
        repository->LastUpdated = lastUpdated;
        if (key)
            repository->PublicKey = key->Encoded();
        _repositories.Append(std::move(repository));
        _forget(normalized);
        co_await SaveChangedRegistryAsync();
    } catch (const Error& error) {
        throw Error(Platform::ResourceLoader::GetString(QStringLiteral("RepoAddFailedPrefix")) + error.Message());
    }
}

QCoro::Task<> RepositoryRegistry::RemoveRepositoryAsync(QString url)
{
    const Platform::LocalFolder::StateLock fileLock(RegistryFileName());
    co_await LoadRepositoriesAsync();
    const QList<RepositoryPtr> repositories = _repositories.Items();
    for (qsizetype i = 0; i < repositories.size(); ++i) {
        if (repositories.at(i)->Url != url)
            continue;
        _repositories.RemoveAt(i);
        _forget(url);
        co_await SaveChangedRegistryAsync();
        co_return;
    }
}

} // namespace Velmora
