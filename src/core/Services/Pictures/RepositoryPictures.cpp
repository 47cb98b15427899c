#include "Services/Pictures/RepositoryPictures.h"

#include "Platform/Async.h"
#include "Platform/Error.h"
#include "Platform/LocalFolder.h"

#include <QCoro/QCoroFuture>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QPromise>

#include <optional>

namespace Velmora {

namespace {

// A kept picture: a QDataStream of this name, the validators, then the bytes.
constexpr char Format[] = "velmora-picture 1";

struct Kept
{
    Platform::HttpClient::Validators Validators;
    QByteArray Bytes;
};

QString PathOf(const QString& url)
{
    return Platform::LocalFolder::PathInFolder(
        RepositoryPictures::Folder(),
        QString::fromLatin1(QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha256).toHex()));
}

// The kept copy of the picture at `url`, when there is a whole one of at most `maxBytes`. Its time is renewed:
// the folder is trimmed by it.
std::optional<Kept> Read(const QString& url, qint64 maxBytes)
{
    QFile file(PathOf(url));
    const QFileInfo info(file.fileName());
    if (info.isSymLink() || !info.isFile() || info.size() > maxBytes + 4096 || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QDataStream stream(&file);
    QByteArray format;
    Kept kept;
    stream >> format >> kept.Validators.ETag >> kept.Validators.LastModified >> kept.Bytes;
    if (stream.status() != QDataStream::Ok || format != Format || kept.Bytes.isEmpty())
        return std::nullopt;
    file.close();
    if (QFile used(file.fileName()); used.open(QIODevice::ReadWrite)) // not in a read-only folder
        used.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
    return kept;
}

// Keeps the picture, then lets the ones used longest ago go while the folder is over its bound.
void Keep(const QString& url, const Kept& kept)
{
    QByteArray content;
    QDataStream stream(&content, QIODevice::WriteOnly);
    stream << QByteArray(Format) << kept.Validators.ETag << kept.Validators.LastModified << kept.Bytes;
    QDir().mkpath(RepositoryPictures::Folder());
    Platform::LocalFolder::WriteFileAtomically(PathOf(url), content);
    QFileInfoList files = QDir(RepositoryPictures::Folder()).entryInfoList(QDir::Files, QDir::Time); // newest first
    qint64 total = 0;
    for (const QFileInfo& file : std::as_const(files)) {
        total += file.size();
        if (total > RepositoryPictures::DiskBytes)
            QFile::remove(file.filePath());
    }
}

} // namespace

QString RepositoryPictures::Folder()
{
    return Platform::LocalFolder::Path() + QStringLiteral("/pictures");
}

bool RepositoryPictures::IsKept(const QString& url)
{
    return !url.isEmpty() && QFileInfo(PathOf(url)).isFile();
}

QCoro::Task<QByteArray> RepositoryPictures::FetchAsync(QString url, qint64 maxBytes)
{
    const QFuture<std::optional<Kept>> reading = Platform::Run([url, maxBytes] {
        return Read(url, maxBytes);
    });
    if (std::optional<Kept> kept = co_await reading) {
        if (!_refreshed.contains(url)) {
            _refreshed.insert(url);
            RefreshAsync(url, maxBytes, kept->Validators); // runs on by itself
        }
        co_return std::move(kept->Bytes);
    }
    Platform::HttpClient::Revision fetched = co_await _client.GetDocumentIfChangedAsync(url, {}, maxBytes);
    _refreshed.insert(url);
    const QFuture<bool> keeping = Platform::Run([url, kept = Kept{fetched.Version, fetched.Body}] {
        try {
            Keep(url, kept);
        } catch (const std::exception&) {
            // no room to keep it: it is fetched again next time
        }
        return true;
    });
    co_await keeping;
    co_return std::move(fetched.Body);
}

QCoro::Task<> RepositoryPictures::RefreshAsync(QString url, qint64 maxBytes, Platform::HttpClient::Validators known)
{
    try {
        Platform::HttpClient::Revision fetched = co_await _client.GetDocumentIfChangedAsync(url, known, maxBytes);
        if (fetched.Unchanged || fetched.Body.isEmpty())
            co_return;
        const QFuture<bool> keeping = Platform::Run([url, kept = Kept{fetched.Version, fetched.Body}] {
            Keep(url, kept);
            return true;
        });
        co_await keeping;
    } catch (const std::exception&) {
        // offline, or the server stalls: the kept copy stays
    }
}

} // namespace Velmora
