#pragma once

#include "Models/AppItem.h"
#include "Platform/HttpClient.h"
#include "Services/Feeds/SavedFiles.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace Velmora {

// The records of a repository's last good online read, kept on disk so that the catalog can be shown again without
// reading and parsing the index: when the server says the index has not changed since (a 304 to the validators the
// copy was saved under), and when the repository cannot be reached at all. One file per repository in the data
// folder's "saved-indexes" folder, named by a digest of the repository's address, written atomically.
//
// The records are those the reader made of the index (every package type: the type filter is applied to what is
// loaded), in the language they were read in. A copy is used only for the repository and pinned key it was saved
// under; one that is damaged, cut short, of another format or of another repository is ignored, never trusted.
class SavedCatalog
{
public:
    // What a copy was saved under.
    struct Key
    {
        QString BaseUrl;
        QString PinnedKey;    // empty when the repository is not pinned
        QByteArray Language;  // the language code the records were read in
        Platform::HttpClient::Validators Validators; // of the index the records were read from
        QByteArray Checksum;  // of the index's bytes (ChecksumOf): an index read again unchanged is not saved again
        bool operator==(const Key&) const = default;
    };
    // The size and CRC-32 of an index's bytes.
    static QByteArray ChecksumOf(QByteArrayView bytes);

    struct Loaded
    {
        QList<AppItemPtr> Apps;
        QDateTime SavedAt; // when the repository was last read online
        Key SavedUnder;    // what the copy was saved under
    };

    // The key of the repository's copy, read from the start of its file; nothing when there is no copy for this
    // repository under this pinned key. Cheap: the records are not read.
    static std::optional<Key> Peek(const QString& baseUrl, const QString& pinnedKey);
    // The repository's copy; nothing when there is none for this repository under this pinned key, or when it
    // does not read back whole.
    static std::optional<Loaded> Load(const QString& baseUrl, const QString& pinnedKey);
    // Replaces the repository's copy. Throws Error (a full disk, say); the previous copy then stays as it was.
    static void Save(const Key& key, const QList<AppItemPtr>& apps);
    // Records that the repository's copy was confirmed online now (the server said it has not changed).
    static void Renew(const QString& baseUrl);
    // Whether the repository's copy reads back whole (its checksum holds), without reading its records.
    static bool IsWhole(const QString& baseUrl);

    // The file of the repository's saved data with this extension (".catalog" for its copy), in the folder that
    // "Clear cache" empties.
    static QString FileOf(const QString& baseUrl, QStringView extension);
    // The extension of the copy of a signed repository's newest accepted signing time (see SignedDocuments). It is
    // no cache: neither Remove nor RemoveAll takes it, so that an older index is refused still after the
    // repository was removed and added again, or the cache cleared.
    static constexpr QStringView SignedMarkExtension = Feed::SignedMarkExtension;

    // Removes every file saved for the repository; RemoveAll, every file of every repository (but the marks above).
    static void Remove(const QString& baseUrl);
    static void RemoveAll();
};

} // namespace Velmora
