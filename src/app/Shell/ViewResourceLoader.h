#pragma once

#include <QString>

namespace Velmora::Shell {

// The interface texts of the running view. The language of the view is settled when the application starts, so a
// language chosen later in the settings shows only after a restart, on every page alike.
class ViewResourceLoader
{
public:
    QString GetString(const QString& key) const;
    QString GetString(const char* key) const { return GetString(QString::fromLatin1(key)); }

    // Settles the view's table ("ru-RU" or "en-US"); an empty text follows the current languages again.
    static void SetViewTable(const QString& table);
    static QString ViewTable();
};

} // namespace Velmora::Shell
