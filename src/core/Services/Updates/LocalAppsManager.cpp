#include "Services/Updates/LocalAppsManager.h"

#include "Platform/Error.h"
#include "Platform/Json.h"
#include "Platform/LocalFolder.h"

#include <QMutex>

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

QList<TrackedApp> LoadLocked()
{
    try {
        if (!LocalFolder::Exists(FileName()))
            return {};
        return LocalAppsManager::ReadApps(LocalFolder::ReadText(FileName()));
    } catch (const Error&) {
        return {};
    }
}

void SaveLocked(const QList<TrackedApp>& apps)
{
    try {
        LocalFolder::WriteText(FileName(), LocalAppsManager::WriteApps(apps));
    } catch (const Error&) {
        // the caller is not told; the previous file stays as it was
    }
}

// A member read as text: absent gives the empty text, any other kind than a string ends the reading.
QString TextMember(const Json::Object& object, std::string_view key)
{
    const auto value = object.TryGet(key);
    return value ? value->GetString() : QString(QLatin1String(""));
}

} // namespace

QList<TrackedApp> LocalAppsManager::ReadApps(const QByteArray& utf8)
{
    QList<TrackedApp> result;
    const auto root = Json::TryParse(utf8);
    if (!root || !root->IsArray())
        return result;
    try {
        for (const Json::Value element : root->GetArray()) {
            const Json::Object object = element.GetObject();
            TrackedApp app;
            app.Id = TextMember(object, "id");
            app.Name = TextMember(object, "name");
            app.Icon = TextMember(object, "icon");
            app.InstalledVersion = TextMember(object, "version");
            app.RepositoryUrl = TextMember(object, "repoUrl");
            app.AppUrl = TextMember(object, "appUrl");
            if (const auto date = object.TryGet(std::string_view("installDate"))) {
                if (const auto parsed = DateTime::Parse(date->GetString()))
                    app.InstallDate = *parsed;
            }
            result.append(std::move(app));
        }
    } catch (const Json::JsonError&) {
        // the records read so far stay; the one being read and the rest are dropped
    }
    return result;
}

QByteArray LocalAppsManager::WriteApps(const QList<TrackedApp>& apps)
{
    Json::Writer writer;
    writer.BeginArray();
    for (const TrackedApp& app : apps) {
        writer.BeginObject();
        writer.Key(std::string_view("id")).String(app.Id);
        writer.Key(std::string_view("name")).String(app.Name);
        writer.Key(std::string_view("icon")).String(app.Icon);
        writer.Key(std::string_view("version")).String(app.InstalledVersion);
        writer.Key(std::string_view("repoUrl")).String(app.RepositoryUrl);
        writer.Key(std::string_view("appUrl")).String(app.AppUrl);
        writer.Key(std::string_view("installDate")).String(app.InstallDate.ToIsoString());
        writer.EndObject();
    }
    writer.EndArray();
    return writer.Bytes();
}

QCoro::Task<QList<TrackedApp>> LocalAppsManager::LoadAppsAsync()
{
    QMutexLocker lock(&g_fileMutex);
    co_return LoadLocked();
}

QCoro::Task<> LocalAppsManager::SaveAppsAsync(QList<TrackedApp> apps)
{
    QMutexLocker lock(&g_fileMutex);
    SaveLocked(apps);
    co_return;
}

QCoro::Task<> LocalAppsManager::RegisterInstalledAppAsync(QString id, QString name, QString icon, QString version,
                                                         QString repositoryUrl, QString appUrl)
{
    QMutexLocker lock(&g_fileMutex);
    QList<TrackedApp> apps = LoadLocked();
    apps.removeIf([&id](const TrackedApp& app) { return app.Id == id && app.Id.isNull() == id.isNull(); });
    TrackedApp app;
    app.Id = std::move(id);
    app.Name = std::move(name);
    app.Icon = std::move(icon);
    app.InstalledVersion = std::move(version);
    app.RepositoryUrl = std::move(repositoryUrl);
    app.AppUrl = std::move(appUrl);
    app.InstallDate = DateTime::Now();
    apps.append(std::move(app));
    SaveLocked(apps);
    co_return;
}

QCoro::Task<> LocalAppsManager::ForgetAppAsync(QString id)
{
    QMutexLocker lock(&g_fileMutex);
    QList<TrackedApp> apps = LoadLocked();
    const auto removed = apps.removeIf(
        [&id](const TrackedApp& app) { return app.Id == id && app.Id.isNull() == id.isNull(); });
    if (removed > 0)
        SaveLocked(apps);
    co_return;
}

} // namespace Velmora
