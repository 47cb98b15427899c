#include "Services/Updates/UpdateChecker.h"

#include "Platform/Async.h"
#include "Platform/HttpClient.h"
#include "Platform/Json.h"
#include "Platform/Text.h"
#include "Services/Versions/VersionComparer.h"
#include "Services/Feeds/FeedFormat.h"
#include "Services/Feeds/FeedReader.h"
#include "Services/Feeds/SignedDocuments.h"
#include "Services/Updates/SavedUpdateCheck.h"

#include <QHash>
#include <QUrl>
#include <QCoro/QCoroFuture>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace Velmora {

using Platform::HttpClient;

namespace {

using CachedList = std::shared_ptr<const UpdateChecker::UpdateList>;

std::atomic<CachedList>& Cache()
{
    static std::atomic<CachedList> cache{std::make_shared<const UpdateChecker::UpdateList>()};
    return cache;
}

std::atomic<bool>& Checked()
{
    static std::atomic<bool> checked{false};
    return checked;
}

// The identifiers of one repository's group, for looking up every member name of its "packages" once: an
// open-addressing table keyed by a cheap hash (the length and three 8-byte samples: start, middle, end), with the
// full hash kept beside each entry so that a miss rarely compares text. Looking names up in a general hash map
// cost more than the rest of the check put together.
class IdentifierTable
{
public:
    explicit IdentifierTable(const QList<TrackedApp>& group)
    {
        _ids.reserve(std::size_t(group.size()));
        for (const TrackedApp& app : group)
            _ids.push_back(app.Id.toUtf8());
        _slots.assign(std::bit_ceil(std::max<std::size_t>(8, _ids.size() * 4)), Slot{});
        _mask = _slots.size() - 1;
        _recordSlot.reserve(_ids.size());
        for (std::size_t i = 0; i < _ids.size(); ++i) {
            const std::string_view id = View(i);
            const std::uint64_t hash = Hash(id);
            std::size_t pos = hash & _mask;
            while (_slots[pos].Record >= 0 && !(_slots[pos].Hash == hash && View(std::size_t(_slots[pos].Record)) == id))
                pos = (pos + 1) & _mask;
            if (_slots[pos].Record < 0) {
                _slots[pos] = Slot{hash, std::int32_t(i)};
                ++_distinct;
            }
            _recordSlot.push_back(pos);
        }
    }

    std::size_t Distinct() const noexcept { return _distinct; }
    std::size_t SlotCount() const noexcept { return _slots.size(); }
    // The slot of a member name, or nothing when no record of the group has that identifier.
    std::optional<std::size_t> Find(std::string_view name) const noexcept
    {
        const std::uint64_t hash = Hash(name);
        for (std::size_t pos = hash & _mask;; pos = (pos + 1) & _mask) {
            const Slot& slot = _slots[pos];
            if (slot.Record < 0)
                return std::nullopt;
            if (slot.Hash == hash && View(std::size_t(slot.Record)) == name)
                return pos;
        }
    }
    // The slot of the record at this position of the group.
    std::size_t SlotOf(qsizetype record) const { return _recordSlot[std::size_t(record)]; }

private:
    struct Slot
    {
        std::uint64_t Hash = 0;
        std::int32_t Record = -1; // the first record with this identifier; -1 for an empty slot
    };

    std::string_view View(std::size_t i) const
    {
        return std::string_view(_ids[i].constData(), std::size_t(_ids[i].size()));
    }

    static std::uint64_t Hash(std::string_view key) noexcept
    {
        const std::size_t n = key.size();
        std::uint64_t head = 0;
        std::uint64_t middle = 0;
        std::uint64_t tail = 0;
        if (n >= 8) {
            std::memcpy(&head, key.data(), 8);
            std::memcpy(&middle, key.data() + (n - 8) / 2, 8);
            std::memcpy(&tail, key.data() + n - 8, 8);
        } else if (n > 0) {
            std::memcpy(&tail, key.data(), n);
        }
        std::uint64_t h = (std::uint64_t(n) + 1) * 0x9E3779B97F4A7C15ULL;
        h = (h ^ tail) * 0xC2B2AE3D27D4EB4FULL;
        h = (h ^ (h >> 31) ^ middle) * 0x165667B19E3779F9ULL;
        h = (h ^ (h >> 29) ^ head) * 0x9E3779B97F4A7C15ULL;
        return h ^ (h >> 32);
    }

    std::vector<QByteArray> _ids;
    std::vector<Slot> _slots;
    std::vector<std::size_t> _recordSlot;
    std::size_t _mask = 0;
    std::size_t _distinct = 0;
};

// The updates of the repositories that have answered, in the order of the groups.
UpdateChecker::UpdateList SoFar(const std::vector<std::optional<UpdateChecker::UpdateList>>& lists)
{
    UpdateChecker::UpdateList updates;
    for (const auto& list : lists) {
        if (list)
            updates.append(*list);
    }
    return updates;
}

// The update of an installed application to what its repository offers now.
UpdateableApp UpdateOf(const TrackedApp& app, QString newVersion, QString appUrl, QString icon)
{
    UpdateableApp update;
    update.Id = app.Id;
    update.Name = app.Name;
    update.InstalledVersion = app.InstalledVersion;
    update.RepositoryUrl = app.RepositoryUrl;
    update.NewVersion = std::move(newVersion);
    update.AppUrl = std::move(appUrl);
    update.Icon = std::move(icon);
    return update;
}

QString TextOr(Json::Ref entry, std::string_view key, const char* fallback)
{
    const auto value = entry.TryGet(key);
    return value ? value->GetString() : QString::fromLatin1(fallback);
}

// A client for each group. Qt's network manager opens at most six connections to one server, and repositories
// often share a server, so every sixth repository of a server starts another client; repositories on different
// servers share one. Each client has a network thread and a view of the disk cache of its own, so one per
// repository would cost far more than the transfers.
std::vector<std::shared_ptr<HttpClient>> ClientsFor(const QList<UpdateChecker::RepositoryGroup>& groups)
{
    constexpr int ConnectionsPerServer = 6;
    std::vector<std::shared_ptr<HttpClient>> lanes;
    std::vector<std::shared_ptr<HttpClient>> clients;
    clients.reserve(std::size_t(groups.size()));
    QHash<QString, int> perServer;
    for (const UpdateChecker::RepositoryGroup& group : groups) {
        const QUrl address(group.Key);
        const QString server = address.scheme() + u'|' + address.host() + u'|' + QString::number(address.port());
        const auto lane = std::size_t(perServer[server]++ / ConnectionsPerServer);
        if (lane == lanes.size())
            lanes.push_back(std::make_shared<HttpClient>());
        clients.push_back(lanes[lane]);
    }
    return clients;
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
    Checked().store(true);
}

bool UpdateChecker::HasCachedResult()
{
    return Checked().load();
}

void UpdateChecker::ForgetCachedUpdates()
{
    Cache().store(std::make_shared<const UpdateList>());
    Checked().store(false);
}

void UpdateChecker::RemoveCachedUpdate(const UpdateableApp& installed)
{
    std::atomic<CachedList>& cache = Cache();
    CachedList current = cache.load();
    for (;;) {
        UpdateList kept;
        for (const UpdateableApp& update : *current) {
            if (update.Id != installed.Id || update.RepositoryUrl != installed.RepositoryUrl
                || update.NewVersion != installed.NewVersion)
                kept.append(update);
        }
        if (kept.size() == current->size())
            return;
        if (cache.compare_exchange_weak(current, std::make_shared<const UpdateList>(std::move(kept))))
            return;
    }
}

QList<UpdateChecker::RepositoryGroup> UpdateChecker::GroupByRepository(const QList<TrackedApp>& trackedApps)
{
    QList<RepositoryGroup> groups;
    QHash<QString, qsizetype> positions;
    for (const TrackedApp& app : trackedApps) {
        if (app.RepositoryUrl.isEmpty())
            continue;
        const QString key = Feed::WithoutTrailingSlashes(app.RepositoryUrl);
        auto it = positions.find(key);
        if (it == positions.end()) {
            it = positions.insert(key, groups.size());
            groups.append(RepositoryGroup{key, {}});
        }
        groups[*it].Apps.append(app);
    }
    return groups;
}

void UpdateChecker::CollectUpdates(QByteArray indexUtf8, const QList<TrackedApp>& group, UpdateList& result)
{
    const auto root = Json::TryParse(std::move(indexUtf8));
    if (!root || !root->IsObject())
        return;
    const std::optional<Feed::IndexList> list = Feed::FindIndexList(root->GetObject(), Feed::UpdateCheckLists);
    if (!list)
        return;
    if (!list->Keyed()) {
        CollectAppsUpdates(*root, group, result);
        return;
    }

    // One pass over the packages finds the entry of every identifier in the group (the first member of that
    // name), rather than one scan of the whole object per record.
    const IdentifierTable table(group);
    std::vector<std::optional<Json::Ref>> found(table.SlotCount());
    std::size_t missing = table.Distinct();
    list->Walk([&](std::optional<std::string_view> name, Json::Ref entry) {
        if (missing == 0)
            return false;
        const auto slot = table.Find(*name);
        if (slot && !found[*slot]) {
            found[*slot] = entry;
            --missing;
        }
        return missing > 0;
    });

    for (qsizetype i = 0; i < group.size(); ++i) {
        const TrackedApp& app = group[i];
        if (app.Id.isNull())
            continue; // an unset identifier names no package
        const auto& value = found[table.SlotOf(i)];
        if (!value)
            continue;
        // All three members are read before the comparison: one of the wrong kind is a damaged entry that ends
        // this repository's part of the check, whether or not the entry offers a newer version.
        if (!value->IsObject())
            throw Json::JsonError(QStringLiteral("a package is not an object"));
        const Json::Ref entry = *value;
        QString latest = TextOr(entry, Feed::EntryKey::LatestVersion, Feed::MissingLatestVersion);
        const QString appUrl = TextOr(entry, Feed::EntryKey::AppUrl, "");
        const QString icon = TextOr(entry, Feed::EntryKey::Icon, Feed::MissingIcon);
        if (!IsNewerVersion(app.InstalledVersion, latest))
            continue;
        result.append(UpdateOf(app, std::move(latest), appUrl, Feed::UpdateIconUrl(appUrl, icon)));
    }
}

void UpdateChecker::CollectAppsUpdates(const Json::Value& index, const QList<TrackedApp>& group, UpdateList& result)
{
    if (group.isEmpty())
        return;
    // The entries are read exactly as the catalog reads them (identifier, version, addresses), none left out for
    // its package type: what was installed is checked whatever the filter shows now.
    const QString repositoryUrl = group.first().RepositoryUrl;
    const QList<AppItemPtr> records = Feed::ReadIndexEntries(index, repositoryUrl, Feed::LanguageCode().toUtf8(),
                                                             [](const AppItem&) { return true; });
    QHash<QString, AppItemPtr> byId; // the first entry of each identifier, as the "packages" shape has it
    byId.reserve(records.size());
    for (const AppItemPtr& record : records) {
        if (record && !byId.contains(record->Id))
            byId.insert(record->Id, record);
    }
    for (const TrackedApp& app : group) {
        if (app.Id.isNull())
            continue;
        const AppItemPtr record = byId.value(app.Id);
        if (!record || !IsNewerVersion(app.InstalledVersion, record->Version))
            continue;
        // The update is installed from the folder's entry.json, so the folder must be a whole address: the one
        // the entry's address was resolved to, not the raw "app_url" that may be relative to the repository.
        const QString folder = record->EntryJsonUrl.isEmpty() ? record->AppUrl : Feed::AppFolder(record->EntryJsonUrl);
        // An entry without an icon names none; the folder's usual icon stands for it, as in the "packages" shape.
        const QString missingIcon = QString::fromLatin1(Feed::MissingIcon);
        const QString icon = !record->Icon.isEmpty() ? record->Icon
                             : folder.isEmpty()      ? missingIcon
                                                     : Feed::CombineUrls(folder, missingIcon);
        result.append(UpdateOf(app, record->Version, folder, icon));
    }
}

QCoro::Task<UpdateChecker::UpdateList> UpdateChecker::CheckRepositoryAsync(std::shared_ptr<HttpClient> client,
                                                                         RepositoryGroup group)
{
    UpdateList found;
    try {
        const QString indexUrl = Feed::IndexUrl(group.Key);
        const SavedUpdateCheck::Key key{group.Key, Feed::SignedDocuments::PinnedKey(group.Key),
                                        Feed::LanguageCode().toUtf8(), SavedUpdateCheck::AppsDigest(group.Apps)};
        const QFuture<std::optional<SavedUpdateCheck::Outcome>> loading =
            Platform::Run([key] { return SavedUpdateCheck::Load(key); });
        const std::optional<SavedUpdateCheck::Outcome> saved = co_await loading;
        // A pinned repository's index is checked before its updates are taken.
        Feed::SignedDocuments::Check check = co_await Feed::SignedDocuments::BeginAsync(
            *client, group.Key, indexUrl, Feed::SignedDocuments::Kind::Index);
        // The index is asked for only if it changed since these applications were last checked against it.
        HttpClient::Validators known;
        if (saved)
            known = saved->Validators;
        HttpClient::Revision revision = co_await client->GetDocumentIfChangedAsync(indexUrl, known);
        if (revision.Unchanged && saved)
            co_return saved->Updates; // unchanged since it was read (and, when pinned, verified)
        check.Update(revision.Body);
        check.Finish();
        // Read off the interface thread, which meanwhile takes in the other repositories' answers, and beside the
        // other repositories' indexes, within the pool's memory bound for reads.
        const qint64 bodyBytes = revision.Body.size();
        const QFuture<UpdateList> collecting = Platform::RunHolding(
            bodyBytes, [revision = std::move(revision), apps = group.Apps, key]() mutable {
                UpdateList updates;
                bool whole = true; // what was found holds for this index, failure included
                try {
                    CollectUpdates(Text::FromUtf8Lossy(std::move(revision.Body)), apps, updates);
                } catch (const Json::JsonError&) {
                    // this repository contributes what it gave before the damaged entry
                } catch (...) {
                    whole = false; // out of memory, say: what was found is not kept
                }
                // Kept for the next check when the server gave validators to ask with.
                if (whole && (!revision.Version.ETag.isEmpty() || !revision.Version.LastModified.isEmpty())) {
                    try {
                        SavedUpdateCheck::Save(key, {revision.Version, updates});
                    } catch (const std::exception&) {
                        // not kept: the next check reads the index again
                    }
                }
                return updates;
            });
        found = co_await collecting;
    } catch (...) {
        // not read: this repository contributes nothing
    }
    co_return found;
}

QCoro::Task<UpdateChecker::UpdateList> UpdateChecker::CheckForUpdatesAsync(QList<TrackedApp> trackedApps)
{
    ProgressHandler none;
    co_return co_await CheckForUpdatesAsync(std::move(trackedApps), std::move(none));
}

QCoro::Task<UpdateChecker::UpdateList> UpdateChecker::CheckForUpdatesAsync(QList<TrackedApp> trackedApps,
                                                                         ProgressHandler progress)
{
    const QList<RepositoryGroup> groups = GroupByRepository(trackedApps);
    // Every repository is asked at once (a task runs up to its first wait when it is made); the answers are put
    // together in the order of the groups, so the result is the one a check of one repository after another gives.
    std::vector<QCoro::Task<UpdateList>> checks;
    checks.reserve(std::size_t(groups.size()));
    const std::vector<std::shared_ptr<HttpClient>> clients = ClientsFor(groups);
    for (qsizetype i = 0; i < groups.size(); ++i)
        checks.push_back(CheckRepositoryAsync(clients[std::size_t(i)], groups[i]));
    // Each repository's updates are handed on as soon as it has answered, slotted in among those that answered
    // before at their final place, so a slow repository holds back only its own.
    Platform::Arrivals<UpdateList> arrivals(std::move(checks), [&progress](const auto& soFar) {
        if (progress)
            progress(SoFar(soFar));
    });
    if (arrivals.Size() > 0)
        co_await arrivals.MoreThanAsync(arrivals.Size() - 1);
    co_return SoFar(arrivals.Results());
}

} // namespace Velmora
