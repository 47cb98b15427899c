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
    QString Text(std::string_view utf8) { return Text(utf8, Hash(utf8)); }
    // The same with the text's Hash taken before.
    QString Text(std::string_view utf8, std::uint64_t hash)
    {
        if (utf8.empty() || utf8.size() > SHORT_TEXT)
            return TextOf(utf8);
        if (_slots.empty())
            _slots.resize(INITIAL_SLOTS);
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

// ---- Reading an entry: prepared, then made a record

// Where one text of a prepared record comes from.
struct TextSource
{
    enum Kind : std::uint8_t {
        Unset, // left as the record starts: a null text
        Empty, // the empty text
        Base,  // the repository's address, shared
        Own,   // written into the record's block: Offset and Size in UTF-16 units
        Short, // a short text shared across the read: Offset and Size in bytes of the batch's UTF-8, Hash its hash
    };
    Kind Source = Unset;
    std::uint32_t Offset = 0;
    std::uint32_t Size = 0;
    std::uint64_t Hash = 0;
};

// The texts of one record, in the order they are kept; the screenshots and versions follow the fixed ones.
enum Slot : std::uint32_t {
    NameSlot, IdSlot, DescriptionSlot, SummarySlot, PublisherSlot, SizeSlot, CategorySlot, OsSlot, AppTypeSlot,
    MinVersionSlot, AppUrlSlot, EntryJsonUrlSlot, IconSlot, DownloadUrlSlot, CertificateUrlSlot, VersionSlot,
    SlotCount
};

// The record's text that each fixed slot fills.
constexpr QString AppItem::*SlotFields[SlotCount] = {
    &AppItem::Name, &AppItem::Id, &AppItem::Description, &AppItem::Summary, &AppItem::Publisher, &AppItem::Size,
    &AppItem::Category, &AppItem::OS, &AppItem::AppType, &AppItem::MinVersion, &AppItem::AppUrl,
    &AppItem::EntryJsonUrl, &AppItem::Icon, &AppItem::DownloadUrl, &AppItem::CertificateUrl, &AppItem::Version,
};

struct PreparedRecord
{
    std::uint32_t Sources = 0;     // the record's first TextSource in the batch
    std::uint32_t Screenshots = 0; // how many follow the fixed slots
    std::uint32_t Versions = 0;    // how many (text, address) pairs follow the screenshots
    std::uint32_t Chunk = 0;       // the batch's block that holds the record's own texts, each ending in '\0'
    bool Read = false;             // false: not an object, or it failed to read; no record
    bool IdIsTitle = false;
    bool HasTitle = false;
    bool SummaryIsDescription = false;
    bool VersionsRead = false;
};

} // namespace

struct PreparedEntries::Impl
{
    explicit Impl(qsizetype chunkUnits) : ChunkUnits(chunkUnits) {}

    const qsizetype ChunkUnits;
    std::vector<PreparedRecord> Records;
    std::vector<TextSource> Sources;
    // The blocks the records' own texts are written in, each an ordinary string that the texts view parts of.
    std::vector<QString> Chunks;
    qsizetype ChunkUsed = 0; // of the last block
    std::string Bytes;       // the UTF-8 of the short texts

    // Room for `units` in the last block, or a new one: a block for each record when ChunkUnits is 0, else blocks
    // of ChunkUnits shared by the records that fit (a larger record gets one of its own size).
    char16_t* Room(qsizetype units)
    {
        if (Chunks.empty() || ChunkUsed + units > Chunks.back().size()) {
            Chunks.emplace_back(std::max(units, ChunkUnits), Qt::Uninitialized);
            ChunkUsed = 0;
        }
        return ChunkData() + ChunkUsed;
    }
    // The last block's units, without detaching it: its records may view its first part while the rest is written.
    char16_t* ChunkData()
    {
        return Chunks.back().data_ptr().data();
    }
};

namespace {

// The texts of one record that it shares with no other record, planned and then written together into the batch:
// the record gets them in one block, one allocation for all of them. Every text is first planned with an upper
// bound of its size; Finish writes them all, each followed by a '\0' as Qt's own strings are.
class RecordTexts
{
public:
    RecordTexts(PreparedEntries::Impl& batch, std::uint32_t sources) : _batch(batch), _sources(sources) {}

    // The text of a JSON string given as its UTF-8 (as TextOf decodes it).
    void Text(std::uint32_t slot, std::string_view utf8)
    {
        const std::string_view bomless = WithoutBom(utf8);
        if (bomless.empty())
            Set(slot, TextSource::Empty);
        else
            Add(slot, QStringView(), {UrlPart::Utf8(bomless)});
    }
    void Text(std::uint32_t slot, QStringView text)
    {
        if (text.isEmpty())
            Set(slot, TextSource::Empty);
        else
            Add(slot, QStringView(), {text});
    }
    // CombineUrlParts(repositoryUrl, parts): the repository's address itself, shared, when every part is empty.
    void Url(std::uint32_t slot, const QString& repositoryUrl, std::initializer_list<UrlPart> parts)
    {
        if (Add(slot, repositoryUrl, parts).IsBase()) {
            _size -= _pending.back().Plan.MaxSize() + 1;
            _pending.removeLast();
            Set(slot, TextSource::Base);
        }
    }
    // The same with a base held only as a view, written into the block when it is the address.
    void Url(std::uint32_t slot, QStringView baseUrl, std::initializer_list<UrlPart> parts)
    {
        Add(slot, baseUrl, parts);
    }
    // The address of EntryUrl for a raw address that is not empty.
    void EntryUrl(std::uint32_t slot, QStringView repositoryUrl, QStringView rawAddress)
    {
        _pending.emplace_back(slot, EntryUrlPlan(repositoryUrl, rawAddress));
        _size += _pending.back().Plan.MaxSize() + 1;
    }
    // A short text shared with the other records of the read, looked up when the record is made.
    void Short(std::uint32_t slot, std::string_view utf8)
    {
        TextSource& source = _batch.Sources[_sources + slot];
        source = TextSource{TextSource::Short, std::uint32_t(_batch.Bytes.size()), std::uint32_t(utf8.size()),
                            TextPoolHash(utf8)};
        _batch.Bytes.append(utf8);
    }
    void Set(std::uint32_t slot, TextSource::Kind kind) { _batch.Sources[_sources + slot] = TextSource{kind}; }

    // Writes every planned text into a block of the batch.
    void Finish(PreparedRecord& record)
    {
        if (_pending.isEmpty())
            return;
        char16_t* out = _batch.Room(_size);
        record.Chunk = std::uint32_t(_batch.Chunks.size() - 1);
        char16_t* const chunk = _batch.ChunkData();
        for (const Pending& pending : std::as_const(_pending)) {
            char16_t* const end = reinterpret_cast<char16_t*>(pending.Plan.WriteTo(reinterpret_cast<QChar*>(out)));
            TextSource& source = _batch.Sources[_sources + pending.Slot];
            if (end == out) {
                source = TextSource{TextSource::Empty};
                continue;
            }
            *end = u'\0';
            source = TextSource{TextSource::Own, std::uint32_t(out - chunk), std::uint32_t(end - out)};
            out = end + 1;
        }
        _batch.ChunkUsed = out - chunk;
        _pending.clear();
        _size = 0;
    }

    static std::uint64_t TextPoolHash(std::string_view utf8);

private:
    struct Pending
    {
        Pending() = default;
        Pending(std::uint32_t slot, QStringView baseUrl, std::initializer_list<UrlPart> parts)
            : Slot(slot), Plan(baseUrl, parts)
        {
        }
        Pending(std::uint32_t slot, const UrlPlan& plan) : Slot(slot), Plan(plan) {}

        std::uint32_t Slot = 0;
        UrlPlan Plan;
    };

    // Plans a text in place: a record plans a few dozen.
    const UrlPlan& Add(std::uint32_t slot, QStringView baseUrl, std::initializer_list<UrlPart> parts)
    {
        const UrlPlan& plan = _pending.emplace_back(slot, baseUrl, parts).Plan;
        _size += plan.MaxSize() + 1;
        return plan;
    }

    PreparedEntries::Impl& _batch;
    std::uint32_t _sources;
    QVarLengthArray<Pending, 48> _pending;
    qsizetype _size = 0; // every text's bound and its '\0'
};

std::uint64_t RecordTexts::TextPoolHash(std::string_view utf8)
{
    return TextPool::Hash(utf8);
}

// The "versions" of an entry as read before they are written: the version's text, and the download address as it
// stands or the package file in the application's folder.
struct PlannedVersion
{
    std::string_view Text;
    std::string_view Address;
    bool InFolder;
};

// Puts a record's versions, read completely, newest first (their texts are written).
void SortVersions(PreparedEntries::Impl& batch, const PreparedRecord& record)
{
    TextSource* const versions = batch.Sources.data() + record.Sources + SlotCount + record.Screenshots;
    const qsizetype n = record.Versions;
    const QChar* const chunk = batch.Chunks[record.Chunk].constData();
    QVarLengthArray<QString, 8> texts;
    for (qsizetype i = 0; i < n; ++i) {
        const TextSource& text = versions[2 * i];
        // Views of the written texts, which the keys read during the sort.
        texts.append(text.Source == TextSource::Own ? QString::fromRawData(chunk + text.Offset, text.Size)
                                                    : EmptyText());
    }
    QVarLengthArray<qsizetype, 16> order(n);
    NewestFirstOrder(std::span<const QString>(texts.data(), std::size_t(n)),
                     std::span<qsizetype>(order.data(), std::size_t(n)));
    QVarLengthArray<TextSource, 16> sorted;
    for (qsizetype i = 0; i < n; ++i)
        sorted << versions[2 * order[i]] << versions[2 * order[i] + 1];
    std::copy(sorted.cbegin(), sorted.cend(), versions);
}

// How a record's identifier is read: from its "id" (else the title), from the member name of a "packages" entry,
// or given by the caller (set once the record is made; an empty one stands for the title).
enum class IdFrom { Entry, Key, Given, GivenEmpty };

// Reads one catalog entry into `batch`. `shortTexts` shares the short texts that repeat across entries when the
// record is made; without it they are the record's own. Throws Json::JsonError for an entry that fails to read.
void PrepareRecord(PreparedEntries::Impl& batch, PreparedRecord& record, Json::Ref entry,
                   const QString& repositoryUrl, IdFrom idFrom, const std::string_view* explicitKey,
                   const QByteArray& languageCode, bool shortTexts)
{
    const EntryFields fields(entry);
    using F = EntryFields;
    record.Sources = std::uint32_t(batch.Sources.size());
    batch.Sources.resize(batch.Sources.size() + SlotCount);
    RecordTexts texts(batch, record.Sources);
    auto shortText = [&texts, shortTexts](std::uint32_t slot, std::string_view utf8) {
        if (shortTexts && utf8.size() <= SHORT_TEXT)
            texts.Short(slot, utf8);
        else
            texts.Text(slot, utf8);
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
    record.HasTitle = !IsEmptyText(titleUtf8);
    texts.Text(NameSlot, record.HasTitle ? titleUtf8 : fields.Utf8(F::Name));
    if (idFrom == IdFrom::Entry || idFrom == IdFrom::Key) {
        const std::string_view idUtf8 = idFrom == IdFrom::Key ? *explicitKey : fields.Utf8(F::Id);
        if (IsEmptyText(idUtf8))
            record.IdIsTitle = true;
        else
            texts.Text(IdSlot, idUtf8);
    } else {
        record.IdIsTitle = idFrom == IdFrom::GivenEmpty;
    }

    texts.Text(DescriptionSlot, LocalizedUtf8(fields[F::Description], languageCode));
    const std::string_view summaryUtf8 = LocalizedUtf8(fields[F::Summary], languageCode);
    record.SummaryIsDescription = IsEmptyText(summaryUtf8);
    if (!record.SummaryIsDescription)
        texts.Text(SummarySlot, summaryUtf8);
    const std::string_view authorUtf8 = fields.Utf8(F::Author);
    shortText(PublisherSlot, IsEmptyText(authorUtf8) ? fields.Utf8(F::Creator) : authorUtf8);
    shortText(SizeSlot, fields.Utf8(F::Size));
    shortText(CategorySlot, fields.Utf8(F::Category));
    shortText(OsSlot, fields.Utf8(F::Os));
    shortText(AppTypeSlot, fields.Utf8(F::AppType));
    shortText(MinVersionSlot, fields.Utf8(F::MinVer));
    texts.Text(AppUrlSlot, appFolder);
    if (rawAddress.isEmpty())
        texts.Set(EntryJsonUrlSlot, TextSource::Empty);
    else
        texts.EntryUrl(EntryJsonUrlSlot, repositoryUrl, rawAddress);

    // The icon is the feed's value combined with the folder, then with the root: CombineUrls(root,
    // CombineUrls(folder, icon)), the inner text not built on its own.
    if (const std::string_view icon = WithoutBom(fields.Utf8(F::Icon)); !icon.empty()) {
        const UrlPart iconPart = UrlPart::Utf8(icon);
        if (appFolder.isEmpty() || IsAbsoluteUrl({&iconPart, 1})) {
            texts.Url(IconSlot, repositoryUrl, {iconPart});
        } else {
            const QLatin1StringView separator(appFolder.endsWith(u'/') ? "" : "/");
            texts.Url(IconSlot, repositoryUrl,
                      {appFolder, separator, icon.front() == '/' ? iconPart.WithoutFirst() : iconPart});
        }
    }
    if (const std::string_view downloadUrl = WithoutBom(fields.Utf8(F::DownloadUrl)); !downloadUrl.empty())
        texts.Url(DownloadUrlSlot, repositoryUrl, {UrlPart::Utf8(downloadUrl)});
    if (const std::string_view certificateUrl = WithoutBom(fields.Utf8(F::CerUrl)); !certificateUrl.empty())
        texts.Url(CertificateUrlSlot, repositoryUrl, {UrlPart::Utf8(certificateUrl)});

    // Every text of "screenshots" joined with the root, in slots after the fixed ones.
    if (const Json::Ref screenshots = fields[F::Screenshots]; screenshots.IsArray()) {
        QVarLengthArray<std::string_view, 16> addresses;
        for (const Json::Ref element : screenshots.Elements()) {
            if (const auto text = element.TryStringView())
                addresses.append(*text);
        }
        record.Screenshots = std::uint32_t(addresses.size());
        batch.Sources.resize(batch.Sources.size() + addresses.size());
        std::uint32_t slot = SlotCount;
        for (const std::string_view address : std::as_const(addresses))
            texts.Url(slot++, repositoryUrl, {UrlPart::Utf8(WithoutBom(address))});
    }

    // The newest of "versions", when they read completely and give any, stands for the top-level "version" and
    // stands in for a missing top-level "download_url". A missing "versions" reads as null: not an array. Reading
    // stops at an element that is not an object; what came before is kept, in feed order.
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
        record.Versions = std::uint32_t(planned.size());
        batch.Sources.resize(batch.Sources.size() + 2 * std::size_t(planned.size()));
        std::uint32_t slot = SlotCount + record.Screenshots;
        for (const PlannedVersion& plan : std::as_const(planned)) {
            texts.Text(slot, plan.Text);
            if (plan.InFolder)
                texts.Url(slot + 1, appFolder, {UrlPart::Utf8(WithoutBom(plan.Address))});
            else
                texts.Text(slot + 1, plan.Address);
            slot += 2;
        }
        record.VersionsRead = complete && !planned.isEmpty();
    }
    if (!record.VersionsRead)
        texts.Text(VersionSlot, fields.Utf8(F::Version));

    texts.Finish(record);
    if (record.VersionsRead && record.Versions > 1)
        SortVersions(batch, record);
    record.Read = true;
}

// Makes `app` the record of a prepared entry. `pool`, when given, holds the short texts shared across the read.
void MakeRecord(AppItem* app, const PreparedEntries::Impl& batch, const PreparedRecord& record,
                const QString& repositoryUrl, TextPool* pool)
{
    QString::DataPointer block;
    if (record.Chunk < batch.Chunks.size())
        block = batch.Chunks[record.Chunk].data_ptr();
    const TextSource* const sources = batch.Sources.data() + record.Sources;
    const auto set = [&](QString& target, const TextSource& source) {
        switch (source.Source) {
        case TextSource::Unset:
            break;
        case TextSource::Empty:
            target = EmptyText();
            break;
        case TextSource::Base:
            target = repositoryUrl;
            break;
        case TextSource::Own:
            block.d_ptr()->ref();
            target = QString(QString::DataPointer(block.d_ptr(), const_cast<char16_t*>(block.data()) + source.Offset,
                                                  source.Size));
            break;
        case TextSource::Short: {
            const std::string_view utf8(batch.Bytes.data() + source.Offset, source.Size);
            target = pool ? pool->Text(utf8, source.Hash) : TextOf(utf8);
            break;
        }
        }
    };
    for (std::uint32_t slot = 0; slot < SlotCount; ++slot)
        set(app->*SlotFields[slot], sources[slot]);
    app->BaseUrl = repositoryUrl;
    if (record.Screenshots > 0) {
        app->Screenshots.resize(record.Screenshots);
        const TextSource* source = sources + SlotCount;
        for (QString& shot : app->Screenshots)
            set(shot, *source++);
    }
    if (record.Versions > 0) {
        app->Versions.resize(record.Versions);
        const TextSource* source = sources + SlotCount + record.Screenshots;
        for (AppVersionInfo& version : app->Versions) {
            set(version.Version, source[0]);
            set(version.DownloadUrl, source[1]);
            source += 2;
        }
    }

    if (record.IdIsTitle)
        app->Id = record.HasTitle ? app->Name : EmptyText();
    if (record.SummaryIsDescription)
        app->Summary = app->Description;
    if (record.VersionsRead) {
        // Newest first already.
        app->Version = app->Versions.first().Version;
        if (app->DownloadUrl.isEmpty())
            app->DownloadUrl = app->Versions.first().DownloadUrl;
    }
}

} // namespace

PreparedEntries::PreparedEntries(qsizetype chunkUnits) : _impl(new Impl(chunkUnits)) {}
PreparedEntries::~PreparedEntries() = default;
PreparedEntries::PreparedEntries(PreparedEntries&&) noexcept = default;
PreparedEntries& PreparedEntries::operator=(PreparedEntries&&) noexcept = default;

void PreparedEntries::Prepare(Json::Ref entry, const std::string_view* name, const QString& repositoryUrl,
                              const QByteArray& languageCode)
{
    Impl& batch = *_impl;
    PreparedRecord& record = batch.Records.emplace_back();
    if (!entry.IsObject())
        return;
    const std::size_t sources = batch.Sources.size();
    const std::size_t bytes = batch.Bytes.size();
    try {
        PrepareRecord(batch, record, entry, repositoryUrl, name ? IdFrom::Key : IdFrom::Entry, name, languageCode,
                      true);
    } catch (const Error&) {
        // one damaged entry costs only itself
        record = PreparedRecord();
        batch.Sources.resize(sources);
        batch.Bytes.resize(bytes);
    }
}

void PreparedEntries::Skip()
{
    _impl->Records.emplace_back();
}

qsizetype PreparedEntries::Size() const noexcept
{
    return qsizetype(_impl->Records.size());
}

void PreparedEntries::Clear() noexcept
{
    _impl->Records.clear();
    _impl->Sources.clear();
    _impl->Chunks.clear();
    _impl->ChunkUsed = 0;
    _impl->Bytes.clear();
}

AppItemPtr ReadEntry(Json::Ref entry, const QString& repositoryUrl, const std::optional<QString>& explicitId,
                     const QByteArray& languageCode)
{
    PreparedEntries::Impl batch(0);
    PreparedRecord record;
    const IdFrom idFrom = !explicitId ? IdFrom::Entry : explicitId->isEmpty() ? IdFrom::GivenEmpty : IdFrom::Given;
    PrepareRecord(batch, record, entry, repositoryUrl, idFrom, nullptr, languageCode, false);
    auto app = std::make_shared<AppItem>();
    MakeRecord(app.get(), batch, record, repositoryUrl, nullptr);
    if (idFrom == IdFrom::Given)
        app->Id = *explicitId;
    return app;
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
    // The entries added one at a time, made records of a few dozen at a time.
    PreparedEntries Pending{SharedTextBlockUnits};

    void MakePending(IndexEntryReader& reader)
    {
        reader.Add(Pending);
        Pending.Clear();
    }
};

IndexEntryReader::IndexEntryReader(QString repositoryUrl, QByteArray languageCode,
                                   std::function<bool(const AppItem&)> keep)
    : _state(new State{std::move(repositoryUrl), std::move(languageCode), std::move(keep), {}, {}, 0})
{
}

IndexEntryReader::~IndexEntryReader() = default;

const QString& IndexEntryReader::RepositoryUrl() const noexcept
{
    return _state->RepositoryUrl;
}

const QByteArray& IndexEntryReader::LanguageCode() const noexcept
{
    return _state->LanguageCode;
}

void IndexEntryReader::Reserve(qsizetype entries)
{
    _state->Apps.reserve(std::min(entries, MaxIndexEntries));
}

bool IndexEntryReader::Add(Json::Ref entry, const std::string_view* name)
{
    constexpr qsizetype BatchEntries = 64;
    if (_state->Entries + _state->Pending.Size() == MaxIndexEntries)
        return false;
    _state->Pending.Prepare(entry, name, _state->RepositoryUrl, _state->LanguageCode);
    if (_state->Pending.Size() == BatchEntries)
        _state->MakePending(*this);
    return true;
}

void IndexEntryReader::Add(const PreparedEntries& entries)
{
    const PreparedEntries::Impl& batch = *entries._impl;
    const auto count = std::size_t(std::min<qsizetype>(qsizetype(batch.Records.size()),
                                                        MaxIndexEntries - _state->Entries));
    const auto read = std::size_t(std::count_if(batch.Records.begin(), batch.Records.begin() + count,
                                                [](const PreparedRecord& record) { return record.Read; }));
    _state->Entries += qsizetype(count);
    if (read == 0)
        return;
    // The batch's records in one allocation: each record shares it, and it goes with the last of them.
    const std::shared_ptr<AppItem[]> apps = std::make_shared<AppItem[]>(read);
    AppItem* app = apps.get();
    for (std::size_t i = 0; i < count; ++i) {
        const PreparedRecord& record = batch.Records[i];
        if (!record.Read)
            continue;
        MakeRecord(app, batch, record, _state->RepositoryUrl, &_state->Pool);
        if (_state->Keep(*app))
            _state->Apps.append(AppItemPtr(apps, app));
        ++app;
    }
}

QList<AppItemPtr> IndexEntryReader::Take()
{
    _state->MakePending(*this);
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
