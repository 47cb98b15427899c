#include "Services/Feeds/FeedReader.h"

#include "Platform/ApplicationLanguages.h"
#include "Services/Catalog/VersionSort.h"
#include "Services/Feeds/FeedFormat.h"
#include "Services/Feeds/FeedText.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace Velmora::Feed {

using namespace Detail;

namespace {

// The UTF-8 of a member that is a text, or texts by language code: the text, else the one for `languageCode`,
// "en", "ru", else the first text among the members; empty when there is none.
std::string_view LocalizedUtf8(Json::Ref value, const QByteArray& languageCode)
{
    try {
        if (value.IsString())
            return value.GetStringView();
        if (!value.IsObject())
            return {};
        if (!languageCode.isEmpty()) {
            const auto own = value.TryGet(std::string_view(languageCode.constData(), std::size_t(languageCode.size())));
            if (own && own->IsString())
                return own->GetStringView();
        }
        for (const char* fallback : {"en", "ru"}) {
            const auto text = value.TryGet(std::string_view(fallback));
            if (text && text->IsString())
                return text->GetStringView();
        }
        for (const Json::Ref::Member member : value.Members()) {
            if (member.Val.IsString())
                return member.Val.GetStringView();
        }
    } catch (const Error&) {
    }
    return {};
}

QString LocalizedOf(Json::Ref value, const QByteArray& languageCode)
{
    return TextOf(LocalizedUtf8(value, languageCode));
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

// Room for the usual few screenshots; a feed's array of millions of elements of the wrong kind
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

// The texts of one record that it shares with no other record, written into one block: a record costs one
// allocation for all of them rather than one for each. Every text is first planned with an upper bound of its size,
// then Finish allocates the block and writes them all, each followed by a '\0' as Qt's own strings are. Each one is
// an ordinary QString viewing its part of the block (Qt lets strings share a block at any offset): amending one
// copies it out first while the block is shared, and the block goes when the last text viewing it goes.
class RecordTexts
{
public:
    // `*target` becomes the text of a JSON string given as its UTF-8 (as TextOf decodes it).
    void Text(QString* target, std::string_view utf8)
    {
        const std::string_view bomless = WithoutBom(utf8);
        if (bomless.empty())
            *target = EmptyText();
        else
            Add(target, QStringView(), {UrlPart::Utf8(bomless)});
    }
    void Text(QString* target, QStringView text)
    {
        if (text.isEmpty())
            *target = EmptyText();
        else
            Add(target, QStringView(), {text});
    }
    // `*target` becomes CombineUrlParts(baseUrl, parts): the base itself, shared, when every part is empty.
    void Url(QString* target, const QString& baseUrl, std::initializer_list<UrlPart> parts)
    {
        if (Add(target, baseUrl, parts).IsBase()) {
            _size -= _pending.back().Plan.MaxSize() + 1;
            _pending.removeLast();
            *target = baseUrl;
        }
    }
    // The same with a base held only as a view, written into the block when it is the address.
    void Url(QString* target, QStringView baseUrl, std::initializer_list<UrlPart> parts)
    {
        Add(target, baseUrl, parts);
    }
    // `*target` becomes the address of EntryUrl for a raw address that is not empty.
    void EntryUrl(QString* target, QStringView repositoryUrl, QStringView rawAddress)
    {
        _pending.emplace_back(target, EntryUrlPlan(repositoryUrl, rawAddress));
        _size += _pending.back().Plan.MaxSize() + 1;
    }

    // Writes every planned text into one new block. The targets must stay where they were when planned.
    void Finish()
    {
        if (_pending.isEmpty())
            return;
        QString block(_size, Qt::Uninitialized);
        QString::DataPointer& blockData = block.data_ptr();
        char16_t* out = blockData.data();
        for (const Pending& pending : std::as_const(_pending)) {
            char16_t* const end =
                reinterpret_cast<char16_t*>(pending.Plan.WriteTo(reinterpret_cast<QChar*>(out)));
            if (end == out) {
                *pending.Target = EmptyText();
                continue;
            }
            *end = u'\0';
            blockData.d_ptr()->ref();
            *pending.Target = QString(QString::DataPointer(blockData.d_ptr(), out, end - out));
            out = end + 1;
        }
        _pending.clear();
        _size = 0;
    }

private:
    struct Pending
    {
        Pending() = default;
        Pending(QString* target, QStringView baseUrl, std::initializer_list<UrlPart> parts)
            : Target(target), Plan(baseUrl, parts)
        {
        }
        Pending(QString* target, const UrlPlan& plan) : Target(target), Plan(plan) {}

        QString* Target = nullptr;
        UrlPlan Plan;
    };

    // Plans a text in place: a record plans a few dozen.
    const UrlPlan& Add(QString* target, QStringView baseUrl, std::initializer_list<UrlPart> parts)
    {
        const UrlPlan& plan = _pending.emplace_back(target, baseUrl, parts).Plan;
        _size += plan.MaxSize() + 1;
        return plan;
    }

    QVarLengthArray<Pending, 24> _pending;
    qsizetype _size = 0; // of the block: every text's bound and its '\0'
};

// The "versions" of an entry as read before they are written: the version's text, and the download address as it
// stands or the package file in the application's folder.
struct PlannedVersion
{
    std::string_view Text;
    std::string_view Address;
    bool InFolder;
};

// One catalog entry read into a record; `pool`, when given, shares the short texts that repeat across entries. The
// identifier of a "packages" entry is its member name: `explicitId` as a text, or `explicitKey` as its UTF-8.
AppItemPtr ReadRecord(Json::Ref entry, const QString& repositoryUrl, const QString* explicitId,
                      const std::string_view* explicitKey, const QByteArray& languageCode, TextPool* pool)
{
    const EntryFields fields(entry);
    using F = EntryFields;
    auto app = std::make_shared<AppItem>();
    RecordTexts texts;
    // A short text is shared with the other records of the read when there is a pool; a long one is the record's.
    auto shortText = [&texts, pool](QString* target, std::string_view utf8) {
        if (pool && utf8.size() <= SHORT_TEXT)
            *target = pool->Text(utf8);
        else
            texts.Text(target, utf8);
    };

    // The raw address ("app_url", else "base_url") decides the folder and the addresses built on it; it is decoded
    // aside, and the parts of it that the record keeps are written with its other texts.
    std::string_view rawUtf8 = fields.Utf8(F::AppUrl);
    if (IsEmptyText(rawUtf8))
        rawUtf8 = fields.Utf8(F::BaseUrl);
    rawUtf8 = WithoutBom(rawUtf8);
    QVarLengthArray<QChar, 256> rawBuffer(qsizetype(rawUtf8.size()));
    const QStringView rawAddress(rawBuffer.data(), UrlPart::Utf8(rawUtf8).WriteTo(rawBuffer.data()));
    const QStringView appFolder = AppFolderOf(rawAddress);

    // The name is the title, else "name"; the identifier the explicit one, else "id", else the title.
    const std::string_view titleUtf8 = fields.Utf8(F::Title);
    const bool hasTitle = !IsEmptyText(titleUtf8);
    texts.Text(&app->Name, hasTitle ? titleUtf8 : fields.Utf8(F::Name));
    bool idIsTitle = false;
    if (explicitId) {
        if (explicitId->isEmpty())
            idIsTitle = true;
        else
            app->Id = *explicitId;
    } else {
        const std::string_view idUtf8 = explicitKey ? *explicitKey : fields.Utf8(F::Id);
        if (IsEmptyText(idUtf8))
            idIsTitle = true;
        else
            texts.Text(&app->Id, idUtf8);
    }

    texts.Text(&app->Description, LocalizedUtf8(fields[F::Description], languageCode));
    const std::string_view summaryUtf8 = LocalizedUtf8(fields[F::Summary], languageCode);
    const bool summaryIsDescription = IsEmptyText(summaryUtf8);
    if (!summaryIsDescription)
        texts.Text(&app->Summary, summaryUtf8);
    const std::string_view authorUtf8 = fields.Utf8(F::Author);
    shortText(&app->Publisher, IsEmptyText(authorUtf8) ? fields.Utf8(F::Creator) : authorUtf8);
    shortText(&app->Size, fields.Utf8(F::Size));
    shortText(&app->Category, fields.Utf8(F::Category));
    shortText(&app->OS, fields.Utf8(F::Os));
    shortText(&app->AppType, fields.Utf8(F::AppType));
    shortText(&app->MinVersion, fields.Utf8(F::MinVer));
    app->BaseUrl = repositoryUrl;
    texts.Text(&app->AppUrl, appFolder);
    if (rawAddress.isEmpty())
        app->EntryJsonUrl = EmptyText();
    else
        texts.EntryUrl(&app->EntryJsonUrl, repositoryUrl, rawAddress);

    // The icon is the feed's value combined with the folder, then with the root: CombineUrls(root,
    // CombineUrls(folder, icon)), the inner text not built on its own.
    if (const std::string_view icon = WithoutBom(fields.Utf8(F::Icon)); !icon.empty()) {
        const UrlPart iconPart = UrlPart::Utf8(icon);
        if (appFolder.isEmpty() || IsAbsoluteUrl({&iconPart, 1})) {
            texts.Url(&app->Icon, repositoryUrl, {iconPart});
        } else {
            const QLatin1StringView separator(appFolder.endsWith(u'/') ? "" : "/");
            texts.Url(&app->Icon, repositoryUrl,
                      {appFolder, separator, icon.front() == '/' ? iconPart.WithoutFirst() : iconPart});
        }
    }
    if (const std::string_view downloadUrl = WithoutBom(fields.Utf8(F::DownloadUrl)); !downloadUrl.empty())
        texts.Url(&app->DownloadUrl, repositoryUrl, {UrlPart::Utf8(downloadUrl)});
    if (const std::string_view certificateUrl = WithoutBom(fields.Utf8(F::CerUrl)); !certificateUrl.empty())
        texts.Url(&app->CertificateUrl, repositoryUrl, {UrlPart::Utf8(certificateUrl)});

    // Every text of "screenshots" joined with the root; the list is sized before its texts are planned, so that
    // they stay where they were planned.
    if (const Json::Ref screenshots = fields[F::Screenshots]; screenshots.IsArray()) {
        QVarLengthArray<std::string_view, 16> addresses;
        for (const Json::Ref element : screenshots.Elements()) {
            if (const auto text = element.TryStringView())
                addresses.append(*text);
        }
        app->Screenshots.resize(addresses.size());
        QString* shot = app->Screenshots.data();
        for (const std::string_view address : std::as_const(addresses))
            texts.Url(shot++, repositoryUrl, {UrlPart::Utf8(WithoutBom(address))});
    }

    // The newest of "versions", when they read completely and give any, stands for the top-level "version" and
    // stands in for a missing top-level "download_url". A missing "versions" reads as null: not an array. Reading
    // stops at an element that is not an object; what came before is kept, in feed order.
    bool versionsRead = false;
    if (const Json::Ref versions = fields[F::Versions]; versions.IsArray()) {
        QVarLengthArray<PlannedVersion, 8> planned;
        bool complete = true;
        for (const Json::Ref element : versions.Elements()) {
            if (!element.IsObject()) {
                complete = false;
                break;
            }
            static constexpr std::string_view names[] = {VersionKey::Version, VersionKey::DownloadUrl,
                                                         VersionKey::AppFile};
            Json::Ref values[std::size(names)];
            element.Pick(names, values);
            const std::string_view textUtf8 = Utf8Of(values[0]);
            const std::string_view downloadUtf8 = Utf8Of(values[1]);
            const std::string_view fileUtf8 = Utf8Of(values[2]);
            if (IsEmptyText(textUtf8))
                continue;
            if (!IsEmptyText(downloadUtf8))
                planned.append(PlannedVersion{textUtf8, downloadUtf8, false});
            else if (!IsEmptyText(fileUtf8))
                planned.append(PlannedVersion{textUtf8, fileUtf8, true});
        }
        app->Versions.resize(planned.size());
        AppVersionInfo* version = app->Versions.data();
        for (const PlannedVersion& plan : std::as_const(planned)) {
            texts.Text(&version->Version, plan.Text);
            if (plan.InFolder)
                texts.Url(&version->DownloadUrl, appFolder, {UrlPart::Utf8(WithoutBom(plan.Address))});
            else
                texts.Text(&version->DownloadUrl, plan.Address);
            ++version;
        }
        versionsRead = complete && !planned.isEmpty();
    }
    if (!versionsRead)
        texts.Text(&app->Version, fields.Utf8(F::Version));

    texts.Finish();

    if (idIsTitle)
        app->Id = hasTitle ? app->Name : EmptyText();
    if (summaryIsDescription)
        app->Summary = app->Description;
    if (versionsRead) {
        app->Versions = SortVersionsNewestFirst(std::move(app->Versions));
        app->Version = app->Versions.first().Version;
        if (app->DownloadUrl.isEmpty())
            app->DownloadUrl = app->Versions.first().DownloadUrl;
    }
    return app;
}

} // namespace

AppItemPtr ReadEntry(Json::Ref entry, const QString& repositoryUrl, const std::optional<QString>& explicitId,
                     const QByteArray& languageCode)
{
    return ReadRecord(entry, repositoryUrl, explicitId ? &*explicitId : nullptr, nullptr, languageCode, nullptr);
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

bool IndexEntryReader::Add(Json::Ref entry, const std::string_view* name)
{
    if (_state->Entries == MaxIndexEntries)
        return false;
    ++_state->Entries;
    if (!entry.IsObject())
        return true;
    try {
        AppItemPtr app = ReadRecord(entry, _state->RepositoryUrl, nullptr, name, _state->LanguageCode, &_state->Pool);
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
            if (!reader.Add(member.Val, &member.Key))
                break;
        }
    }
    return reader.Take();
}

} // namespace Velmora::Feed
