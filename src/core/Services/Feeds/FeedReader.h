#pragma once

#include "Models/AppItem.h"
#include "Platform/Json.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

// Reading the catalog's records out of a repository's index: the entries of index.json in either shape, each one
// into an AppItem with its addresses resolved (FeedFormat.h has the keys and the address rules).
namespace Velmora::Feed {

// A member's text: a JSON string as it decodes; empty for a missing member or a value of another kind.
QString TextOf(const Json::Object& object, std::string_view key);

// The language code a localized member is read in: "ru" or "en" for those interface languages (any region), else
// the first subtag of the interface language (the override, else the first platform language); empty when none.
QString LanguageCode();

// A member that is a text, or texts by language code: the text, else the one for `languageCode`, "en", "ru",
// else the first text among the members; empty when there is none.
QString LocalizedTextOf(const Json::Object& object, std::string_view key, const QByteArray& languageCode);

// One catalog entry read into a record. `explicitId` is the member name of a "packages" entry, which stands for
// the entry's own "id". `languageCode` picks the texts of "summary" and "description".
AppItemPtr ReadEntry(Json::Ref entry, const QString& repositoryUrl, const std::optional<QString>& explicitId,
                     const QByteArray& languageCode);

// The entry's "screenshots", each joined with the repository root; empty when it is not an array.
QStringList ReadScreenshots(Json::Ref entry, const QString& repositoryUrl);

// Only the first MaxIndexEntries entries of an index are read, so that a document of millions of tiny entries
// cannot exhaust the memory or hold the interface for minutes.
inline constexpr qsizetype MaxIndexEntries = 100000;

// The records of an index document ("apps", else "packages") that `keep` accepts, in the feed's order. An entry
// that is not an object, or that fails to read, costs only itself. Throws Json::JsonError when the document is
// not an object, "apps" is not an array or "packages" not an object.
QList<AppItemPtr> ReadIndexEntries(const Json::Value& index, const QString& repositoryUrl,
                                   const QByteArray& languageCode, const std::function<bool(const AppItem&)>& keep);

// The records of an index share blocks of this many UTF-16 units for their own texts (32 KiB): one allocation for
// about ten records rather than one each. A record kept after the others of its block are gone keeps the block, so
// the blocks stay small; larger ones measured no faster.
inline constexpr qsizetype SharedTextBlockUnits = 16 * 1024;

// Index entries read in two steps. Prepare does all the reading (the members, the texts decoded, the addresses
// joined, the versions ordered) into this batch's own buffers, which once grown ask the allocator only for a block
// of texts now and then, so that several threads can prepare batches at once without meeting at the allocator's
// lock. IndexEntryReader then makes the records of a batch, which is little more than their allocations. A batch
// keeps no reference to the parsed entries: each may come from a document of its own, freed after Prepare.
class PreparedEntries
{
public:
    // `chunkUnits`: the records' own texts are written into blocks of that many UTF-16 units, which the records
    // of the batch share (a record keeps its block alive); 0 gives each record a block of its own size.
    explicit PreparedEntries(qsizetype chunkUnits = 0);
    ~PreparedEntries();
    PreparedEntries(PreparedEntries&&) noexcept;
    PreparedEntries& operator=(PreparedEntries&&) noexcept;

    // Reads the next entry of the list; `name` is the member name of a "packages" entry, as UTF-8. An entry that
    // is not an object, or that fails to read, is kept as one that gives no record.
    void Prepare(Json::Ref entry, const std::string_view* name, const QString& repositoryUrl,
                 const QByteArray& languageCode);
    // An entry that counts towards MaxIndexEntries but gives no record (one past the limit, or not parsed).
    void Skip();
    qsizetype Size() const noexcept;
    // Empties the batch, keeping its buffers.
    void Clear() noexcept;

    struct Impl;

private:
    friend class IndexEntryReader;
    std::unique_ptr<Impl> _impl;
};

// Builds the records of one index's entries as they are read, in the feed's order, as ReadIndexEntries does for
// a whole document: the entries may come from documents of their own, one at a time or prepared in batches.
class IndexEntryReader
{
public:
    IndexEntryReader(QString repositoryUrl, QByteArray languageCode, std::function<bool(const AppItem&)> keep);
    ~IndexEntryReader();
    IndexEntryReader(const IndexEntryReader&) = delete;
    IndexEntryReader& operator=(const IndexEntryReader&) = delete;

    const QString& RepositoryUrl() const noexcept;
    const QByteArray& LanguageCode() const noexcept;

    void Reserve(qsizetype entries);
    // The next entry of the list; `name` is the member name of a "packages" entry, as UTF-8. An entry that is not
    // an object, fails to read or is not kept costs only itself. False, and nothing read, past the first
    // MaxIndexEntries.
    bool Add(Json::Ref entry, const std::string_view* name);
    // The next entries of the list, prepared with this reader's address and language, in their order. Entries
    // past the first MaxIndexEntries give nothing.
    void Add(const PreparedEntries& entries);
    QList<AppItemPtr> Take();

private:
    struct State;
    std::unique_ptr<State> _state;
};

} // namespace Velmora::Feed
