#include "Services/Updates/LocalAppsManager.h"

#include "Platform/Async.h"
#include "Platform/Error.h"
#include "Platform/Json.h"
#include "Platform/LocalFolder.h"

#include <QMutex>

#include <QCoro/QCoroFuture>

namespace Velmora {

using Platform::LocalFolder;

namespace {

// Guards the file: each read, each write and each whole load-change-save sequence holds it, so that a change
// never works on a list that another change is about to replace.
QMutex g_fileMutex;

QString FileName()
{
    return QString::fromLatin1(LocalAppsManager::FileName);
}

void SaveLocked(const QList<TrackedApp>& apps);

// The records of the file. A file that cannot be read as a list is kept aside (never overwritten) and reads as
// empty; a record that cannot be read costs only itself: the file is kept aside with it and the other records are
// written back. Keeping aside changes the folder, so it happens only under the file's lock across processes
// (`fileLocked`); without it the file is read again under that lock.
QList<TrackedApp> LoadLocked(bool fileLocked)
{
    QString damage;
    int skipped = 0;
    QList<TrackedApp> apps;
    try {
        const std::optional<QByteArray> text = LocalFolder::ReadStateFile(FileName());
        if (!text)
            return {};
        const auto root = Json::TryParse(*text);
        if (!root || !root->IsArray())
            damage = text->trimmed().isEmpty() ? QString() : QStringLiteral("not a list of applications");
        else
            apps = LocalAppsManager::ReadApps(*text, &skipped);
    } catch (const Error& error) {
        damage = error.Message();
    }
    if (damage.isEmpty() && skipped == 0)
        return apps;
    if (!fileLocked) {
        try {
            LocalFolder::StateLock lock(FileName());
            return LoadLocked(true);
        } catch (const Error&) {
            return apps; // busy: what could be read; the file stays for the next look
        }
    }
    if (!damage.isEmpty()) {
        LocalFolder::KeepAside(FileName(), damage);
        return {};
    }
    if (LocalFolder::KeepAside(FileName(), QStringLiteral("%1 unreadable records").arg(skipped))) {
        try {
            SaveLocked(apps);
        } catch (const Error&) {
            // the records read stay in memory; the next change writes them
        }
    }
    return apps;
}

// Throws Error when the list cannot be saved; the previous file then stays as it was.
void SaveLocked(const QList<TrackedApp>& apps)
{
    LocalFolder::WriteText(FileName(), LocalAppsManager::WriteApps(apps));
}

// The members of a record of installed_apps.json, read and written by this one table: the texts in the order they
// are written, then the installation date.
using TextField = Json::TextField<TrackedApp>;
constexpr TextField TextFields[] = {{"id", &TrackedApp::Id},
                                    {"name", &TrackedApp::Name},
                                    {"icon", &TrackedApp::Icon},
                                    {"version", &TrackedApp::InstalledVersion},
                                    {"repoUrl", &TrackedApp::RepositoryUrl},
                                    {"appUrl", &TrackedApp::AppUrl}};
constexpr std::string_view InstallDateKey = "installDate";

// A member read as text: absent gives the empty text, any other kind than a string ends the reading.
QString TextMember(const Json::Object& object, std::string_view key)
{
    const auto value = object.TryGet(key);
    return value ? value->GetString() : QString(QLatin1String(""));
}

} // namespace

QList<TrackedApp> LocalAppsManager::ReadApps(const QByteArray& utf8, int* skipped)
{
    QList<TrackedApp> result;
    int bad = 0;
    const auto root = Json::TryParse(utf8);
    if (root && root->IsArray()) {
        for (const Json::Value element : root->GetArray()) {
            // Each record on its own: one that is not an object of text members is left out, the others stay.
            try {
                const Json::Object object = element.GetObject();
                TrackedApp app;
                for (const TextField& field : TextFields)
                    app.*field.Member = TextMember(object, field.Key);
                if (const auto date = object.TryGet(InstallDateKey)) {
                    if (const auto parsed = DateTime::Parse(date->GetString()))
                        app.InstallDate = *parsed;
                }
                result.append(std::move(app));
            } catch (const Json::JsonError&) {
                ++bad;
            }
        }
    }
    if (skipped)
        *skipped = bad;
    return result;
}

QByteArray LocalAppsManager::WriteApps(const QList<TrackedApp>& apps)
{
    Json::Writer writer;
    writer.BeginArray();
    for (const TrackedApp& app : apps) {
        writer.BeginObject();
        for (const TextField& field : TextFields)
            writer.Key(field.Key).String(app.*field.Member);
        writer.Key(InstallDateKey).String(app.InstallDate.ToIsoString());
        writer.EndObject();
    }
    writer.EndArray();
    return writer.Bytes();
}

// Each operation reads and writes the file, and may wait for another program's lock on it: on the thread pool,
// never on the caller's (the interface's) thread. The work is named before it is awaited: a temporary with
// captures inside a co_await expression is destroyed twice by the compiler we build with.

QCoro::Task<QList<TrackedApp>> LocalAppsManager::LoadAppsAsync()
{
    const QFuture<QList<TrackedApp>> loading = Platform::Run([] {
        QMutexLocker lock(&g_fileMutex);
        return LoadLocked(false);
    });
    co_return co_await loading;
}

QCoro::Task<> LocalAppsManager::SaveAppsAsync(QList<TrackedApp> apps)
{
    const QFuture<void> saving = Platform::Run([apps = std::move(apps)] {
        QMutexLocker lock(&g_fileMutex);
        LocalFolder::StateLock fileLock(QString::fromLatin1(FileName));
        SaveLocked(apps);
    });
    co_await saving;
}

QCoro::Task<> LocalAppsManager::RegisterInstalledAppAsync(QString id, QString name, QString icon, QString version,
                                                         QString repositoryUrl, QString appUrl)
{
    TrackedApp app;
    app.Id = std::move(id);
    app.Name = std::move(name);
    app.Icon = std::move(icon);
    app.InstalledVersion = std::move(version);
    app.RepositoryUrl = std::move(repositoryUrl);
    app.AppUrl = std::move(appUrl);
    app.InstallDate = DateTime::Now();
    const QFuture<void> saving = Platform::Run([app = std::move(app)]() mutable {
        QMutexLocker lock(&g_fileMutex);
        LocalFolder::StateLock fileLock(QString::fromLatin1(FileName));
        QList<TrackedApp> apps = LoadLocked(true);
        apps.removeIf([&app](const TrackedApp& other) {
            return other.Id == app.Id && other.Id.isNull() == app.Id.isNull();
        });
        apps.append(std::move(app));
        SaveLocked(apps);
    });
    co_await saving;
}

QCoro::Task<> LocalAppsManager::ForgetAppAsync(QString id)
{
    const QFuture<void> saving = Platform::Run([id = std::move(id)] {
        QMutexLocker lock(&g_fileMutex);
        LocalFolder::StateLock fileLock(QString::fromLatin1(FileName));
        QList<TrackedApp> apps = LoadLocked(true);
        const auto removed = apps.removeIf(
            [&id](const TrackedApp& app) { return app.Id == id && app.Id.isNull() == id.isNull(); });
        if (removed > 0)
            SaveLocked(apps);
    });
    co_await saving;
}

} // namespace Velmora
