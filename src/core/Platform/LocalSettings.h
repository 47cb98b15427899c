#pragma once

#include <QString>

#include <optional>
#include <variant>

namespace Velmora::Platform {

// A stored setting keeps its type: a boolean stays a boolean and a text stays a text.
using SettingValue = std::variant<bool, QString>;

// The per-application key/value store that survives restarts: "settings.json" in the local folder, replaced
// atomically on every change. Safe to use from any thread.
class LocalSettings
{
public:
    static std::optional<SettingValue> Get(const QString& key);
    // The stored boolean, or nothing when the key is missing or holds a text.
    static std::optional<bool> GetBool(const QString& key);
    // The stored text, or nothing when the key is missing or holds a boolean.
    static std::optional<QString> GetText(const QString& key);

    // Stores the value and writes the store to disk; throws Error when it cannot be written.
    static void Set(const QString& key, const SettingValue& value);
    static void Remove(const QString& key);

    // Forgets what was read, so the next access reads the file of the local folder in use.
    static void Reload();

    static constexpr const char* FileName = "settings.json";
};

} // namespace Velmora::Platform
