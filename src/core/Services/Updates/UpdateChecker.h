#pragma once

#include "Models/TrackedApp.h"
#include "Models/UpdateableApp.h"
#include "Platform/Json.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace Velmora {

namespace Platform {
class HttpClient;
}

// Finds newer versions of the tracked applications: one index.json request per repository, however many of its
// applications are tracked. Keeps the last list found in CachedUpdates.
class UpdateChecker
{
public:
    using UpdateList = QList<UpdateableApp>;

    // Called while a check runs, each time a repository has answered, with the updates found so far, in the
    // order of the final result.
    using ProgressHandler = std::function<void(const QList<UpdateableApp>& soFar)>;

    // The updates offered for these records, grouped by repository in order of first appearance, then in record
    // order. Every repository is asked at once. Never fails: a repository that cannot be read or whose index has
    // the wrong shape contributes what was found before the failure.
    static QCoro::Task<UpdateList> CheckForUpdatesAsync(QList<TrackedApp> trackedApps);
    static QCoro::Task<UpdateList> CheckForUpdatesAsync(QList<TrackedApp> trackedApps, ProgressHandler progress);

    static bool IsNewerVersion(const QString& installed, const QString& offered);

    // The result of the last completed check, empty at first. It is replaced as a whole by one atomic store, so a
    // reader on any thread sees the old list or the new one; a stored list never changes.
    static std::shared_ptr<const UpdateList> CachedUpdates();
    static void SetCachedUpdates(UpdateList updates);
    // Whether a check has stored its result in this run (an empty list then means "nothing to update", before it
    // "not checked yet").
    static bool HasCachedResult();
    // Back to the start: an empty list and no check yet.
    static void ForgetCachedUpdates();
    // Drops an update that was just installed from the remembered list (the entries with its identifier, repository
    // and offered version), so that it is not offered again before the next check. A list stored meanwhile by
    // another thread is filtered in turn, never overwritten.
    static void RemoveCachedUpdate(const UpdateableApp& installed);

    // ---- The steps of a check, on their own
    struct RepositoryGroup
    {
        QString Key; // the repository URL without trailing "/"
        QList<TrackedApp> Apps;
    };
    // Records without a repository URL are left out; URLs that differ only in trailing "/" share a group.
    static QList<RepositoryGroup> GroupByRepository(const QList<TrackedApp>& trackedApps);
    // Compares one repository's index (UTF-8 JSON) with its group and appends the updates to `result`. Throws
    // Json::JsonError where the index has a value of the wrong kind; updates appended before that stay.
    // A "packages" index is looked up by member name and its "latest_version" offered; an index with only an
    // "apps" list is read by the catalog's rules and each entry's version offered.
    // `indexUtf8` is handed over (not shared), so that the parser reads it in place.
    static void CollectUpdates(QByteArray indexUtf8, const QList<TrackedApp>& group, UpdateList& result);

private:
    static void CollectAppsUpdates(const Json::Value& index, const QList<TrackedApp>& group, UpdateList& result);
    // One repository's part of a check, read through `client`; never fails.
    static QCoro::Task<UpdateList> CheckRepositoryAsync(std::shared_ptr<Platform::HttpClient> client,
                                                        RepositoryGroup group);
};

} // namespace Velmora
