/*
 * Finds which tracked applications have newer versions in their repositories: the apps are grouped
 * by repository address, each repository's index.json is fetched one after another, and
 * CollectUpdates compares each app's installed version with its entry's latest_version. A
 * process-wide cache holds a published list as an immutable shared snapshot that any thread can
 * read or replace atomically. The network client comes from ClientForThisThread unless the caller
 * passes one.
 */
#include "UpdateChecker.h"

#include "../Platform/HttpClient.h"
#include "../Platform/Json.h"
#include "VersionComparer.h"

#include <QCoreApplication>
#include <QHash>
#include <QThread>

#include <atomic>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Velmora {

using Platform::HttpClient;

namespace {

using CachedList = std::shared_ptr<const UpdateChecker::UpdateList>;

std::atomic<CachedList>& Cache()
{
    // Starts as an empty list, not null, and SetCachedUpdates always stores a new one, so
    // CachedUpdates never returns null; a reader keeps its snapshot even after another thread
    // replaces it.
    static std::atomic<CachedList> cache{std::make_shared<const UpdateChecker::UpdateList>()};
    return cache;
}

// The client of the interface thread's checks, shared by all of them and never disposed. A network client belongs
// to the thread that made it, so a check on any other thread gets a client of its own.
std::shared_ptr<HttpClient> ClientForThisThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
        static auto* shared = new std::shared_ptr<HttpClient>(std::make_shared<HttpClient>());
        return *shared;
    }
    return std::make_shared<HttpClient>();
}

QString TextOr(const Json::Object& entry, std::string_view key, const char* fallback)
{
    const auto value = entry.TryGet(key);
    return value ? value->GetString() : QString::fromLatin1(fallback);
}

} // namespace

bool UpdateChecker::IsNewerVersion(const QString& installed, const QString& offered)
{
    return Velmora::IsNewerVersion(installed, offered);
}

std::shared_ptr<const UpdateChecker::UpdateList> UpdateChecker::CachedUpdates()
{
    return Cache().load();
}

void UpdateChecker::SetCachedUpdates(UpdateList updates)
{
    Cache().store(std::make_shared<const UpdateList>(std::move(updates)));
}

QList<UpdateChecker::RepositoryGroup> UpdateChecker::GroupByRepository(const QList<TrackedApp>& trackedApps)
{
    QList<RepositoryGroup> groups;
    QHash<QString, qsizetype> positions;
    for (const TrackedApp& app : trackedApps) {
        // A record without a repository address is never checked.
        if (app.RepositoryUrl.isEmpty())
            continue;
        QString key = app.RepositoryUrl;
        // Trailing slashes are stripped so "A/" and "A" share one group and one request; records
        // with addresses A/, B, A give the groups A (first and third record) and B, in order of
        // first appearance.
        while (key.endsWith(QLatin1Char('/')))
            key.chop(1);
        auto it = positions.find(key);
        if (it == positions.end()) {
            it = positions.insert(key, groups.size());
            groups.append(RepositoryGroup{key, {}});
        }
        groups[*it].Apps.append(app);
    }
    return groups;
}

void UpdateChecker::CollectUpdates(const QByteArray& indexUtf8, const QList<TrackedApp>& group, UpdateList& result)
{
    const auto root = Json::TryParse(indexUtf8);
    if (!root || !root->IsObject())
        return;
    const auto packagesValue = root->GetObject().TryGet(std::string_view("packages"));
    if (!packagesValue)
        return;
    const Json::Object packages = packagesValue->GetObject();

    // One pass over the packages finds the entry of every identifier in the group (the first member of that
    // name), rather than one scan of the whole object per record.
    std::vector<QByteArray> ids;
    // Reserved up front so ids never reallocates while the map holds views into its elements'
    // data.
    ids.reserve(std::size_t(group.size()));
    std::unordered_map<std::string_view, std::size_t> wanted;
    for (const TrackedApp& app : group) {
        ids.push_back(app.Id.toUtf8());
        // emplace keeps the first index of a repeated identifier, so found gets one slot per
        // distinct identifier: ids x, y, x give {x:0, y:1} and two slots, and both x records later
        // read slot 0. A null and an empty identifier both map to the empty key.
        wanted.emplace(std::string_view(ids.back().constData(), std::size_t(ids.back().size())), wanted.size());
    }
    std::vector<std::optional<Json::Value>> found(wanted.size());
    std::size_t missing = wanted.size();
    // Stops as soon as every wanted identifier has an entry; the check on found keeps the first
    // member when a name repeats.
    for (auto it = packages.begin(), end = packages.end(); missing > 0 && it != end; ++it) {
        const Json::Object::Member member = *it;
        const auto match = wanted.find(member.Key);
        if (match != wanted.end() && !found[match->second]) {
            found[match->second] = member.Val;
            --missing;
        }
    }

    for (qsizetype i = 0; i < group.size(); ++i) {
        const TrackedApp& app = group[i];
        if (app.Id.isNull())
            continue; // an unset identifier names no package
        const auto& value =
            found[wanted.at(std::string_view(ids[std::size_t(i)].constData(), std::size_t(ids[std::size_t(i)].size())))];
        if (!value)
            continue;
        const Json::Object entry = value->GetObject();
        QString latest = TextOr(entry, "latest_version", "0.0.0.0");
        if (!IsNewerVersion(app.InstalledVersion, latest))
            continue;
        const QString appUrl = TextOr(entry, "app_url", "");
        const QString icon = TextOr(entry, "icon", "icon.png");
        UpdateableApp update;
        update.Id = app.Id;
        update.Name = app.Name;
        update.InstalledVersion = app.InstalledVersion;
        update.RepositoryUrl = app.RepositoryUrl;
        update.NewVersion = std::move(latest);
        update.AppUrl = appUrl;
        // The icon address is the app address with the icon name appended and no separator added:
        // "apps/x/" and the default "icon.png" give "apps/x/icon.png".
        update.Icon = appUrl + icon;
        result.append(std::move(update));
    }
}

QCoro::Task<UpdateChecker::UpdateList> UpdateChecker::CheckForUpdatesAsync(QList<TrackedApp> trackedApps)
{
    // Called on the interface thread this uses its shared client; on any other thread, a new one.
    co_return co_await CheckForUpdatesAsync(std::move(trackedApps), ClientForThisThread());
}

QCoro::Task<UpdateChecker::UpdateList> UpdateChecker::CheckForUpdatesAsync(QList<TrackedApp> trackedApps,
                                                                         std::shared_ptr<HttpClient> client)
{
    UpdateList result;
    const QList<RepositoryGroup> groups = GroupByRepository(trackedApps);
    // Repositories are asked one at a time in group order, so the result lists updates by
    // repository and, within one, in record order.
    for (qsizetype i = 0; i < groups.size(); ++i) {
        try {
            // The request goes to the trimmed key: "A/index.json" even for a record stored with
            // the address "A/".
            const QByteArray index = co_await client->GetUtf8Async(groups[i].Key + QStringLiteral("/index.json"));
            CollectUpdates(index, groups[i].Apps, result);
        } catch (...) {
            // this repository contributes what it gave before the failure; the next one is still asked
        }
    }
    // The list is only returned; the cache changes only through SetCachedUpdates.
    co_return result;
}

} // namespace Velmora
