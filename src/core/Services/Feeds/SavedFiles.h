#pragma once

#include <QString>
#include <QStringView>

namespace Velmora::Feed {

// The folder of what is kept for each repository between starts ("saved-indexes" in the data folder): the saved
// catalogs and update checks, which "Clear cache" empties, and the copies of the signing marks, which it keeps.
QString SavedFolder();

// The file of a repository's saved data with this extension: a digest of the repository's address, then the
// extension of what it holds (".catalog", ".updates", SignedMarkExtension).
QString SavedFileOf(const QString& baseUrl, QStringView extension);

// The digest of a repository's address every file saved for it is named by.
QString SavedNameOf(const QString& baseUrl);

// The extension of the copy of a signed repository's newest accepted signing time (see SignedDocuments). It is no
// cache: clearing a repository's saved data leaves it, so that an older index is refused still after the
// repository was removed and added again, or the cache cleared.
inline constexpr QStringView SignedMarkExtension = u".signed";

} // namespace Velmora::Feed
