#pragma once

#include <QAbstractHttpServer>
#include <QDateTime>
#include <QString>

namespace Velmora::Cli {

// Serves the files of one folder over HTTP on 127.0.0.1, the way a repository author previews a repository: GET and
// HEAD, the content type by file extension, a plain 404 for anything that is not a file inside the folder (a path
// that climbs out of it, through ".." or a link, included). Files carry an ETag and a Last-Modified date, and a
// conditional GET of an unchanged file is answered 304. Each request is logged on standard error.
class RepositoryServer : public QAbstractHttpServer
{
public:
    explicit RepositoryServer(const QString& folder, QObject* parent = nullptr);

    // Listens on 127.0.0.1; port 0 picks a free port. Returns the port, or 0 when it cannot listen.
    quint16 Listen(quint16 port);

    // The file a request path names, or an empty text when it names nothing servable.
    QString Resolve(const QString& encodedPath) const;
    static QByteArray ContentTypeOf(const QString& fileName);
    static QByteArray EntityTag(qint64 size, const QDateTime& modified);
    static QByteArray HttpDate(const QDateTime& time);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    // True when the request's If-None-Match (or, without it, If-Modified-Since) says the client's copy is current.
    static bool Unchanged(const QHttpServerRequest& request, const QByteArray& etag, const QDateTime& modified);
    QString _root; // canonical
};

} // namespace Velmora::Cli
