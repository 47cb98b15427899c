// The pure part of the catalog service: category vocabulary, package-type filter and feed reading rules.

#include "Services/Catalog/DataService.h"

#include "Platform/ApplicationLanguages.h"
#include "Platform/LocalSettings.h"
#include "Platform/ResourceLoader.h"
#include "Platform/Text.h"
#include "Services/Catalog/VersionComparer.h"

#include <QHash>
#include <QStringDecoder>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <span>

namespace Velmora {

namespace {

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

bool TypeSetting(const QString& key)
{
    return Platform::LocalSettings::GetBool(key).value_or(true);
}

QString EmptyText()
{
    return QString(QLatin1String(""));
}

// Short feed texts (names, versions, URL pieces) are mostly ASCII, which widens to UTF-16 unit by unit; the
// general decoder's setup costs more than that for them.
constexpr std::size_t SHORT_TEXT = 64;

bool IsAscii(std::string_view utf8)
{
    unsigned char any = 0;
    for (const char c : utf8)
        any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

QChar* WidenAscii(QChar* out, std::string_view ascii)
{
    for (const char c : ascii)
        *out++ = QChar(char16_t(static_cast<unsigned char>(c)));
    return out;
}

// The text of a JSON string given as its UTF-8, as Json's GetString gives it.
QString TextOf(std::string_view utf8)
{
    if (utf8.empty())
        return EmptyText();
    if (utf8.size() <= SHORT_TEXT && IsAscii(utf8)) {
        QString text(qsizetype(utf8.size()), Qt::Uninitialized);
        WidenAscii(text.data(), utf8);
        return text;
    }
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

QString StringOf(Json::Ref value)
{
    return TextOf(value.TryStringView().value_or(std::string_view()));
}

// The UTF-8 of a JSON string, empty for a value of another kind: the read loop below builds URLs from it without
// decoding the feed's value into a text of its own first.
std::string_view Utf8Of(Json::Ref value)
{
    return value.TryStringView().value_or(std::string_view());
}

// A JSON string decodes as QString::fromUtf8 does: one leading byte-order mark is dropped. What remains decodes
// to an empty text exactly when it is empty, and starts with an ASCII prefix exactly when its bytes do.
std::string_view WithoutBom(std::string_view utf8)
{
    return utf8.substr(0, 3) == "\xEF\xBB\xBF" ? utf8.substr(3) : utf8;
}

bool IsEmptyText(std::string_view utf8)
{
    return WithoutBom(utf8).empty();
}

// One piece of a URL being joined: UTF-16 text, or the UTF-8 of a JSON string after WithoutBom.
class UrlPart
{
public:
    UrlPart() = default;
    UrlPart(QStringView text) : _text(text) {}
    UrlPart(QLatin1StringView ascii) : _utf8(ascii.data(), std::size_t(ascii.size())), _isUtf8(true) {}
    static UrlPart Utf8(std::string_view bomless)
    {
        UrlPart part{QStringView()};
        part._utf8 = bomless;
        part._isUtf8 = true;
        return part;
    }

    // In UTF-16 units for text; in bytes, an upper bound of the units, for UTF-8. Zero exactly when empty.
    qsizetype Size() const { return _isUtf8 ? qsizetype(_utf8.size()) : _text.size(); }
    // The unit at `i` when it is ASCII; anything else reads as U+FFFF, which matches no ASCII prefix.
    char16_t AsciiAt(qsizetype i) const
    {
        const char16_t c = _isUtf8 ? char16_t(static_cast<unsigned char>(_utf8[std::size_t(i)])) : _text[i].unicode();
        return c < 0x80 ? c : char16_t(0xFFFF);
    }
    UrlPart WithoutFirst() const
    {
        UrlPart rest = *this;
        if (_isUtf8)
            rest._utf8.remove_prefix(1);
        else
            rest._text = _text.mid(1);
        return rest;
    }
    // Writes the piece at `out`; returns the end of what was written.
    QChar* WriteTo(QChar* out) const
    {
        if (!_isUtf8)
            return std::copy(_text.begin(), _text.end(), out);
        if (_utf8.size() <= SHORT_TEXT && IsAscii(_utf8))
            return WidenAscii(out, _utf8);
        // What is left after WithoutBom decodes as QString::fromUtf8 decodes the whole: a further mark is kept.
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        return decoder.appendToBuffer(out, QByteArrayView(_utf8.data(), qsizetype(_utf8.size())));
    }

private:
    QStringView _text;
    std::string_view _utf8;
    bool _isUtf8 = false;
};

// The catalog's test for a URL used unchanged, on the concatenation of `pieces`: "http://", "https://" or "//"
// at its start, in exactly these letters.
bool IsAbsoluteUrl(std::span<const UrlPart> pieces)
{
    auto startsWith = [pieces](QLatin1StringView prefix) {
        std::size_t piece = 0;
        qsizetype at = 0;
        for (const char c : prefix) {
            while (piece < pieces.size() && at == pieces[piece].Size()) {
                ++piece;
                at = 0;
            }
            if (piece == pieces.size() || pieces[piece].AsciiAt(at++) != char16_t(c))
                return false;
        }
        return true;
    };
    return startsWith(QLatin1StringView("http://")) || startsWith(QLatin1StringView("https://"))
           || startsWith(QLatin1StringView("//"));
}

// DataService::CombineUrls(baseUrl, the concatenation of `parts`), without building the concatenation first:
// one allocation for the result.
QString CombineUrlParts(const QString& baseUrl, std::initializer_list<UrlPart> parts)
{
    std::array<UrlPart, 4> nonEmpty;
    Q_ASSERT(parts.size() <= nonEmpty.size());
    std::size_t count = 0;
    qsizetype size = 0;
    for (const UrlPart& part : parts) {
        if (part.Size() > 0 && count < nonEmpty.size()) {
            nonEmpty[count++] = part;
            size += part.Size();
        }
    }
    if (count == 0)
        return baseUrl;
    const std::span<UrlPart> pieces(nonEmpty.data(), count);

    const bool joined = !IsAbsoluteUrl(pieces) && !baseUrl.isEmpty();
    if (joined && pieces[0].AsciiAt(0) == u'/') {
        pieces[0] = pieces[0].WithoutFirst();
        --size;
    }

    QString url((joined ? baseUrl.size() + 1 : 0) + size, Qt::Uninitialized);
    QChar* out = url.data();
    if (joined) {
        out = std::copy(baseUrl.cbegin(), baseUrl.cend(), out);
        if (!baseUrl.endsWith(u'/'))
            *out++ = u'/';
    }
    for (const UrlPart& piece : pieces)
        out = piece.WriteTo(out);
    url.truncate(out - url.constData());
    return url;
}

// DataService::CombineUrls(baseUrl, the text of a JSON string given as its UTF-8): CombineUrlParts for one
// piece, the case of most URLs in an index, with the usual short ASCII value widened in place.
QString CombineUrlsUtf8(const QString& baseUrl, std::string_view relativeUtf8)
{
    std::string_view relative = WithoutBom(relativeUtf8);
    if (relative.empty())
        return baseUrl;
    if (baseUrl.isEmpty() || relative.starts_with("http://") || relative.starts_with("https://")
        || relative.starts_with("//"))
        return TextOf(relativeUtf8);
    if (relative.front() == '/')
        relative.remove_prefix(1);
    const bool separator = !baseUrl.endsWith(u'/');
    if (relative.size() > SHORT_TEXT || !IsAscii(relative))
        return CombineUrlParts(baseUrl, {UrlPart::Utf8(relative)});
    QString url(baseUrl.size() + qsizetype(separator) + qsizetype(relative.size()), Qt::Uninitialized);
    QChar* out = std::copy(baseUrl.cbegin(), baseUrl.cend(), url.data());
    if (separator)
        *out++ = u'/';
    WidenAscii(out, relative);
    return url;
}

QString LocalizedOf(Json::Ref value, const QByteArray& languageCode)
{
    try {
        if (value.IsString())
            return value.GetString();
        if (!value.IsObject())
            return EmptyText();
        if (!languageCode.isEmpty()) {
            const auto own = value.TryGet(std::string_view(languageCode.constData(), std::size_t(languageCode.size())));
            if (own && own->IsString())
                return own->GetString();
        }
        for (const char* fallback : {"en", "ru"}) {
            const auto text = value.TryGet(std::string_view(fallback));
            if (text && text->IsString())
                return text->GetString();
        }
        for (const Json::Ref::Member member : value.Members()) {
            if (member.Val.IsString())
                return member.Val.GetString();
        }
    } catch (const Error&) {
    }
    return EmptyText();
}

QStringView WithoutTrailingSlashes(QStringView text)
{
    while (text.endsWith(u'/'))
        text.chop(1);
    return text;
}

// The members of an entry object that the catalog reads, taken in one pass over the object. Where a key occurs
// twice, the first occurrence counts, as a lookup by key would find it. A missing member reads as null, which
// every rule treats as it treats a missing one.
class EntryFields
{
public:
    enum Field {
        AppUrlKey, BaseUrlKey, IconKey, IdKey, TitleKey, NameKey, SummaryKey, DescriptionKey, AuthorKey, CreatorKey,
        SizeKey, VersionKey, CategoryKey, OsKey, AppTypeKey, DownloadUrlKey, CerUrlKey, MinVerKey, VersionsKey,
        ScreenshotsKey, FieldCount
    };

    explicit EntryFields(Json::Ref object)
    {
        static constexpr std::string_view names[FieldCount] = {
            "app_url", "base_url", "icon", "id", "title", "name", "summary", "description", "author", "creator",
            "size", "version", "category", "os", "app_type", "download_url", "cer_url", "min_ver", "versions",
            "screenshots",
        };
        object.Pick(names, _values);
    }

    Json::Ref operator[](Field field) const { return _values[field]; }
    QString String(Field field) const { return StringOf(_values[field]); }
    std::string_view Utf8(Field field) const { return Utf8Of(_values[field]); }

private:
    Json::Ref _values[FieldCount];
};

// Room for the usual few screenshots or versions; a feed's array of millions of elements of the wrong kind
// must not make the reader reserve memory for all of them.
qsizetype ReserveHint(Json::Ref array)
{
    return qsizetype(std::min<std::size_t>(array.Size(), 16));
}

QStringList ScreenshotsOf(Json::Ref value, const QString& baseRepoUrl)
{
    QStringList screenshots;
    if (!value.IsArray())
        return screenshots;
    screenshots.reserve(ReserveHint(value));
    for (const Json::Ref element : value.Elements()) {
        if (const auto text = element.TryStringView())
            screenshots.append(CombineUrlsUtf8(baseRepoUrl, *text));
    }
    return screenshots;
}

// Appends the versions of a "versions" array to `versions`; false when reading stopped at an element that is not
// an object (what came before is kept, in feed order).
bool ReadVersions(Json::Ref array, const QString& appFolder, QList<AppVersionInfo>& versions)
{
    versions.reserve(ReserveHint(array));
    for (const Json::Ref element : array.Elements()) {
        if (!element.IsObject())
            return false;
        static constexpr std::string_view names[] = {"version", "download_url", "app_file"};
        Json::Ref values[std::size(names)];
        element.Pick(names, values);
        const std::string_view textUtf8 = Utf8Of(values[0]);
        const std::string_view downloadUtf8 = Utf8Of(values[1]);
        const std::string_view fileUtf8 = Utf8Of(values[2]);
        if (IsEmptyText(textUtf8))
            continue;
        QString url;
        if (!IsEmptyText(downloadUtf8))
            url = TextOf(downloadUtf8);
        else if (!IsEmptyText(fileUtf8))
            url = CombineUrlsUtf8(appFolder, fileUtf8);
        else
            continue;
        versions.append(AppVersionInfo{TextOf(textUtf8), std::move(url)});
    }
    return true;
}

AppItemPtr ParseEntry(Json::Ref jsonObj, const QString& baseRepoUrl, const std::optional<QString>& explicitId,
                      const QByteArray& languageCode)
{
    const EntryFields fields(jsonObj);
    using F = EntryFields;

    QString rawAddress = fields.String(F::AppUrlKey);
    if (rawAddress.isEmpty())
        rawAddress = fields.String(F::BaseUrlKey);

    const bool namesEntry = !rawAddress.isEmpty() && rawAddress.endsWith(QLatin1String("entry.json"), Qt::CaseInsensitive);
    const QString appFolder =
        namesEntry ? WithoutTrailingSlashes(QStringView(rawAddress).chopped(qsizetype(std::strlen("entry.json")))).toString()
                   : rawAddress;

    auto app = std::make_shared<AppItem>();
    const QString title = fields.String(F::TitleKey);
    const QString id = explicitId ? *explicitId : fields.String(F::IdKey);
    app->Id = Text::NeverNull(id.isEmpty() ? title : id);
    app->Name = title.isEmpty() ? fields.String(F::NameKey) : title;
    app->Description = LocalizedOf(fields[F::DescriptionKey], languageCode);
    app->Summary = LocalizedOf(fields[F::SummaryKey], languageCode);
    if (app->Summary.isEmpty())
        app->Summary = app->Description;
    app->Publisher = fields.String(F::AuthorKey);
    if (app->Publisher.isEmpty())
        app->Publisher = fields.String(F::CreatorKey);
    app->Size = fields.String(F::SizeKey);
    app->Category = fields.String(F::CategoryKey);
    app->BaseUrl = baseRepoUrl;
    app->AppUrl = Text::NeverNull(appFolder);
    // The entry's location is the raw address when it names entry.json, else its folder and "/entry.json".
    if (namesEntry)
        app->EntryJsonUrl = DataService::CombineUrls(baseRepoUrl, rawAddress);
    else if (!rawAddress.isEmpty())
        app->EntryJsonUrl = CombineUrlParts(baseRepoUrl, {WithoutTrailingSlashes(rawAddress), QLatin1StringView("/entry.json")});
    else
        app->EntryJsonUrl = EmptyText();
    app->OS = fields.String(F::OsKey);
    app->AppType = fields.String(F::AppTypeKey);
    app->Screenshots = ScreenshotsOf(fields[F::ScreenshotsKey], baseRepoUrl);
    app->MinVersion = fields.String(F::MinVerKey);

    // The icon is the feed's value combined with the folder, then with the base: CombineUrls(base,
    // CombineUrls(folder, icon)), the inner text not built on its own.
    if (const std::string_view icon = WithoutBom(fields.Utf8(F::IconKey)); !icon.empty()) {
        const UrlPart iconPart = UrlPart::Utf8(icon);
        if (appFolder.isEmpty() || IsAbsoluteUrl({&iconPart, 1})) {
            app->Icon = CombineUrlParts(baseRepoUrl, {iconPart});
        } else {
            const QLatin1StringView separator(appFolder.endsWith(u'/') ? "" : "/");
            app->Icon = CombineUrlParts(baseRepoUrl, {QStringView(appFolder), separator,
                                                      icon.front() == '/' ? iconPart.WithoutFirst() : iconPart});
        }
    }
    if (const std::string_view downloadUrl = fields.Utf8(F::DownloadUrlKey); !IsEmptyText(downloadUrl))
        app->DownloadUrl = CombineUrlsUtf8(baseRepoUrl, downloadUrl);
    if (const std::string_view certificateUrl = fields.Utf8(F::CerUrlKey); !IsEmptyText(certificateUrl))
        app->CertificateUrl = CombineUrlsUtf8(baseRepoUrl, certificateUrl);

    // The newest of "versions", when they read completely and give any, stands for the top-level "version" and
    // stands in for a missing top-level "download_url". A missing "versions" reads as null: not an array.
    const Json::Ref versions = fields[F::VersionsKey];
    if (versions.IsArray() && ReadVersions(versions, appFolder, app->Versions) && !app->Versions.isEmpty()) {
        app->Versions = DataService::SortVersionsNewestFirst(std::move(app->Versions));
        app->Version = app->Versions.first().Version;
        if (app->DownloadUrl.isEmpty())
            app->DownloadUrl = app->Versions.first().DownloadUrl;
    } else {
        app->Version = fields.String(F::VersionKey);
    }
    return app;
}

} // namespace

// ---- Category vocabulary

const QStringList& DataService::CategoryOrder()
{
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
    static const QString name = QStringLiteral("Прочее");
    return name;
}

DataService::AppTypeFilter DataService::AppTypeFilter::Current()
{
    static const QString silverlightKey = QStringLiteral("ShowAppTypeSilverlight");
    static const QString winrtKey = QStringLiteral("ShowAppTypeWinRT");
    static const QString uwpKey = QStringLiteral("ShowAppTypeUWP");
    AppTypeFilter filter;
    filter.Silverlight = TypeSetting(silverlightKey);
    filter.WinRT = TypeSetting(winrtKey);
    filter.UWP = TypeSetting(uwpKey);
    return filter;
}

DataService::AppTypeClass DataService::ClassifyAppType(const QString& appType)
{
    // An empty or unknown type is shown only while every type is shown.
    const QStringView trimmed = QStringView(appType).trimmed();
    if (trimmed.isEmpty())
        return AppTypeClass::Any;
    // The type is matched in lower case. A short ASCII type (the normal case, read once per record) is lowered
    // into a buffer on the stack, which for ASCII is exactly what lowering the text does; anything else is lowered
    // as text.
    std::array<char, 64> buffer;
    std::string_view ascii;
    if (trimmed.size() <= qsizetype(buffer.size())
        && std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        std::transform(trimmed.begin(), trimmed.end(), buffer.begin(), [](QChar c) {
            const char a = char(c.unicode());
            return a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a;
        });
        ascii = std::string_view(buffer.data(), std::size_t(trimmed.size()));
    }
    const QString lowered = ascii.empty() ? trimmed.toString().toLower() : QString();
    auto has = [&](const char* word) {
        return ascii.empty() ? lowered.contains(QLatin1StringView(word)) : ascii.find(word) != std::string_view::npos;
    };
    if (has("silverlight"))
        return AppTypeClass::Silverlight;
    if (has("winrt"))
        return AppTypeClass::WinRT;
    if (has("uwp"))
        return AppTypeClass::UWP;
    return AppTypeClass::Any;
}

bool DataService::ShouldShowAppType(const QString& appType)
{
    return AppTypeFilter::Current().Shows(ClassifyAppType(appType));
}

bool DataService::ShouldShowApp(const AppItem* app)
{
    return app != nullptr && ShouldShowAppType(app->AppType);
}

QString DataService::GetLocalizedCategoryName(const QString& key)
{
    QString resourceKey = QStringLiteral("Category_") + key;
    resourceKey.replace(u'+', u'_');
    const QString text = Platform::ResourceLoader::GetString(resourceKey);
    if (!text.isEmpty())
        return text;
    if (key == QLatin1String(OTHER_CATEGORY_KEY))
        return OTHER_CATEGORY();
    return key;
}

QString DataService::GetCategoryGlyph(const QString& key)
{
    const QHash<QString, QString>& glyphs = CategoryGlyphs();
    const auto it = glyphs.constFind(key.isEmpty() ? QStringLiteral("other") : key);
    return it != glyphs.constEnd() ? *it : glyphs.value(QStringLiteral("other"));
}

int DataService::GetCategorySortKey(const CategoryData& category)
{
    if (category.Key == QLatin1String(OTHER_CATEGORY_KEY))
        return std::numeric_limits<int>::max();
    return int(CategoryOrder().indexOf(category.Key)); // -1 for a key outside the vocabulary
}

// ---- Feed reading rules

QString DataService::GetJsonString(const Json::Object& object, std::string_view key)
{
    return StringOf(object.AsRef().TryGet(key).value_or(Json::Ref()));
}

QString DataService::GetJsonLocalizedString(const Json::Object& object, std::string_view key)
{
    return LocalizedOf(object.AsRef().TryGet(key).value_or(Json::Ref()), GetCurrentLanguageCode().toUtf8());
}

QString DataService::GetCurrentLanguageCode()
{
    QString language = Platform::ApplicationLanguages::PrimaryLanguageOverride();
    if (language.isEmpty()) {
        const QStringList languages = Platform::ApplicationLanguages::Languages();
        if (!languages.isEmpty())
            language = languages.first();
    }
    if (language.isEmpty())
        return EmptyText();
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
    const QStringView relative = relativeUrl.startsWith(u'/') ? QStringView(relativeUrl).mid(1) : QStringView(relativeUrl);
    QString result;
    result.reserve(baseUrl.size() + 1 + relative.size());
    result.append(baseUrl);
    if (!baseUrl.endsWith(u'/'))
        result.append(u'/');
    result.append(relative);
    return result;
}

QString DataService::GetIndexUrl(const QString& baseUrl)
{
    if (baseUrl.isEmpty())
        return EmptyText();
    if (baseUrl.endsWith(u'/'))
        return baseUrl + QLatin1String("index.json");
    return baseUrl + QLatin1String("/index.json");
}

AppItemPtr DataService::ParseAppItem(const Json::Object& jsonObj, const QString& baseRepoUrl,
                                     const std::optional<QString>& explicitId)
{
    return ParseEntry(jsonObj.AsRef(), baseRepoUrl, explicitId, GetCurrentLanguageCode().toUtf8());
}

QStringList DataService::ParseScreenshots(const Json::Object& jsonObj, const QString& baseRepoUrl)
{
    return ScreenshotsOf(jsonObj.AsRef().TryGet(std::string_view("screenshots")).value_or(Json::Ref()), baseRepoUrl);
}

QList<AppItemPtr> DataService::ReadIndexApps(const Json::Value& index, const QString& baseRepoUrl)
{
    const Json::Object root = index.GetObject();
    const QByteArray languageCode = GetCurrentLanguageCode().toUtf8();
    // The type settings as they are now: the read runs to its end without yielding, so nothing can change them
    // between two entries, and reading them once gives what reading them for every entry would.
    const AppTypeFilter filter = AppTypeFilter::Current();
    QList<AppItemPtr> apps;
    // The entries are walked with borrowed handles: `root` keeps the document alive meanwhile.
    auto add = [&](Json::Ref entry, const std::optional<QString>& id) {
        if (!entry.IsObject())
            return;
        try {
            AppItemPtr app = ParseEntry(entry, baseRepoUrl, id, languageCode);
            if (filter.Shows(ClassifyAppType(app->AppType)))
                apps.append(std::move(app));
        } catch (const Error&) {
            // one damaged entry costs only itself
        }
    };
    // A repository lists at most MaxIndexEntries entries; the rest is not read, so that a document of millions of
    // tiny entries cannot exhaust the memory or hold the interface for minutes.
    qsizetype entries = 0;
    if (const auto list = root.TryGet(std::string_view("apps"))) {
        const Json::Array array = list->GetArray();
        apps.reserve(std::min(qsizetype(array.Size()), MaxIndexEntries));
        for (const Json::Ref entry : array.AsRef().Elements()) {
            if (entries++ == MaxIndexEntries)
                break;
            add(entry, std::nullopt);
        }
    } else if (const auto packages = root.TryGet(std::string_view("packages"))) {
        const Json::Object object = packages->GetObject();
        apps.reserve(std::min(qsizetype(object.Size()), MaxIndexEntries));
        for (const Json::Ref::Member member : object.AsRef().Members()) {
            if (entries++ == MaxIndexEntries)
                break;
            add(member.Val, TextOf(member.Key));
        }
    }
    return apps;
}

QList<AppVersionInfo> DataService::SortVersionsNewestFirst(QList<AppVersionInfo> versions)
{
    // A plain merge sort: version texts from a feed need not be consistently ordered (numeric and text rules mix),
    // and unlike the standard sorts a merge never leaves its ranges whatever the comparison says. It orders
    // positions, each text read once into a key; the versions are then moved into that order (the keys are not
    // used after that: they refer to the texts).
    const qsizetype n = versions.size();
    if (n < 2)
        return versions;
    AppVersionInfo* items = versions.data();
    QVarLengthArray<VersionSortKey, 8> keys;
    keys.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        keys.append(VersionSortKey(items[i].Version));
    QVarLengthArray<qsizetype, 16> first(n);
    QVarLengthArray<qsizetype, 16> second(n);
    qsizetype* order = first.data();
    qsizetype* buffer = second.data();
    for (qsizetype i = 0; i < n; ++i)
        order[i] = i;
    auto newer = [&keys](qsizetype a, qsizetype b) { return VersionSortKey::Compare(keys[a], keys[b]) > 0; };
    for (qsizetype width = 1; width < n; width *= 2) {
        for (qsizetype left = 0; left < n; left += 2 * width) {
            const qsizetype mid = std::min(left + width, n);
            const qsizetype right = std::min(left + 2 * width, n);
            qsizetype i = left, j = mid, k = left;
            while (i < mid && j < right)
                buffer[k++] = newer(order[j], order[i]) ? order[j++] : order[i++];
            while (i < mid)
                buffer[k++] = order[i++];
            while (j < right)
                buffer[k++] = order[j++];
        }
        std::swap(order, buffer);
    }
    QVarLengthArray<AppVersionInfo, 8> moved;
    moved.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        moved.append(std::move(items[order[i]]));
    for (qsizetype i = 0; i < n; ++i)
        items[i] = std::move(moved[i]);
    return versions;
}

} // namespace Velmora
