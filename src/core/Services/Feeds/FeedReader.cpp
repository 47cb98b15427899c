#include "Services/Feeds/FeedReader.h"

#include "Platform/ApplicationLanguages.h"
#include "Platform/Text.h"
#include "Services/Catalog/VersionSort.h"
#include "Services/Feeds/FeedFormat.h"
#include "Services/Feeds/FeedText.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace Velmora::Feed {

using namespace Detail;

namespace {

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
// publishers of thousands of entries are a few dozen texts, and each record shares the one text (QString is
// implicitly shared, so amending one record's copy leaves the others alone). The table keeps its own copy of each
// text's UTF-8, packed together, so that a look-up reads memory already in the cache rather than the entry of the
// document where the text first occurred. The table is bounded, and so is every look-up: an index of only distinct
// texts, or of texts made to collide, costs at most a few probes per text more than decoding each.
class TextPool
{
public:
    QString Text(std::string_view utf8)
    {
        if (utf8.empty() || utf8.size() > SHORT_TEXT)
            return TextOf(utf8);
        if (_slots.empty())
            _slots.resize(INITIAL_SLOTS);
        const std::uint64_t hash = Hash(utf8);
        const std::size_t mask = _slots.size() - 1;
        for (std::size_t probe = 0, at = std::size_t(hash) & mask; probe < MAX_PROBES; ++probe, at = (at + 1) & mask) {
            Slot& slot = _slots[at];
            if (slot.Size == 0) {
                QString text = TextOf(utf8);
                if (_used < MAX_TEXTS) {
                    slot = Slot{hash, std::uint32_t(_bytes.size()), std::uint32_t(utf8.size()), text};
                    _bytes.append(utf8);
                    if (++_used * 4 > _slots.size() * 3)
                        Grow();
                }
                return text;
            }
            if (slot.Hash == hash && slot.Size == utf8.size()
                && std::memcmp(_bytes.data() + slot.Offset, utf8.data(), utf8.size()) == 0)
                return slot.Text;
        }
        return TextOf(utf8);
    }

private:
    struct Slot
    {
        std::uint64_t Hash = 0;
        std::uint32_t Offset = 0; // of the text's UTF-8 in _bytes
        std::uint32_t Size = 0;   // zero marks a free slot: no text kept is empty
        QString Text;
    };

    static constexpr std::size_t INITIAL_SLOTS = 256;
    static constexpr std::size_t MAX_TEXTS = 4096; // the table stays at most 8192 slots
    static constexpr std::size_t MAX_PROBES = 8;

    static std::uint64_t Hash(std::string_view utf8)
    {
        std::uint64_t hash = utf8.size() * 0x9E3779B97F4A7C15u;
        const char* p = utf8.data();
        std::size_t n = utf8.size();
        for (; n >= 8; p += 8, n -= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, sizeof word);
            hash = (hash ^ word) * 0xBF58476D1CE4E5B9u;
            hash ^= hash >> 31;
        }
        if (n > 0) {
            std::uint64_t word = 0;
            for (std::size_t i = 0; i < n; ++i)
                word |= std::uint64_t(static_cast<unsigned char>(p[i])) << (8 * i);
            hash = (hash ^ word) * 0x94D049BB133111EBu;
            hash ^= hash >> 29;
        }
        return hash;
    }

    // Doubles the table; a text that no longer finds a slot within the probes stays out (it is only decoded again).
    void Grow()
    {
        std::vector<Slot> old(_slots.size() * 2);
        old.swap(_slots);
        _used = 0;
        const std::size_t mask = _slots.size() - 1;
        for (Slot& slot : old) {
            if (slot.Size == 0)
                continue;
            std::size_t at = std::size_t(slot.Hash) & mask;
            for (std::size_t probe = 0; probe < MAX_PROBES; ++probe, at = (at + 1) & mask) {
                if (_slots[at].Size == 0) {
                    _slots[at] = std::move(slot);
                    ++_used;
                    break;
                }
            }
        }
    }

    std::vector<Slot> _slots;
    std::string _bytes;
    std::size_t _used = 0;
};

// The members of an entry object that the catalog reads, taken in one pass over the object. Where a key occurs
// twice, the first occurrence counts, as a lookup by key would find it. A missing member reads as null, which
// every rule treats as it treats a missing one.
class EntryFields
{
public:
    enum Field {
        AppUrl, BaseUrl, Icon, Id, Title, Name, Summary, Description, Author, Creator, Size, Version, Category, Os,
        AppType, DownloadUrl, CerUrl, MinVer, Versions, Screenshots, FieldCount
    };

    explicit EntryFields(Json::Ref object)
    {
        static constexpr std::string_view names[FieldCount] = {
            EntryKey::AppUrl, EntryKey::BaseUrl, EntryKey::Icon, EntryKey::Id, EntryKey::Title, EntryKey::Name,
            EntryKey::Summary, EntryKey::Description, EntryKey::Author, EntryKey::Creator, EntryKey::Size,
            EntryKey::Version, EntryKey::Category, EntryKey::Os, EntryKey::AppType, EntryKey::DownloadUrl,
            EntryKey::CerUrl, EntryKey::MinVer, EntryKey::Versions, EntryKey::Screenshots,
        };
        object.Pick(names, _values);
    }

    Json::Ref operator[](Field field) const { return _values[field]; }
    QString String(Field field) const { return StringOf(_values[field]); }
    // The same text, shared with the other records of the read when `pool` is given.
    QString String(Field field, TextPool* pool) const
    {
        return pool ? pool->Text(Utf8Of(_values[field])) : StringOf(_values[field]);
    }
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

QStringList ScreenshotsOf(Json::Ref value, const QString& repositoryUrl)
{
    QStringList screenshots;
    if (!value.IsArray())
        return screenshots;
    screenshots.reserve(ReserveHint(value));
    for (const Json::Ref element : value.Elements()) {
        if (const auto text = element.TryStringView())
            screenshots.append(CombineUrlsUtf8(repositoryUrl, *text));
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
        static constexpr std::string_view names[] = {VersionKey::Version, VersionKey::DownloadUrl, VersionKey::AppFile};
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
    return StringOf(object.AsRef().TryGet(key).value_or(Json::Ref()));
}

QString LocalizedTextOf(const Json::Object& object, std::string_view key, const QByteArray& languageCode)
{
    return LocalizedOf(object.AsRef().TryGet(key).value_or(Json::Ref()), languageCode);
}

QStringList ReadScreenshots(Json::Ref entry, const QString& repositoryUrl)
{
    return ScreenshotsOf(entry.TryGet(EntryKey::Screenshots).value_or(Json::Ref()), repositoryUrl);
}

namespace {

// One catalog entry read into a record; `pool`, when given, shares the short texts that repeat across entries.
AppItemPtr ReadRecord(Json::Ref entry, const QString& repositoryUrl, const QString* explicitId,
                      const QByteArray& languageCode, TextPool* pool)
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
    app->Publisher = fields.String(F::Author, pool);
    if (app->Publisher.isEmpty())
        app->Publisher = fields.String(F::Creator, pool);
    app->Size = fields.String(F::Size, pool);
    app->Category = fields.String(F::Category, pool);
    app->BaseUrl = repositoryUrl;
    app->AppUrl = Text::NeverNull(appFolder);
    app->EntryJsonUrl = EntryUrl(repositoryUrl, rawAddress);
    app->OS = fields.String(F::Os, pool);
    app->AppType = fields.String(F::AppType, pool);
    app->Screenshots = ScreenshotsOf(fields[F::Screenshots], repositoryUrl);
    app->MinVersion = fields.String(F::MinVer, pool);

    // The icon is the feed's value combined with the folder, then with the root: CombineUrls(root,
    // CombineUrls(folder, icon)), the inner text not built on its own.
    if (const std::string_view icon = WithoutBom(fields.Utf8(F::Icon)); !icon.empty()) {
        const UrlPart iconPart = UrlPart::Utf8(icon);
        if (appFolder.isEmpty() || IsAbsoluteUrl({&iconPart, 1})) {
            app->Icon = CombineUrlParts(repositoryUrl, {iconPart});
        } else {
            const QLatin1StringView separator(appFolder.endsWith(u'/') ? "" : "/");
            app->Icon = CombineUrlParts(repositoryUrl, {QStringView(appFolder), separator,
                                                        icon.front() == '/' ? iconPart.WithoutFirst() : iconPart});
        }
    }
    if (const std::string_view downloadUrl = fields.Utf8(F::DownloadUrl); !IsEmptyText(downloadUrl))
        app->DownloadUrl = CombineUrlsUtf8(repositoryUrl, downloadUrl);
    if (const std::string_view certificateUrl = fields.Utf8(F::CerUrl); !IsEmptyText(certificateUrl))
        app->CertificateUrl = CombineUrlsUtf8(repositoryUrl, certificateUrl);

    // The newest of "versions", when they read completely and give any, stands for the top-level "version" and
    // stands in for a missing top-level "download_url". A missing "versions" reads as null: not an array.
    const Json::Ref versions = fields[F::Versions];
    if (versions.IsArray() && ReadVersions(versions, appFolder, app->Versions) && !app->Versions.isEmpty()) {
        app->Versions = SortVersionsNewestFirst(std::move(app->Versions));
        app->Version = app->Versions.first().Version;
        if (app->DownloadUrl.isEmpty())
            app->DownloadUrl = app->Versions.first().DownloadUrl;
    } else {
        app->Version = fields.String(F::Version);
    }
    return app;
}

} // namespace

AppItemPtr ReadEntry(Json::Ref entry, const QString& repositoryUrl, const std::optional<QString>& explicitId,
                     const QByteArray& languageCode)
{
    return ReadRecord(entry, repositoryUrl, explicitId ? &*explicitId : nullptr, languageCode, nullptr);
}

struct IndexEntryReader::State
{
    QString RepositoryUrl;
    QByteArray LanguageCode;
    std::function<bool(const AppItem&)> Keep;
    // The pool keys its texts by their own copies, so entries may come from documents of their own.
    TextPool Pool;
    QList<AppItemPtr> Apps;
    qsizetype Entries = 0;
};

IndexEntryReader::IndexEntryReader(QString repositoryUrl, QByteArray languageCode,
                                   std::function<bool(const AppItem&)> keep)
    : _state(new State{std::move(repositoryUrl), std::move(languageCode), std::move(keep), {}, {}, 0})
{
}

IndexEntryReader::~IndexEntryReader() = default;

void IndexEntryReader::Reserve(qsizetype entries)
{
    _state->Apps.reserve(std::min(entries, MaxIndexEntries));
}

bool IndexEntryReader::Add(Json::Ref entry, const QString* id)
{
    if (_state->Entries == MaxIndexEntries)
        return false;
    ++_state->Entries;
    if (!entry.IsObject())
        return true;
    try {
        AppItemPtr app = ReadRecord(entry, _state->RepositoryUrl, id, _state->LanguageCode, &_state->Pool);
        if (_state->Keep(*app))
            _state->Apps.append(std::move(app));
    } catch (const Error&) {
        // one damaged entry costs only itself
    }
    return true;
}

QList<AppItemPtr> IndexEntryReader::Take()
{
    return std::move(_state->Apps);
}

QList<AppItemPtr> ReadIndexEntries(const Json::Value& index, const QString& repositoryUrl,
                                   const QByteArray& languageCode, const std::function<bool(const AppItem&)>& keep)
{
    const Json::Object root = index.GetObject();
    // The entries are walked with borrowed handles: `root` keeps the document alive meanwhile.
    IndexEntryReader reader(repositoryUrl, languageCode, keep);
    if (const auto list = root.TryGet(IndexKey::Apps)) {
        const Json::Array array = list->GetArray();
        reader.Reserve(qsizetype(array.Size()));
        for (const Json::Ref entry : array.AsRef().Elements()) {
            if (!reader.Add(entry, nullptr))
                break;
        }
    } else if (const auto packages = root.TryGet(IndexKey::Packages)) {
        const Json::Object object = packages->GetObject();
        reader.Reserve(qsizetype(object.Size()));
        for (const Json::Ref::Member member : object.AsRef().Members()) {
            const QString id = Detail::TextOf(member.Key);
            if (!reader.Add(member.Val, &id))
                break;
        }
    }
    return reader.Take();
}

} // namespace Velmora::Feed
