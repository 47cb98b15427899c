#pragma once

#include <QAbstractHttpServer>
#include <QString>

namespace Velmora::Cli {

// Serves the files of one folder over HTTP on 127.0.0.1, the way a repository author previews a repository: GET and
// HEAD, the content type by file extension, a plain 404 for anything that is not a file inside the folder (a path
// that climbs out of it, through ".." or a link, included). Each request is logged on standard error.
class RepositoryServer : public QAbstractHttpServer
{
public:
    explicit RepositoryServer(const QString& folder, QObject* parent = nullptr);

    // Listens on 127.0.0.1; port 0 picks a free port. Returns the port, or 0 when it cannot listen.
    quint16 Listen(quint16 port);

    // The file a request path names, or an empty text when it names nothing servable.
    QString Resolve(const QString& encodedPath) const;
    static QByteArray ContentTypeOf(const QString& fileName);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    QString _root; // canonical
};

} // namespace Velmora::Cli
