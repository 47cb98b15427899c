#include "TestServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

TestServer::TestServer(QObject* parent) : QObject(parent)
{
    connect(&_server, &QTcpServer::newConnection, this, &TestServer::OnConnection);
    _server.listen(QHostAddress::LocalHost, 0);
}

QString TestServer::BaseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(_server.serverPort());
}

quint16 TestServer::Port() const
{
    return _server.serverPort();
}

void TestServer::SetRoot(const QString& folder)
{
    _root = folder;
}

void TestServer::Route(const QString& path, const Response& response)
{
    _routes.insert(path, response);
}

void TestServer::RouteJson(const QString& path, const QByteArray& json)
{
    Response response;
    response.Body = json;
    Route(path, response);
}

void TestServer::Clear()
{
    _routes.clear();
    ResetCounts();
}

QStringList TestServer::Requests() const
{
    QMutexLocker lock(&_mutex);
    return _requests;
}

int TestServer::RequestCount(const QString& path) const
{
    QMutexLocker lock(&_mutex);
    int count = 0;
    for (const QString& target : _requests) {
        if (target.section(QLatin1Char('?'), 0, 0) == path)
            ++count;
    }
    return count;
}

void TestServer::ResetCounts()
{
    QMutexLocker lock(&_mutex);
    _requests.clear();
    _notModified = 0;
    _bodyBytes = 0;
}

int TestServer::NotModifiedCount() const
{
    QMutexLocker lock(&_mutex);
    return _notModified;
}

qint64 TestServer::BodyBytesSent() const
{
    QMutexLocker lock(&_mutex);
    return _bodyBytes;
}

void TestServer::OnConnection()
{
    while (QTcpSocket* socket = _server.nextPendingConnection()) {
        auto* buffer = new QByteArray;
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            buffer->clear();
            const QByteArray requestLine = lines.first().trimmed();
            QByteArray ifNoneMatch;
            for (const QByteArray& line : lines) {
                const qsizetype colon = line.indexOf(':');
                if (colon > 0 && line.left(colon).trimmed().toLower() == "if-none-match")
                    ifNoneMatch = line.mid(colon + 1).trimmed();
            }
            const QList<QByteArray> parts = requestLine.split(' ');
            const QByteArray target = parts.size() >= 2 ? parts[1] : QByteArray("/");
            {
                QMutexLocker lock(&_mutex);
                _requests.append(QString::fromUtf8(target));
            }
            Answer(socket, target, ifNoneMatch);
        });
    }
}

namespace {

QByteArray ContentTypeOf(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("json"))
        return "application/json";
    if (suffix == QLatin1String("png"))
        return "image/png";
    if (suffix == QLatin1String("md") || suffix == QLatin1String("txt"))
        return "text/plain; charset=utf-8";
    return "application/octet-stream";
}

QByteArray Reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

void SendBody(QPointer<QTcpSocket> socket, QByteArray body, int chunkSize, int chunkDelayMs)
{
    if (!socket)
        return;
    if (chunkSize <= 0 || body.size() <= chunkSize) {
        socket->write(body);
        socket->disconnectFromHost();
        return;
    }
    socket->write(body.left(chunkSize));
    socket->flush();
    QTimer::singleShot(chunkDelayMs, socket, [socket, rest = body.mid(chunkSize), chunkSize, chunkDelayMs] {
        SendBody(socket, rest, chunkSize, chunkDelayMs);
    });
}

} // namespace

void TestServer::Answer(QTcpSocket* socket, const QByteArray& target, const QByteArray& ifNoneMatch)
{
    const QString path = QUrl::fromPercentEncoding(target.split('?').first());
    Response response;
    if (_routes.contains(path)) {
        response = _routes.value(path);
    } else {
        const QString file = _root.isEmpty() ? QString() : QDir(_root).filePath(path.mid(1));
        const QFileInfo info(file);
        if (!file.isEmpty() && info.isFile() && !path.contains(QLatin1String(".."))) {
            QFile f(file);
            f.open(QIODevice::ReadOnly);
            response.Body = f.readAll();
            response.ContentType = ContentTypeOf(file);
        } else {
            response.Status = 404;
            response.Body = "Not Found";
            response.ContentType = "text/plain";
        }
    }

    if (!response.ETag.isEmpty() && response.Status == 200 && ifNoneMatch == response.ETag) {
        response.Status = 304;
        response.Body.clear();
        response.OmitLength = true;
    }
    {
        QMutexLocker lock(&_mutex);
        if (response.Status == 304)
            ++_notModified;
        if (!response.CloseWithoutAnswer)
            _bodyBytes += response.Body.size();
    }

    QPointer<QTcpSocket> guard(socket);
    auto send = [guard, response] {
        if (!guard)
            return;
        if (response.CloseWithoutAnswer) {
            guard->abort();
            return;
        }
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.Status) + ' ' + Reason(response.Status) + "\r\n";
        head += "Content-Type: " + response.ContentType + "\r\n";
        if (!response.ETag.isEmpty())
            head += "ETag: " + response.ETag + "\r\n";
        if (!response.Location.isEmpty())
            head += "Location: " + response.Location + "\r\n";
        if (!response.OmitLength)
            head += "Content-Length: "
                    + QByteArray::number(response.DeclaredLength >= 0 ? response.DeclaredLength : response.Body.size())
                    + "\r\n";
        head += "Connection: close\r\n\r\n";
        guard->write(head);
        SendBody(guard, response.Body, response.ChunkSize, response.ChunkDelayMs);
    };
    if (response.DelayMs > 0)
        QTimer::singleShot(response.DelayMs, socket, send);
    else
        send();
}
