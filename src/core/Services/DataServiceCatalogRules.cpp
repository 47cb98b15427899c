// The pure part of the catalog service: category vocabulary, package-type filter and feed reading rules.

#include "DataService.h"

#include "../Platform/ApplicationLanguages.h"
#include "../Platform/LocalSettings.h"
#include "../Platform/ResourceLoader.h"
#include "../Platform/Text.h"
#include "VersionComparer.h"

#include <QHash>

#include <cstring>
#include <limits>

namespace Velmora {

namespace {

// Maps each vocabulary key, and "other", to one character of an icon font; the map is built once,
// on first use.
const QHash<QString, QString>& CategoryGlyphs()
{
    static const QHash<QString, QString> glyphs = {
        {QStringLiteral("games"), QString(QChar(0xE7FC))},
        {QStringLiteral("store"), QString(QChar(0xE719))},
        {QStringLiteral("entertaintment"), QString(QChar(0xE768))},
        {QStringLiteral("music+video"), QString(QChar(0xE189))},
        {QStringLiteral("tools"), QString(QChar(0xE15E))},
        {QStringLiteral("livestyle"), QString(QChar(0xE125))},
        {QStringLiteral("news+weather"), QString(QChar(0xE8B5))},
        {QStringLiteral("health+fitness"), QString(QChar(0xE71A))},
        {QStringLiteral("photo"), QString(QChar(0xE722))},
        {QStringLiteral("social"), QString(QChar(0xE13D))},
        {QStringLiteral("sports"), QString(QChar(0xE128))},
        {QStringLiteral("business"), QString(QChar(0xE821))},
        {QStringLiteral("education"), QString(QChar(0xE7BE))},
        {QStringLiteral("other"), QString(QChar(0xEA86))},
    };
    return glyphs;
}

bool TypeSetting(const char* key)
{
    // A setting that was never stored counts as true, so every package type is shown until one is
    // turned off.
    return Platform::LocalSettings::GetBool(QString::fromLatin1(key)).value_or(true);
}

QString EmptyText()
{
    return QString(QLatin1String(""));
}

QString StringOf(const std::optional<Json::Value>& value)
{
    // A member that is not a string, such as a number, reads as empty.
    if (value && value->IsString())
        return value->GetString();
    return EmptyText();
}

QString LocalizedOf(const std::optional<Json::Value>& value, const QString& languageCode)
{
    // Tries, in order: a plain string as is; in an object, the entry for the given language, then
    // "en", then "ru", then the first string member in object order. Example: {"de": "Hallo",
    // "en": "Hello"} read in "fr" gives "Hello". Any Error while reading gives the empty text.
    try {
        if (!value)
            return EmptyText();
        if (value->IsString())
            return value->GetString();
        if (!value->IsObject())
            return EmptyText();
        const Json::Object map = value->GetObject();
        if (!languageCode.isEmpty()) {
            const auto own = map.TryGet(languageCode);
            if (own && own->IsString())
                return own->GetString();
        }
        for (const char* fallback : {"en", "ru"}) {
            const auto text = map.TryGet(std::string_view(fallback));
            if (text && text->IsString())
                return text->GetString();
        }
        for (const auto& member : map) {
            if (member.Val.IsString())
                return member.Val.GetString();
        }
    } catch (const Error&) {
    }
    return EmptyText();
}

QString TrimTrailingSlashes(QString text)
{
    // Removes every trailing slash: "apps/foo//" becomes "apps/foo", and "/" becomes empty.
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u'/')
        --end;
    text.truncate(end);
    return text;
}

// The members of an entry object that the catalog reads, taken in one pass over the object. Where a key occurs
// twice, the first occurrence counts, as a lookup by key would find it.
class EntryFields
{
public:
    enum Field {
        AppUrlKey, BaseUrlKey, IconKey, IdKey, TitleKey, NameKey, SummaryKey, DescriptionKey, AuthorKey, CreatorKey,
        SizeKey, VersionKey, CategoryKey, OsKey, AppTypeKey, DownloadUrlKey, CerUrlKey, MinVerKey, VersionsKey,
        ScreenshotsKey, FieldCount
    };

    explicit EntryFields(const Json::Object& object)
    {
        // One pass over the members; a slot already filled is left alone, so the first of two
        // equal keys wins.
        for (const auto& member : object) {
            const int field = FieldOf(member.Key);
            if (field >= 0 && !_values[field])
                _values[field] = member.Val;
        }
    }

    const std::optional<Json::Value>& operator[](Field field) const { return _values[field]; }
    QString String(Field field) const { return StringOf(_values[field]); }

private:
    static int FieldOf(std::string_view key)
    {
        // A linear scan, so each member of the entry costs at most 20 comparisons.
        static constexpr std::pair<std::string_view, Field> names[] = {
            {"app_url", AppUrlKey}, {"base_url", BaseUrlKey}, {"icon", IconKey}, {"id", IdKey},
            {"title", TitleKey}, {"name", NameKey}, {"summary", SummaryKey}, {"description", DescriptionKey},
            {"author", AuthorKey}, {"creator", CreatorKey}, {"size", SizeKey}, {"version", VersionKey},
            {"category", CategoryKey}, {"os", OsKey}, {"app_type", AppTypeKey}, {"download_url", DownloadUrlKey},
            {"cer_url", CerUrlKey}, {"min_ver", MinVerKey}, {"versions", VersionsKey},
            {"screenshots", ScreenshotsKey},
        };
        for (const auto& [name, field] : names) {
            if (name == key)
                return field;
        }
        // A key the catalog does not read is ignored.
        return -1;
    }

    std::optional<Json::Value> _values[FieldCount];
};

QStringList ScreenshotsOf(const std::optional<Json::Value>& value, const QString& baseRepoUrl)
{
    QStringList screenshots;
    if (!value || !value->IsArray())
        return screenshots;
    // Elements that are not strings are dropped; each string is resolved against the repository
    // address.
    for (const Json::Value element : value->GetArray()) {
        if (element.IsString())
            screenshots.append(DataService::CombineUrls(baseRepoUrl, element.GetString()));
    }
    return screenshots;
}

AppItemPtr ParseEntry(const Json::Object& jsonObj, const QString& baseRepoUrl, const std::optional<QString>& explicitId,
                      const QString& languageCode)
{
    const EntryFields fields(jsonObj);
    using F = EntryFields;

    // The entry's address comes from app_url, or from base_url when app_url is empty or absent.
    QString rawAddress = fields.String(F::AppUrlKey);
    if (rawAddress.isEmpty())
        rawAddress = fields.String(F::BaseUrlKey);

    // Example: "apps/foo/entry.json" names the entry itself, so the folder is "apps/foo".
    // "apps/foo/" names the folder, which is kept as is, and the entry becomes
    // "apps/foo/entry.json".
    const bool namesEntry = !rawAddress.isEmpty() && rawAddress.endsWith(QLatin1String("entry.json"), Qt::CaseInsensitive);
    const QString appFolder =
        namesEntry ? TrimTrailingSlashes(rawAddress.left(rawAddress.size() - qsizetype(std::strlen("entry.json"))))
                   : rawAddress;
    QString entryLocation;
    if (!rawAddress.isEmpty())
        entryLocation = namesEntry ? rawAddress : TrimTrailingSlashes(rawAddress) + QLatin1String("/entry.json");

    const QString iconValue = fields.String(F::IconKey);
    QString icon;
    // The icon is resolved against the app folder first and then the repository address:
    // "icon.png" in "apps/foo" becomes "apps/foo/icon.png" after the repository address. An
    // absolute icon address passes both steps unchanged.
    if (!iconValue.isEmpty())
        icon = DataService::CombineUrls(baseRepoUrl, DataService::CombineUrls(appFolder, iconValue));

    // The key of a "packages" map, when given, wins over the entry's id. Either one being empty
    // falls back to the title.
    QString id = explicitId ? *explicitId : fields.String(F::IdKey);
    if (id.isEmpty())
        id = fields.String(F::TitleKey);

    auto app = std::make_shared<AppItem>();
    app->Id = Text::NeverNull(id);
    app->Name = fields.String(F::TitleKey);
    if (app->Name.isEmpty())
        app->Name = fields.String(F::NameKey);
    // Read once and reused, because it also stands in for a missing summary.
    const QString description = LocalizedOf(fields[F::DescriptionKey], languageCode);
    app->Summary = LocalizedOf(fields[F::SummaryKey], languageCode);
    if (app->Summary.isEmpty())
        app->Summary = description;
    app->Description = description;
    app->Publisher = fields.String(F::AuthorKey);
    if (app->Publisher.isEmpty())
        app->Publisher = fields.String(F::CreatorKey);
    app->Size = fields.String(F::SizeKey);
    app->Version = fields.String(F::VersionKey);
    app->Category = fields.String(F::CategoryKey);
    app->BaseUrl = baseRepoUrl;
    app->AppUrl = Text::NeverNull(appFolder);
    app->EntryJsonUrl = entryLocation.isEmpty() ? EmptyText() : DataService::CombineUrls(baseRepoUrl, entryLocation);
    app->OS = fields.String(F::OsKey);
    app->AppType = fields.String(F::AppTypeKey);
    app->Screenshots = ScreenshotsOf(fields[F::ScreenshotsKey], baseRepoUrl);
    // icon stays null when the entry names no icon, leaving Icon as the new record has it.
    if (!icon.isNull())
        app->Icon = icon;

    // download_url and cer_url are set only when present, so an entry without download_url can
    // still take one from its newest version below.
    const QString downloadUrl = fields.String(F::DownloadUrlKey);
    if (!downloadUrl.isEmpty())
        app->DownloadUrl = DataService::CombineUrls(baseRepoUrl, downloadUrl);
    const QString certificateUrl = fields.String(F::CerUrlKey);
    if (!certificateUrl.isEmpty())
        app->CertificateUrl = DataService::CombineUrls(baseRepoUrl, certificateUrl);
    app->MinVersion = fields.String(F::MinVerKey);

    // Versions override Version and DownloadUrl only when "versions" is an array of objects
    // throughout. A non-array keeps no versions. A non-object element keeps those before it,
    // unsorted, and leaves Version as the entry gave it.
    if (const auto& versions = fields[F::VersionsKey]) {
        bool complete = versions->IsArray();
        if (complete) {
            for (const Json::Value element : versions->GetArray()) {
                if (!element.IsObject()) {
                    complete = false; // reading stops here; what came before is kept in feed order
                    break;
                }
                const Json::Object version = element.GetObject();
                const QString text = DataService::GetJsonString(version, "version");
                QString url = DataService::GetJsonString(version, "download_url");
                const QString file = DataService::GetJsonString(version, "app_file");
                // A version without download_url uses app_file joined to the app folder, not the
                // repository address, or taken alone when there is no folder.
                if (url.isEmpty() && !file.isEmpty())
                    url = appFolder.isEmpty() ? file : DataService::CombineUrls(appFolder, file);
                // A version lacking either its text or an address is dropped.
                if (!text.isEmpty() && !url.isEmpty())
                    app->Versions.append(AppVersionInfo{text, url});
            }
        }
        if (complete && !app->Versions.isEmpty()) {
            app->Versions = DataService::SortVersionsNewestFirst(std::move(app->Versions));
            app->Version = app->Versions.first().Version;
            // An entry's own download_url wins over that of its newest version.
            if (app->DownloadUrl.isEmpty())
                app->DownloadUrl = app->Versions.first().DownloadUrl;
        }
    }
    return app;
}

} // namespace

// ---- Category vocabulary

const QStringList& DataService::CategoryOrder()
{
    // The order categories are listed in; "other" is not part of it and gets its place from
    // GetCategorySortKey.
    static const QStringList order = {
        QStringLiteral("games"), QStringLiteral("store"), QStringLiteral("entertaintment"),
        QStringLiteral("music+video"), QStringLiteral("tools"), QStringLiteral("livestyle"),
        QStringLiteral("news+weather"), QStringLiteral("health+fitness"), QStringLiteral("photo"),
        QStringLiteral("social"), QStringLiteral("sports"), QStringLiteral("business"), QStringLiteral("education"),
    };
    return order;
}

const QString& DataService::OTHER_CATEGORY()
{
    // Shown for "other" only when the resource lookup in GetLocalizedCategoryName returns nothing.
    static const QString name = QStringLiteral("Прочее");
    return name;
}

DataService::AppTypeFilter DataService::AppTypeFilter::Current()
{
    // Reads the settings on each call, so a change takes effect the next time a filter is made.
    AppTypeFilter filter;
    filter.Silverlight = TypeSetting("ShowAppTypeSilverlight");
    filter.WinRT = TypeSetting("ShowAppTypeWinRT");
    filter.UWP = TypeSetting("ShowAppTypeUWP");
    return filter;
}

DataService::AppTypeClass DataService::ClassifyAppType(const QString& appType)
{
    // An empty or unknown type is shown only while every type is shown.
    const QString type = appType.trimmed().toLower();
    // Matched by substring in this order, so a type naming both winrt and uwp is WinRT. Example: "
    // UWP Package " becomes "uwp package", which is UWP.
    if (type.contains(QLatin1String("silverlight")))
        return AppTypeClass::Silverlight;
    if (type.contains(QLatin1String("winrt")))
        return AppTypeClass::WinRT;
    if (type.contains(QLatin1String("uwp")))
        return AppTypeClass::UWP;
    return AppTypeClass::Any;
}

bool DataService::ShouldShowAppType(const QString& appType)
{
    // Reads the three settings again on each call.
    return AppTypeFilter::Current().Shows(ClassifyAppType(appType));
}

bool DataService::ShouldShowApp(const AppItem* app)
{
    // A null record is never shown.
    return app != nullptr && ShouldShowAppType(app->AppType);
}

QString DataService::GetLocalizedCategoryName(const QString& key)
{
    QString resourceKey = QStringLiteral("Category_") + key;
    // Resource keys use '_' for '+': "music+video" looks up "Category_music_video".
    resourceKey.replace(u'+', u'_');
    const QString text = Platform::ResourceLoader::GetString(resourceKey);
    if (!text.isEmpty())
        return text;
    if (key == QLatin1String(OTHER_CATEGORY_KEY))
        return OTHER_CATEGORY();
    // With no resource, any key other than "other" is shown as the key itself.
    return key;
}

QString DataService::GetCategoryGlyph(const QString& key)
{
    const QHash<QString, QString>& glyphs = CategoryGlyphs();
    // An empty key and any key without a glyph both get the "other" glyph.
    const auto it = glyphs.constFind(key.isEmpty() ? QStringLiteral("other") : key);
    return it != glyphs.constEnd() ? *it : glyphs.value(QStringLiteral("other"));
}

int DataService::GetCategorySortKey(const CategoryData& category)
{
    // Puts "other" after every other category, while keys outside the vocabulary get -1, below
    // every vocabulary position.
    if (category.Key == QLatin1String(OTHER_CATEGORY_KEY))
        return std::numeric_limits<int>::max();
    return int(CategoryOrder().indexOf(category.Key)); // -1 for a key outside the vocabulary
}

// ---- Feed reading rules

QString DataService::GetJsonString(const Json::Object& object, std::string_view key)
{
    // Missing members and non-strings both give the empty text.
    return StringOf(object.TryGet(key));
}

QString DataService::GetJsonLocalizedString(const Json::Object& object, std::string_view key)
{
    return LocalizedOf(object.TryGet(key), GetCurrentLanguageCode());
}

QString DataService::GetCurrentLanguageCode()
{
    // The override wins; otherwise the first of the preferred languages is used.
    QString language = Platform::ApplicationLanguages::PrimaryLanguageOverride();
    if (language.isEmpty()) {
        const QStringList languages = Platform::ApplicationLanguages::Languages();
        if (!languages.isEmpty())
            language = languages.first();
    }
    if (language.isEmpty())
        return EmptyText();
    // Russian and English variants collapse to "ru" and "en". Any other tag keeps the part before
    // the first hyphen: "de-AT" gives "de", and "fr" stays "fr".
    if (language.startsWith(QLatin1String("ru"), Qt::CaseInsensitive))
        return QStringLiteral("ru");
    if (language.startsWith(QLatin1String("en"), Qt::CaseInsensitive))
        return QStringLiteral("en");
    return language.section(u'-', 0, 0);
}

QString DataService::CombineUrls(const QString& baseUrl, const QString& relativeUrl)
{
    if (!relativeUrl.isEmpty()
        && (relativeUrl.startsWith(QLatin1String("http://")) || relativeUrl.startsWith(QLatin1String("https://"))
            || relativeUrl.startsWith(QLatin1String("//"))))
        return relativeUrl;
    if (relativeUrl.isEmpty())
        return baseUrl;
    if (baseUrl.isEmpty())
        return relativeUrl;
    // One slash joins the parts when the base has at most one trailing slash and the relative part
    // at most one leading: "a/" and "/b" give "a/b", and "a" and "b" give "a/b".
    QString result = baseUrl;
    if (!result.endsWith(u'/'))
        result += u'/';
    result += relativeUrl.startsWith(u'/') ? QStringView(relativeUrl).mid(1) : QStringView(relativeUrl);
    return result;
}

QString DataService::GetIndexUrl(const QString& baseUrl)
{
    // An empty base gives an empty index address rather than "/index.json".
    if (baseUrl.isEmpty())
        return EmptyText();
    if (baseUrl.endsWith(u'/'))
        return baseUrl + QLatin1String("index.json");
    return baseUrl + QLatin1String("/index.json");
}

AppItemPtr DataService::ParseAppItem(const Json::Object& jsonObj, const QString& baseRepoUrl,
                                     const std::optional<QString>& explicitId)
{
    // Reads the language on each call; ReadIndexApps reads it once for the whole index.
    return ParseEntry(jsonObj, baseRepoUrl, explicitId, GetCurrentLanguageCode());
}

QStringList DataService::ParseScreenshots(const Json::Object& jsonObj, const QString& baseRepoUrl)
{
    return ScreenshotsOf(jsonObj.TryGet(std::string_view("screenshots")), baseRepoUrl);
}

QList<AppItemPtr> DataService::ReadIndexApps(const Json::Value& index, const QString& baseRepoUrl)
{
    const Json::Object root = index.GetObject();
    const QString languageCode = GetCurrentLanguageCode();
    QList<AppItemPtr> apps;
    // Entries that are not objects are skipped, and a record hidden by the current type settings
    // is dropped too.
    auto add = [&](const Json::Value& entry, const std::optional<QString>& id) {
        if (!entry.IsObject())
            return;
        try {
            AppItemPtr app = ParseEntry(entry.GetObject(), baseRepoUrl, id, languageCode);
            if (ShouldShowApp(app))
                apps.append(std::move(app));
        } catch (const Error&) {
            // one damaged entry costs only itself
        }
    };
    // An "apps" array wins when the index has both layouts, and ids then come from the entries. In
    // a "packages" object each member's key is the id. An index with neither gives an empty list.
    if (const auto list = root.TryGet(std::string_view("apps"))) {
        const Json::Array array = list->GetArray();
        apps.reserve(qsizetype(array.Size()));
        for (const Json::Value entry : array)
            add(entry, std::nullopt);
    } else if (const auto packages = root.TryGet(std::string_view("packages"))) {
        const Json::Object object = packages->GetObject();
        apps.reserve(qsizetype(object.Size()));
        for (const auto& member : object)
            add(member.Val, member.KeyString());
    }
    return apps;
}

QList<AppVersionInfo> DataService::SortVersionsNewestFirst(QList<AppVersionInfo> versions)
{
    // A plain merge sort: version texts from a feed need not be consistently ordered (numeric and text rules mix),
    // and unlike the standard sorts a merge never leaves its ranges whatever the comparison says.
    const qsizetype n = versions.size();
    // Fewer than two versions are already in order.
    if (n < 2)
        return versions;
    QList<AppVersionInfo> buffer(n);
    auto newer = [](const AppVersionInfo& a, const AppVersionInfo& b) {
        return CompareVersionStrings(a.Version, b.Version) > 0;
    };
    // Bottom-up passes merge runs of width 1, 2, 4 and so on pairwise into buffer, then the lists
    // swap. Five versions take three passes (widths 1, 2 and 4).
    for (qsizetype width = 1; width < n; width *= 2) {
        for (qsizetype left = 0; left < n; left += 2 * width) {
            const qsizetype mid = std::min(left + width, n);
            const qsizetype right = std::min(left + 2 * width, n);
            qsizetype i = left, j = mid, k = left;
            // A right element goes first only when strictly newer, so equal versions keep their
            // order. Every position in [left, right) is written once per pass, so the result is
            // always a permutation.
            while (i < mid && j < right)
                buffer[k++] = newer(versions[j], versions[i]) ? versions[j++] : versions[i++];
            while (i < mid)
                buffer[k++] = versions[i++];
            while (j < right)
                buffer[k++] = versions[j++];
        }
        // After the swap, versions holds this pass's result, and buffer holds the previous one,
        // which the next pass overwrites.
        versions.swap(buffer);
    }
    return versions;
}

} // namespace Velmora
