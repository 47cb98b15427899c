// The catalog's reading of repository feeds: the formats and address rules live in Services/Feeds; here they meet
// the interface language and the package-type filter.

#include "Services/Catalog/DataService.h"

#include "Services/Versions/VersionSort.h"
#include "Services/Feeds/FeedFormat.h"
#include "Services/Feeds/FeedReader.h"

namespace Velmora {

QString DataService::GetJsonLocalizedString(const Json::Object& object, std::string_view key)
{
    return Feed::LocalizedTextOf(object, key, Feed::LanguageCode().toUtf8());
}

AppItemPtr DataService::ParseAppItem(const Json::Object& jsonObj, const QString& baseRepoUrl,
                                     const std::optional<QString>& explicitId)
{
    return Feed::ReadEntry(jsonObj.AsRef(), baseRepoUrl, explicitId, Feed::LanguageCode().toUtf8());
}

QList<AppItemPtr> DataService::ReadIndexApps(const Json::Value& index, const QString& baseRepoUrl)
{
    // The type settings as they are now: the read runs to its end without yielding, so nothing can change them
    // between two entries, and reading them once gives what reading them for every entry would.
    const AppTypeFilter filter = AppTypeFilter::Current();
    return Feed::ReadIndexEntries(index, baseRepoUrl, Feed::LanguageCode().toUtf8(),
                                  [&filter](const AppItem& app) { return filter.Shows(ClassifyAppType(app.AppType)); });
}

QList<AppVersionInfo> DataService::SortVersionsNewestFirst(QList<AppVersionInfo> versions)
{
    return Velmora::SortVersionsNewestFirst(std::move(versions));
}

} // namespace Velmora
