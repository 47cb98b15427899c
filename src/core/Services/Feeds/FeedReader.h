#pragma once

#include "Models/AppItem.h"
#include "Platform/Json.h"
#include "Services/Feeds/FeedFormat.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <span>
#include <string_view>

// Reading the catalog's records out of a repository's index: the entries of index.json in either shape, each one
// into an AppItem with its addresses resolved (FeedFormat.h has the keys and the address rules).
namespace Velmora::Feed {

// A member's text: a JSON string as it decodes; empty for a missing member or a value of another kind.
QString TextOf(const Json::Object& object, std::string_view key);
QString TextOf(Json::Ref object, std::string_view key);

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

// ---- The application list of an index

// Where an index keeps its applications, in the order the catalog looks for them: "apps" (an array of entries) when
// the index has that key, else "packages" (an object of entries, each member's name standing for its "id").
inline constexpr Json::EntriesMember CatalogLists[] = {{IndexKey::Apps, Json::Kind::Array},
                                                       {IndexKey::Packages, Json::Kind::Object}};
// The update check's order: installed applications are looked up by identifier in "packages", and "apps" is read
// only from an index without "packages".
inline constexpr Json::EntriesMember UpdateCheckLists[] = {{IndexKey::Packages, Json::Kind::Object},
                                                           {IndexKey::Apps, Json::Kind::Array}};

// The list an index's entries are read from.
struct IndexList
{
    std::string_view Key; // IndexKey::Apps or IndexKey::Packages
    Json::Kind Holds;     // Kind::Array: its elements are the entries; Kind::Object: its members' values
    Json::Value List;

    // True for the "packages" shape, whose entries are named by their member.
    bool Keyed() const noexcept { return Holds == Json::Kind::Object; }
    // How many entries the list holds. Throws Json::JsonError as Walk does.
    std::size_t Size() const;
    // Visits the entries in the feed's order, each with its member name ("packages") or none ("apps"), until
    // `visit` returns false. Throws Json::JsonError when the list is not of the kind its key holds.
    void Walk(const std::function<bool(std::optional<std::string_view> name, Json::Ref entry)>& visit) const;
};

// The first of `lists` that the index's root object has; nothing when it has none of them.
std::optional<IndexList> FindIndexList(const Json::Object& root, std::span<const Json::EntriesMember> lists = CatalogLists);

// Only the first MaxIndexEntries entries of an index are read, so that a document of millions of tiny entries
// cannot exhaust the memory or hold a thread for minutes.
inline constexpr qsizetype MaxIndexEntries = 100000;

// The records of an index document ("apps", else "packages") that `keep` accepts, in the feed's order. An entry
// that is not an object, or that fails to read, costs only itself. Throws Json::JsonError when the document is
// not an object, "apps" is not an array or "packages" not an object.
QList<AppItemPtr> ReadIndexEntries(const Json::Value& index, const QString& repositoryUrl,
                                   const QByteArray& languageCode, const std::function<bool(const AppItem&)>& keep);
// The same records read from the index's bytes as a server sent them (see Json::ParseReceived), an entry at a
// time (see Json::ReadEntries): the whole document is never held parsed. Throws Json::JsonError when the bytes are
// not JSON, as well as in the cases above.
QList<AppItemPtr> ReadIndexEntries(QByteArray body, const QString& repositoryUrl, const QByteArray& languageCode,
                                   const std::function<bool(const AppItem&)>& keep);

} // namespace Velmora::Feed
