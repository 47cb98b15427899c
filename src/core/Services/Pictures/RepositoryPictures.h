#pragma once

#include "Platform/HttpClient.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>

namespace Velmora {

// The bytes of a repository's pictures (icons, banners, screenshots) for the interface, fetched by the HTTP client's
// rules (redirect checks, deadlines, User-Agent) under a size limit, and kept on disk in the data folder's
// "pictures" folder (named by a digest of the address, with the validators the server gave), bounded in size: a
// picture seen once is shown at once, also offline or while its server stalls, and asked again behind it (at most
// once a run, only whether it changed) so that a changed picture is shown the next time. Use an instance on the
// thread that made it.
class RepositoryPictures
{
public:
    // What the kept pictures may take on disk; the ones used longest ago go first.
    static constexpr qint64 DiskBytes = 64LL * 1024 * 1024;

    // The picture at `url`: its kept copy when there is one, else fetched (at most `maxBytes`) and kept. Throws
    // Error when there is no copy and it cannot be fetched.
    QCoro::Task<QByteArray> FetchAsync(QString url, qint64 maxBytes);

    static QString Folder();
    // Whether a copy of the picture at `url` is kept on disk (a file test: cheap enough for a few addresses on the
    // interface thread).
    static bool IsKept(const QString& url);

private:
    // Asks whether the kept copy changed and keeps the new one when it did; failures leave the copy as it is.
    QCoro::Task<> RefreshAsync(QString url, qint64 maxBytes, Platform::HttpClient::Validators known);

    Platform::HttpClient _client;
    QSet<QString> _refreshed; // asked again this run
};

} // namespace Velmora
