#include "Services/Updates/UpdateChecker.h"

#include "Platform/HttpClient.h"
#include "Platform/Json.h"
#include "Services/Catalog/VersionComparer.h"
#include "Services/Feeds/FeedFormat.h"

#include <QCoreApplication>
#include <QHash>
#include <QThread>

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

void UpdateChecker::CollectUpdates(const QByteArray& indexUtf8, const QList<TrackedApp>& group, UpdateList& result)
{
    const auto root = Json::TryParse(indexUtf8);
    if (!root || !root->IsObject())
        return;
    const auto packagesValue = root->GetObject().TryGet(Feed::IndexKey::Packages);
    if (!packagesValue)
        return;
    const Json::Object packages = packagesValue->GetObject();

    // One pass over the packages finds the entry of every identifier in the group (the first member of that
    // name), rather than one scan of the whole object per record.
    const IdentifierTable table(group);
    std::vector<std::optional<Json::Value>> found(table.SlotCount());
    std::size_t missing = table.Distinct();
    for (auto it = packages.begin(), end = packages.end(); missing > 0 && it != end; ++it) {
        const Json::Object::Member member = *it;
        const auto slot = table.Find(member.Key);
        if (slot && !found[*slot]) {
            found[*slot] = member.Val;
            --missing;
        }
    }

    for (qsizetype i = 0; i < group.size(); ++i) {
        const TrackedApp& app = group[i];
        if (app.Id.isNull())
            continue; // an unset identifier names no package
        const auto& value = found[table.SlotOf(i)];
        if (!value)
            continue;
        // All three members are read before the comparison: one of the wrong kind is a damaged entry that ends
        // this repository's part of the check, whether or not the entry offers a newer version.
        const Json::Object entry = value->GetObject();
        QString latest = TextOr(entry, Feed::EntryKey::LatestVersion, Feed::MissingLatestVersion);
        const QString appUrl = TextOr(entry, Feed::EntryKey::AppUrl, "");
        const QString icon = TextOr(entry, Feed::EntryKey::Icon, Feed::MissingIcon);
        if (!IsNewerVersion(app.InstalledVersion, latest))
            continue;
        UpdateableApp update;
        update.Id = app.Id;
        update.Name = app.Name;
        update.InstalledVersion = app.InstalledVersion;
        update.RepositoryUrl = app.RepositoryUrl;
        update.NewVersion = std::move(latest);
        update.AppUrl = appUrl;
        update.Icon = Feed::UpdateIconUrl(appUrl, icon);
        result.append(std::move(update));
    }
}

QCoro::Task<UpdateChecker::UpdateList> UpdateChecker::CheckForUpdatesAsync(QList<TrackedApp> trackedApps)
{
    co_return co_await CheckForUpdatesAsync(std::move(trackedApps), ClientForThisThread());
}

QCoro::Task<UpdateChecker::UpdateList> UpdateChecker::CheckForUpdatesAsync(QList<TrackedApp> trackedApps,
                                                                         std::shared_ptr<HttpClient> client)
{
    UpdateList result;
    const QList<RepositoryGroup> groups = GroupByRepository(trackedApps);
    for (qsizetype i = 0; i < groups.size(); ++i) {
        try {
            const QByteArray index = co_await client->GetUtf8Async(Feed::IndexUrl(groups[i].Key));
            CollectUpdates(index, groups[i].Apps, result);
        } catch (...) {
            // this repository contributes what it gave before the failure; the next one is still asked
        }
    }
    co_return result;
}

} // namespace Velmora
