/*
 * Builds the paths of a repository's saved files: each is named by the hex SHA-256 digest of its
 * address, plus an extension, inside "saved-indexes" under the local folder.
 */
#include "Services/Feeds/SavedFiles.h"

#include "Platform/LocalFolder.h"

#include <QCryptographicHash>

namespace Velmora::Feed {

QString SavedFolder()
{
    return Platform::LocalFolder::Path() + QStringLiteral("/saved-indexes");
}

QString SavedNameOf(const QString& baseUrl)
{
    // Hex keeps the 64-character name free of characters a path could not hold, whatever the
    // address contains.
    return QString::fromLatin1(QCryptographicHash::hash(baseUrl.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString SavedFileOf(const QString& baseUrl, QStringView extension)
{
    return Platform::LocalFolder::PathInFolder(SavedFolder(), SavedNameOf(baseUrl).append(extension));
}

} // namespace Velmora::Feed
