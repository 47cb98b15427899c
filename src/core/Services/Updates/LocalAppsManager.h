#pragma once

#include "Models/TrackedApp.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

namespace Velmora {

// The applications Velmora has handed to the installer, kept in installed_apps.json in the local folder. The
// service keeps no copy: every operation works on the file. None of the operations fails.
//
// Changes made through RegisterInstalledAppAsync and ForgetAppAsync are whole load-change-save sequences that
// never interleave with one another inside the process (from any thread), so overlapping changes all take effect.
// SaveAppsAsync replaces the list with the one given.
class LocalAppsManager
{
public:
    static constexpr const char* FileName = "installed_apps.json";

    // The records in file order. A missing, unreadable or damaged file gives what could be read before the damage.
    static QCoro::Task<QList<TrackedApp>> LoadAppsAsync();
    // Replaces the file with these records; a failure to write is ignored.
    static QCoro::Task<> SaveAppsAsync(QList<TrackedApp> apps);
    // Replaces every record with this identifier (exact comparison) by a new record at the end, dated now.
    static QCoro::Task<> RegisterInstalledAppAsync(QString id, QString name, QString icon, QString version,
                                                   QString repositoryUrl, QString appUrl);
    // Removes every record with this identifier (exact comparison).
    static QCoro::Task<> ForgetAppAsync(QString id);

    // The file format on its own: the lenient reader stops at the first element that is not an object of string
    // members and keeps the records before it; the writer gives compact JSON, seven string members per record.
    static QList<TrackedApp> ReadApps(const QByteArray& utf8);
    static QByteArray WriteApps(const QList<TrackedApp>& apps);
};

} // namespace Velmora
