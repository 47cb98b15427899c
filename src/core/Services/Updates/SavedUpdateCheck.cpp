#include "Services/Updates/SavedUpdateCheck.h"

#include "Platform/LocalFolder.h"
#include "Services/Catalog/SavedCatalog.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Velmora {

namespace {

// The layout: the format name, then (as one byte array) the key, the validators and the updates, then the
// checksum of that byte array. A new field needs a new format name.
constexpr char Format[] = "velmora-saved-update-check 1";
constexpr QStringView Extension = u".updates";
// Far more than any repository's updates take; a larger file is not read.
constexpr qint64 MaxBytes = 16LL * 1024 * 1024;

void Prepare(QDataStream& stream)
{
    stream.setVersion(QDataStream::Qt_6_4);
    stream.setByteOrder(QDataStream::LittleEndian);
}

QByteArray Content(const SavedUpdateCheck::Key& key, const SavedUpdateCheck::Outcome& outcome)
{
    QByteArray content;
    QDataStream stream(&content, QIODevice::WriteOnly);
    Prepare(stream);
    stream << key.RepositoryUrl << key.PinnedKey << key.Language << key.Apps << outcome.Validators.ETag
           << outcome.Validators.LastModified << quint32(outcome.Updates.size());
    for (const UpdateableApp& update : outcome.Updates)
        stream << update.Id << update.Name << update.Icon << update.InstalledVersion << update.RepositoryUrl
               << update.AppUrl << update.NewVersion;
    return content;
}

// The content of the repository's file when it is whole and of this format.
std::optional<QByteArray> ReadContent(const QString& repositoryUrl)
{
    using Platform::LocalFolder;
    const LocalFolder::GuardedRead read = LocalFolder::ReadGuarded(SavedCatalog::FileOf(repositoryUrl, Extension), MaxBytes);
    if (!read.Ok())
        return std::nullopt;
    QDataStream stream(read.Bytes);
    Prepare(stream);
    QByteArray format;
    QByteArray content;
    QByteArray checksum;
    stream >> format >> content >> checksum;
    if (stream.status() != QDataStream::Ok || format != Format || checksum != SavedCatalog::ChecksumOf(content))
        return std::nullopt;
    return content;
}

} // namespace

QByteArray SavedUpdateCheck::AppsDigest(const QList<TrackedApp>& apps)
{
    QByteArray read;
    QDataStream stream(&read, QIODevice::WriteOnly);
    Prepare(stream);
    // Null and empty texts stay apart: an unset identifier names no package.
    for (const TrackedApp& app : apps)
        stream << app.Id << app.Name << app.InstalledVersion << app.RepositoryUrl;
    return QCryptographicHash::hash(read, QCryptographicHash::Sha256);
}

std::optional<SavedUpdateCheck::Outcome> SavedUpdateCheck::Load(const Key& key)
{
    const std::optional<QByteArray> content = ReadContent(key.RepositoryUrl);
    if (!content)
        return std::nullopt;
    QDataStream stream(*content);
    Prepare(stream);
    Key saved;
    Outcome outcome;
    quint32 count = 0;
    stream >> saved.RepositoryUrl >> saved.PinnedKey >> saved.Language >> saved.Apps >> outcome.Validators.ETag
        >> outcome.Validators.LastModified >> count;
    if (stream.status() != QDataStream::Ok || saved != key)
        return std::nullopt;
    for (quint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
        UpdateableApp& update = outcome.Updates.emplace_back();
        stream >> update.Id >> update.Name >> update.Icon >> update.InstalledVersion >> update.RepositoryUrl
            >> update.AppUrl >> update.NewVersion;
    }
    if (stream.status() != QDataStream::Ok || !stream.atEnd())
        return std::nullopt;
    return outcome;
}

void SavedUpdateCheck::Save(const Key& key, const Outcome& outcome)
{
    const QByteArray content = Content(key, outcome);
    if (ReadContent(key.RepositoryUrl) == content)
        return; // found again as it was: nothing is written
    QByteArray file;
    QDataStream stream(&file, QIODevice::WriteOnly);
    Prepare(stream);
    stream << QByteArray(Format) << content << SavedCatalog::ChecksumOf(content);
    const QString path = SavedCatalog::FileOf(key.RepositoryUrl, Extension);
    QDir().mkpath(QFileInfo(path).path());
    // Not synced before it replaces the previous one: its checksum finds it damaged should a crash cut it short.
    Platform::LocalFolder::AtomicFile saved(path, Platform::LocalFolder::AtomicFile::Sync::No);
    saved.Write(file);
    saved.Commit();
}

} // namespace Velmora
