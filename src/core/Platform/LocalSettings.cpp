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

// Reads the file of the folder in use; a missing or damaged file is an empty store. Call with the mutex held.
void EnsureLoaded(Store& store)
{
    const quint64 folderVersion = LocalFolder::PathVersion();
    if (store.loaded && store.folderVersion == folderVersion)
        return;
    store.values.clear();
    store.loaded = true;
    store.folderVersion = folderVersion;
    if (!LocalFolder::Exists(QString::fromLatin1(LocalSettings::FileName)))
        return;
    try {
        const auto root = Json::TryParse(LocalFolder::ReadText(QString::fromLatin1(LocalSettings::FileName)));
        if (!root || !root->IsObject())
            return;
        for (const auto& member : root->GetObject()) {
            if (member.Val.IsBoolean())
                store.values[member.KeyString()] = member.Val.GetBoolean();
            else if (member.Val.IsString())
                store.values[member.KeyString()] = member.Val.GetString();
        }
    } catch (const Error&) {
        store.values.clear();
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
    EnsureLoaded(store);
    store.values[key] = value;
    Save(store);
}

void LocalSettings::Remove(const QString& key)
{
    Store& store = TheStore();
    QMutexLocker lock(&store.mutex);
    EnsureLoaded(store);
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
