#pragma once

#include <QString>
#include <QStringView>

#include <string_view>

// The formats a repository serves, and the only place that names them: its files (index.json at the root, one
// entry.json per application folder), the keys read from them, and the rules that turn the addresses they give into
// URLs. Everything that reads a repository (the catalog, the details merge, the update check, the package pipeline,
// the repository properties) goes through these names and rules.
namespace Velmora::Feed {

// ---- Files

inline constexpr std::string_view IndexFileName = "index.json";
inline constexpr std::string_view EntryFileName = "entry.json";
// A repository's root may be registered under the address of this file; it is not read.
inline constexpr std::string_view PropertiesFileName = "properties.json";

// ---- The keys of index.json

namespace IndexKey {
inline constexpr std::string_view RepoName = "repo_name";
inline constexpr std::string_view Creator = "creator";
inline constexpr std::string_view LastUpdated = "last_updated";
// The repository's signing key (optional): the base64 line of a `minisign.pub`. A repository that names one signs
// its index.json and every entry.json, each in a file of the document's address with ".minisig" added.
inline constexpr std::string_view PublicKey = "public_key";
// The applications: an array of entries ("apps"), else an object of entries by identifier ("packages").
inline constexpr std::string_view Apps = "apps";
inline constexpr std::string_view Packages = "packages";
} // namespace IndexKey

// ---- The keys of an application's entry: an element of the index's "apps" or "packages", or its entry.json

namespace EntryKey {
inline constexpr std::string_view Id = "id";
inline constexpr std::string_view Title = "title";
inline constexpr std::string_view Name = "name";
inline constexpr std::string_view Summary = "summary";         // a text, or texts by language code
inline constexpr std::string_view Description = "description"; // a text, or texts by language code
inline constexpr std::string_view Author = "author";
inline constexpr std::string_view Creator = "creator";
inline constexpr std::string_view Size = "size";
inline constexpr std::string_view Version = "version";
inline constexpr std::string_view LatestVersion = "latest_version"; // the "packages" shape's newest version
inline constexpr std::string_view Category = "category";
inline constexpr std::string_view Os = "os";
inline constexpr std::string_view AppType = "app_type";
inline constexpr std::string_view MinVer = "min_ver";
inline constexpr std::string_view AppUrl = "app_url";   // the application's folder, or its entry.json
inline constexpr std::string_view BaseUrl = "base_url"; // read where "app_url" is missing or empty
inline constexpr std::string_view Icon = "icon";
inline constexpr std::string_view Banner = "banner";
inline constexpr std::string_view DownloadUrl = "download_url";
// The SHA-256 of the package at "download_url" (optional): 64 hexadecimal digits in any letter case. A value of
// another JSON type or shape reads as missing.
inline constexpr std::string_view Sha256 = "sha256";
// The SHA-256 of the application's entry.json (optional, read from the index only), in the form of "sha256". In a
// signed repository it binds the entry.json to the signed index: the entry is used whole only when its bytes have
// this digest.
inline constexpr std::string_view EntrySha256 = "entry_sha256";
inline constexpr std::string_view CerUrl = "cer_url";
inline constexpr std::string_view Screenshots = "screenshots";   // an array of addresses
inline constexpr std::string_view Capabilities = "capabilities"; // an array of texts
inline constexpr std::string_view Versions = "versions";         // an array of version objects
} // namespace EntryKey

// ---- The keys of an element of an entry's "versions"

namespace VersionKey {
inline constexpr std::string_view Version = "version";
inline constexpr std::string_view DownloadUrl = "download_url"; // used as it stands
inline constexpr std::string_view AppFile = "app_file";         // relative to the application's folder
inline constexpr std::string_view Sha256 = "sha256";            // of the package the version names, as EntryKey's
} // namespace VersionKey

// What the update check assumes of a "packages" entry that leaves a member out.
inline constexpr const char* MissingLatestVersion = "0.0.0.0";
inline constexpr const char* MissingIcon = "icon.png";

// ---- Pictures

// The largest picture (an icon, a banner, a screenshot) Velmora reads: the interface refuses a larger body, and the
// repository checker reports one.
inline constexpr qint64 MaxPictureBytes = 16LL * 1024 * 1024;

// ---- Checksums

// The checksum a "sha256" member gives: its 64 hexadecimal digits in lower case, or empty when the text is anything
// else (a missing member, another length, a character that is no hexadecimal digit).
QString Sha256Of(const QString& text);

// ---- Addresses

// `text` without the slashes at its end.
QStringView WithoutTrailingSlashes(QStringView text);
QString WithoutTrailingSlashes(const QString& text);

// The address of a repository's index: the root, "/" unless it ends with one, "index.json"; empty for an empty root.
QString IndexUrl(const QString& repositoryUrl);

// A registered repository's root from an entered address: trimmed, then "index.json" and "properties.json" each
// removed once from its end (any letter case; the index first), then every trailing slash. An address of blanks
// comes back as it was.
QString RepositoryRoot(const QString& url);

// True when `url` is `root` itself or the address of its properties.json.
bool IsRepositoryRootAddress(const QString& url, const QString& root);

// `address` with a query that no cache has answered before, for a document that must be read afresh (a
// repository's properties, an entry before an update).
QString UncachedAddress(const QString& address);

// True when a feed's address stands on its own: it starts with "http://" or "https://" (the scheme in any letter
// case, as every URL's) or "//" (the base's scheme).
bool IsAbsoluteAddress(QStringView address);

// The joining of a feed's address with a base (a repository root or an application's folder), for the catalog, the
// details merge, the update check and the checker alike: an absolute `relativeUrl` (IsAbsoluteAddress) is used as it
// stands; otherwise it follows the base after one "/" (a leading "/" of its own is dropped). An empty side gives
// the other.
QString CombineUrls(const QString& baseUrl, const QString& relativeUrl);

// The address of an application's entry.json from the raw "app_url" (or "base_url") of its catalog entry, joined
// with the repository root by CombineUrls: the raw address itself when it already names entry.json (any letter
// case), else the folder without its trailing slashes, "/entry.json". Empty for an empty raw address.
QString EntryUrl(const QString& repositoryUrl, const QString& rawAddress);

// The application's folder from the raw "app_url": the raw address, or, when it names entry.json, what precedes
// that name without its trailing slashes.
QString AppFolder(const QString& rawAddress);

// The address of an entry.json in an application's folder, without any joining with a base: the folder without its
// trailing slashes, "/entry.json" (the update of an installed application, which keeps only its folder).
QString EntryUrlInFolder(const QString& appFolder);

// The address of a package file in an application's folder, for an update: the folder without its trailing slashes,
// "/", the "app_file" of the entry's version as it stands.
QString PackageUrlInFolder(const QString& appFolder, const QString& appFile);

// The update check's icon address: the "packages" entry's "app_url" and "icon" put together as they stand, with no
// separator added: the entry's own "app_url" decides whether one is there.
QString UpdateIconUrl(const QString& appUrl, const QString& icon);

} // namespace Velmora::Feed
