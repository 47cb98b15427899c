#include "Services/Feeds/FeedReader.h"

#include "Platform/ApplicationLanguages.h"
#include "Platform/Text.h"
#include "Services/Versions/VersionSort.h"
#include "Services/Feeds/FeedFormat.h"

#include <QHash>

#include <algorithm>

namespace Velmora::Feed {

namespace {

QString EmptyText()
{
    return Text::NeverNull(QString());
}

// A JSON string as it decodes; empty for a value of another kind.
QString StringOf(Json::Ref value)
{
    return value.IsString() ? value.GetString() : EmptyText();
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

// One QString per distinct short text of one index read: the categories, package types, systems, sizes and
// publishers of thousands of entries are a few dozen texts, and every record holds the one text (QString is
// implicitly shared, so changing one record's copy leaves the others alone). The texts are found by their UTF-8,
// kept here: each entry's parsed document is gone before the next is read. Bounded: past MaxTexts a new text is
// only decoded.
class SharedTexts
{
public:
    QString Text(Json::Ref value)
    {
        const std::optional<std::string_view> utf8 = value.TryStringView();
        if (!utf8 || utf8->empty() || utf8->size() > MaxBytes)
            return StringOf(value);
        if (const auto found = _texts.constFind(QByteArray::fromRawData(utf8->data(), qsizetype(utf8->size())));
            found != _texts.cend())
            return *found;
        QString text = value.GetString();
        if (_texts.size() < MaxTexts)
            _texts.insert(QByteArray(utf8->data(), qsizetype(utf8->size())), text);
        return text;
    }

private:
    static constexpr std::size_t MaxBytes = 64;
    static constexpr qsizetype MaxTexts = 4096;
    QHash<QByteArray, QString> _texts;
};

// The members of an entry object that the catalog reads, taken in one pass over the object. Where a key occurs
// twice, the first occurrence counts, as a lookup by key would find it. A missing member reads as null, which
// every rule treats as it treats a missing one.
class EntryFields
{
public:
    enum Field {
        AppUrl, BaseUrl, Icon, Id, Title, Name, Summary, Description, Author, Creator, Size, Version, Category, Os,
        AppType, DownloadUrl, Sha256, EntrySha256, CerUrl, MinVer, Versions, Screenshots, FieldCount
    };

    explicit EntryFields(Json::Ref object)
    {
        static constexpr std::string_view names[FieldCount] = {
            EntryKey::AppUrl, EntryKey::BaseUrl, EntryKey::Icon, EntryKey::Id, EntryKey::Title, EntryKey::Name,
            EntryKey::Summary, EntryKey::Description, EntryKey::Author, EntryKey::Creator, EntryKey::Size,
            EntryKey::Version, EntryKey::Category, EntryKey::Os, EntryKey::AppType, EntryKey::DownloadUrl,
            EntryKey::Sha256, EntryKey::EntrySha256, EntryKey::CerUrl, EntryKey::MinVer, EntryKey::Versions,
            EntryKey::Screenshots,
        };
        object.Pick(names, _values);
    }

    Json::Ref operator[](Field field) const { return _values[field]; }
    QString String(Field field) const { return StringOf(_values[field]); }
    // The same text, shared with the other records of the read when `shared` is given.
    QString String(Field field, SharedTexts* shared) const
    {
        return shared ? shared->Text(_values[field]) : StringOf(_values[field]);
    }

private:
    Json::Ref _values[FieldCount];
};

// Room for the usual few screenshots or versions; a feed's array of millions of elements of the wrong kind
// must not make the reader reserve memory for all of them.
qsizetype ReserveHint(Json::Ref array)
{
    return qsizetype(std::min<std::size_t>(array.Size(), 16));
}

QStringList ScreenshotsOf(Json::Ref value, const QString& repositoryUrl)
{
    QStringList screenshots;
    if (!value.IsArray())
        return screenshots;
    screenshots.reserve(ReserveHint(value));
    for (const Json::Ref element : value.Elements()) {
        if (element.IsString())
            screenshots.append(CombineUrls(repositoryUrl, element.GetString()));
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
        static constexpr std::string_view names[] = {VersionKey::Version, VersionKey::DownloadUrl, VersionKey::AppFile,
                                                      VersionKey::Sha256};
        Json::Ref values[std::size(names)];
        element.Pick(names, values);
        QString text = StringOf(values[0]);
        if (text.isEmpty())
            continue;
        QString url = StringOf(values[1]);
        if (url.isEmpty()) {
            const QString file = StringOf(values[2]);
            if (file.isEmpty())
                continue;
            url = CombineUrls(appFolder, file);
        }
        versions.append(AppVersionInfo{std::move(text), std::move(url), Sha256Of(StringOf(values[3]))});
    }
    return true;
}

AppItemPtr ReadEntry(Json::Ref entry, const QString& repositoryUrl, const std::optional<QString>& explicitId,
                     const QByteArray& languageCode, SharedTexts* shared)
{
    const EntryFields fields(entry);
    using F = EntryFields;

    QString rawAddress = fields.String(F::AppUrl);
    if (rawAddress.isEmpty())
        rawAddress = fields.String(F::BaseUrl);
    const QString appFolder = AppFolder(rawAddress);

    auto app = std::make_shared<AppItem>();
    const QString title = fields.String(F::Title);
    const QString id = explicitId ? *explicitId : fields.String(F::Id);
    app->Id = Text::NeverNull(id.isEmpty() ? title : id);
    app->Name = title.isEmpty() ? fields.String(F::Name) : title;
    app->Description = LocalizedOf(fields[F::Description], languageCode);
    app->Summary = LocalizedOf(fields[F::Summary], languageCode);
    if (app->Summary.isEmpty())
        app->Summary = app->Description;
    app->Publisher = fields.String(F::Author, shared);
    if (app->Publisher.isEmpty())
        app->Publisher = fields.String(F::Creator, shared);
    app->Size = fields.String(F::Size, shared);
    app->Category = fields.String(F::Category, shared);
    app->BaseUrl = repositoryUrl;
    app->AppUrl = Text::NeverNull(appFolder);
    app->EntryJsonUrl = EntryUrl(repositoryUrl, rawAddress);
    app->OS = fields.String(F::Os, shared);
    app->AppType = fields.String(F::AppType, shared);
    app->Screenshots = ScreenshotsOf(fields[F::Screenshots], repositoryUrl);
    app->MinVersion = fields.String(F::MinVer, shared);

    // The icon is the feed's value combined with the folder, then with the root.
    if (const QString icon = fields.String(F::Icon); !icon.isEmpty())
        app->Icon = CombineUrls(repositoryUrl, CombineUrls(appFolder, icon));
    if (const QString downloadUrl = fields.String(F::DownloadUrl); !downloadUrl.isEmpty()) {
        app->DownloadUrl = CombineUrls(repositoryUrl, downloadUrl);
        app->Sha256 = Sha256Of(fields.String(F::Sha256));
    }
    app->EntrySha256 = Sha256Of(fields.String(F::EntrySha256));
    if (const QString certificateUrl = fields.String(F::CerUrl); !certificateUrl.isEmpty())
        app->CertificateUrl = CombineUrls(repositoryUrl, certificateUrl);

    // The newest of "versions", when they read completely and give any, stands for the top-level "version" and
    // stands in for a missing top-level "download_url". A missing "versions" reads as null: not an array. Versions
    // that did not read completely are kept as they came.
    const Json::Ref versions = fields[F::Versions];
    if (versions.IsArray() && ReadVersions(versions, appFolder, app->Versions) && !app->Versions.isEmpty()) {
        app->Versions = SortVersionsNewestFirst(std::move(app->Versions));
        app->Version = app->Versions.first().Version;
        if (app->DownloadUrl.isEmpty()) {
            app->DownloadUrl = app->Versions.first().DownloadUrl;
            app->Sha256 = app->Versions.first().Sha256;
        }
    } else {
        app->Version = fields.String(F::Version);
    }
    return app;
}

} // namespace

QString LanguageCode()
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

QString TextOf(const Json::Object& object, std::string_view key)
{
    return TextOf(object.AsRef(), key);
}

QString TextOf(Json::Ref object, std::string_view key)
{
    return StringOf(object.TryGet(key).value_or(Json::Ref()));
}

QString LocalizedTextOf(const Json::Object& object, std::string_view key, const QByteArray& languageCode)
{
    return LocalizedOf(object.AsRef().TryGet(key).value_or(Json::Ref()), languageCode);
}

AppItemPtr ReadEntry(Json::Ref entry, const QString& repositoryUrl, const std::optional<QString>& explicitId,
                     const QByteArray& languageCode)
{
    return ReadEntry(entry, repositoryUrl, explicitId, languageCode, nullptr);
}

namespace {

// The records of an index's entries, in the feed's order, up to MaxIndexEntries of them.
class IndexRecords
{
public:
    IndexRecords(const QString& repositoryUrl, const QByteArray& languageCode,
                 const std::function<bool(const AppItem&)>& keep)
        : _repositoryUrl(repositoryUrl), _languageCode(languageCode), _keep(keep)
    {
    }

    // False once the entries past MaxIndexEntries are reached: they are not read.
    bool Add(Json::Ref entry, const std::optional<QString>& id)
    {
        if (_entries++ >= MaxIndexEntries)
            return false;
        if (!entry.IsObject())
            return true;
        try {
            AppItemPtr app = ReadEntry(entry, _repositoryUrl, id, _languageCode, &_shared);
            if (_keep(*app))
                _apps.append(std::move(app));
        } catch (const Error&) {
            // one damaged entry costs only itself
        }
        return true;
    }

    void Reserve(std::size_t entries) { _apps.reserve(std::min(qsizetype(entries), MaxIndexEntries)); }
    QList<AppItemPtr> Take() { return std::move(_apps); }

private:
    const QString& _repositoryUrl;
    const QByteArray& _languageCode;
    const std::function<bool(const AppItem&)>& _keep;
    SharedTexts _shared;
    QList<AppItemPtr> _apps;
    qsizetype _entries = 0;
};

} // namespace

std::size_t IndexList::Size() const
{
    return Keyed() ? List.GetObject().Size() : List.GetArray().Size();
}

void IndexList::Walk(const std::function<bool(std::optional<std::string_view> name, Json::Ref entry)>& visit) const
{
    // The entries are walked with borrowed handles: `List` keeps the document alive meanwhile.
    if (Keyed()) {
        const Json::Object object = List.GetObject();
        for (const Json::Ref::Member member : object.AsRef().Members()) {
            if (!visit(member.Key, member.Val))
                return;
        }
        return;
    }
    const Json::Array array = List.GetArray();
    for (const Json::Ref entry : array.AsRef().Elements()) {
        if (!visit(std::nullopt, entry))
            return;
    }
}

std::optional<IndexList> FindIndexList(const Json::Object& root, std::span<const Json::EntriesMember> lists)
{
    for (const Json::EntriesMember& list : lists) {
        if (std::optional<Json::Value> value = root.TryGet(list.Key))
            return IndexList{list.Key, list.Holds, std::move(*value)};
    }
    return std::nullopt;
}

QList<AppItemPtr> ReadIndexEntries(const Json::Value& index, const QString& repositoryUrl,
                                   const QByteArray& languageCode, const std::function<bool(const AppItem&)>& keep)
{
    IndexRecords records(repositoryUrl, languageCode, keep);
    if (const std::optional<IndexList> list = FindIndexList(index.GetObject())) {
        records.Reserve(list->Size());
        list->Walk([&records](std::optional<std::string_view> name, Json::Ref entry) {
            return records.Add(entry, name ? std::optional<QString>(QString::fromUtf8(name->data(), qsizetype(name->size())))
                                           : std::nullopt);
        });
    }
    return records.Take();
}

QList<AppItemPtr> ReadIndexEntries(QByteArray body, const QString& repositoryUrl, const QByteArray& languageCode,
                                   const std::function<bool(const AppItem&)>& keep)
{
    IndexRecords records(repositoryUrl, languageCode, keep);
    Json::ReadEntries(std::move(body), CatalogLists, [&records](std::optional<std::string_view> name, Json::Ref entry) {
        // Past MaxIndexEntries the entries are still checked, as a parse of the whole document checks them.
        records.Add(entry, name ? std::optional<QString>(QString::fromUtf8(name->data(), qsizetype(name->size())))
                                : std::nullopt);
    });
    return records.Take();
}

} // namespace Velmora::Feed
