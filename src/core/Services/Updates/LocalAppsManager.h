#pragma once

#include "Models/TrackedApp.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

namespace Velmora {

// The applications Velmora has handed to the installer, kept in installed_apps.json in the local folder. The
// service keeps no copy: every operation works on the file. A damaged file is kept aside (see LoadAppsAsync).
// Changes hold the file's lock across processes for their whole load-change-save; one that cannot have it in time
// throws Error, as does a change that cannot be saved (the previous file then stays as it was).
//
// Changes made through RegisterInstalledAppAsync and ForgetAppAsync are whole load-change-save sequences that
// never interleave with one another inside the process (from any thread), so overlapping changes all take effect.
// SaveAppsAsync replaces the list with the one given.
class LocalAppsManager
{
public:
    static constexpr const char* FileName = "installed_apps.json";

    // The records in file order. A missing file gives none. A file that cannot be read as a list is kept aside and
    // gives none; a record that cannot be read is left out, and the file is kept aside with it while the others
    // are written back. Either way the user is told once (LocalFolder::TakeKeptAsideReports).
    static QCoro::Task<QList<TrackedApp>> LoadAppsAsync();
    // Replaces the file with these records; throws Error when they cannot be saved.
    static QCoro::Task<> SaveAppsAsync(QList<TrackedApp> apps);
    // Replaces every record with this identifier (exact comparison) by a new record at the end, dated now.
    static QCoro::Task<> RegisterInstalledAppAsync(QString id, QString name, QString icon, QString version,
                                                   QString repositoryUrl, QString appUrl);
    // Removes every record with this identifier (exact comparison).
    static QCoro::Task<> ForgetAppAsync(QString id);

    // The file format on its own: the lenient reader leaves out each element that is not an object of string
    // members (counted in `skipped`) and keeps every other; the writer gives compact JSON, seven string members
    // per record.
    static QList<TrackedApp> ReadApps(const QByteArray& utf8, int* skipped = nullptr);
    static QByteArray WriteApps(const QList<TrackedApp>& apps);
};

} // namespace Velmora
