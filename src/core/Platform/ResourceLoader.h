#pragma once

#include <QString>

namespace Velmora::Platform {

// The interface texts by key, in the interface language: Russian when the first application language is Russian,
// English otherwise. A key without a text gives the empty text, so callers can fall back.
class ResourceLoader
{
public:
    static QString GetString(const QString& key);
    // The text in one of the two tables ("ru-RU" or "en-US"), whatever the interface language.
    static QString GetStringForLanguage(const QString& key, const QString& language);
    // "ru-RU" or "en-US": the table that GetString uses now.
    static QString CurrentTable();
};

} // namespace Velmora::Platform
