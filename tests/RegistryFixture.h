#pragma once

#include "Models/AppItem.h"
#include "Platform/Async.h"
#include "Platform/Json.h"
#include "Platform/LocalFolder.h"
#include "Services/Catalog/DataService.h"

#include <QStringList>

// The service is one per process: each test starts it over from a registry file of its own (in the test's fresh
// local folder) and empty caches.
inline Velmora::DataService& UseRegistry(const QStringList& urls)
{
    using namespace Velmora;
    Json::Writer writer;
    writer.BeginArray();
    for (const QString& url : urls)
        writer.BeginObject().Key(std::string_view("url")).String(url).EndObject();
    writer.EndArray();
    Platform::LocalFolder::WriteText(QStringLiteral("repositories.json"), writer.Bytes());
    DataService& service = DataService::GetInstance();
    Platform::WaitFor(service.InitializeAsync());
    service.ClearCache();
    return service;
}

inline QStringList RegistryUrls()
{
    QStringList urls;
    for (const auto& repository : Velmora::DataService::GetInstance().Repositories().Items())
        urls << repository->Url;
    return urls;
}

inline QStringList NamesOf(const QList<Velmora::AppItemPtr>& apps)
{
    QStringList names;
    for (const auto& app : apps)
        names << app->Name;
    return names;
}
