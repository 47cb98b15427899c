#include "LocalSettings.h"

#include "Json.h"
#include "LocalFolder.h"

#include <QMutex>

#include <map>

namespace Velmora::Platform {

namespace {

struct Store
{
    QMutex mutex;
    bool loaded = false;
    quint64 folderVersion = 0; // LocalFolder::PathVersion() of the folder the values were read from
    std::map<QString, SettingValue> values; // ordered, so the file is written the same way every time
};

Store& TheStore()
{
    static Store store;
    return store;
}

void Save(const Store& store);

// Reads the file of the folder in use; a missing file is an empty store. A file that cannot be read as settings
// is kept aside (never overwritten) and the store starts empty; a setting of another kind than a boolean or a text
// costs only itself: the file is kept aside with it and the others are written back. Call with the mutex held;
// `fileLocked` tells whether the caller also holds the file's lock across processes.
void EnsureLoaded(Store& store, bool fileLocked = false)
{
    const quint64 folderVersion = LocalFolder::PathVersion();
    if (store.loaded && store.folderVersion == folderVersion)
        return;
    store.values.clear();
    store.loaded = true;
    store.folderVersion = folderVersion;
    const QString name = QString::fromLatin1(LocalSettings::FileName);
    QString damage;
    int skipped = 0;
    try {
        const std::optional<QByteArray> text = LocalFolder::ReadStateFile(name);
        if (!text)
            return;
        const auto root = Json::TryParse(*text);
        if (!root || !root->IsObject()) {
            damage = QStringLiteral("not a settings object");
        } else {
            for (const auto& member : root->GetObject()) {
                if (member.Val.IsBoolean())
                    store.values[member.KeyString()] = member.Val.GetBoolean();
                else if (member.Val.IsString())
                    store.values[member.KeyString()] = member.Val.GetString();
                else
                    ++skipped;
            }
        }
    } catch (const Error& error) {
        damage = error.Message();
    }
    if (damage.isEmpty() && skipped == 0)
        return;
    if (!fileLocked) {
        // Keeping the file aside changes the folder: look again under the lock, since another program may have
        // mended the file meanwhile.
        try {
            LocalFolder::StateLock fileLock{name};
            store.loaded = false;
            EnsureLoaded(store, true);
        } catch (const Error&) {
            // busy: this run works with what could be read; the file stays for the next one
        }
        return;
    }
    if (!damage.isEmpty()) {
        store.values.clear();
        LocalFolder::KeepAside(name, damage);
        return;
    }
    if (LocalFolder::KeepAside(name, QStringLiteral("%1 settings of an unknown kind").arg(skipped))) {
        try {
            Save(store);
        } catch (const Error&) {
            // the settings read stay in memory; the next change writes them
        }
    }
}

void Save(const Store& store)
{
    Json::Writer writer;
    writer.BeginObject();
    for (const auto& [key, value] : store.values) {
        writer.Key(key);
        if (const bool* b = std::get_if<bool>(&value))
            writer.Bool(*b);
        else
            writer.String(std::get<QString>(value));
    }
    writer.EndObject();
    LocalFolder::WriteText(QString::fromLatin1(LocalSettings::FileName), writer.Bytes());
}

} // namespace

std::optional<SettingValue> LocalSettings::Get(const QString& key)
{
    Store& store = TheStore();
    QMutexLocker lock(&store.mutex);
    EnsureLoaded(store);
    const auto it = store.values.find(key);
    if (it == store.values.end())
        return std::nullopt;
    return it->second;
}

std::optional<bool> LocalSettings::GetBool(const QString& key)
{
    const auto value = Get(key);
    if (value && std::holds_alternative<bool>(*value))
        return std::get<bool>(*value);
    return std::nullopt;
}

std::optional<QString> LocalSettings::GetText(const QString& key)
{
    const auto value = Get(key);
    if (value && std::holds_alternative<QString>(*value))
        return std::get<QString>(*value);
    return std::nullopt;
}

void LocalSettings::Set(const QString& key, const SettingValue& value)
{
    Store& store = TheStore();
    QMutexLocker lock(&store.mutex);
    // Another program may have changed the file since it was read: the change is made to what is on disk now.
    LocalFolder::StateLock fileLock{QString::fromLatin1(FileName)};
    store.loaded = false;
    EnsureLoaded(store, true);
    store.values[key] = value;
    Save(store);
}

void LocalSettings::Remove(const QString& key)
{
    Store& store = TheStore();
    QMutexLocker lock(&store.mutex);
    LocalFolder::StateLock fileLock{QString::fromLatin1(FileName)};
    store.loaded = false;
    EnsureLoaded(store, true);
    if (store.values.erase(key) > 0)
        Save(store);
}

void LocalSettings::Reload()
{
    Store& store = TheStore();
    QMutexLocker lock(&store.mutex);
    store.loaded = false;
}

} // namespace Velmora::Platform
