/*
 * A loopback HTTP server for tests that answers each request from one of four sources: a ranged
 * route (only when a Range header is sent), a sequence of answers, a fixed route, or a file under
 * the root folder, and 404 otherwise. OnConnection gathers a request's head, records its target
 * and lower-cased headers, and hands it to Answer. Answer builds a Response, applies the
 * conditional (304), byte-range (206/416) and cut-short rules, and then sends it at once, after a
 * delay, or once enough held answers wait. The request records and counters are read and written
 * only under _mutex.
 */
#include "TestServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <utility>

TestServer::TestServer(QObject* parent) : QObject(parent)
{
    connect(&_server, &QTcpServer::newConnection, this, &TestServer::OnConnection);
    // Port 0 lets the system choose a free port; BaseUrl and Port read back the chosen one.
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

void TestServer::RouteSequence(const QString& path, const QList<Response>& responses)
{
    _sequences.insert(path, responses);
}

void TestServer::RouteRanged(const QString& path, const Response& response)
{
    _ranged.insert(path, response);
}

QByteArray TestServer::RequestHeader(int index, const QByteArray& name) const
{
    QMutexLocker lock(&_mutex);
    // Headers are stored with lower-cased names, so the asked name is lowered too; index counts
    // requests in arrival order, and an out-of-range index gives an empty value.
    return index >= 0 && index < _requestHeaders.size() ? _requestHeaders.at(index).value(name.toLower()) : QByteArray();
}

void TestServer::Clear()
{
    _routes.clear();
    _sequences.clear();
    _ranged.clear();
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
        // The query is ignored, so "/a?x=1" counts as a request for "/a".
        if (target.section(QLatin1Char('?'), 0, 0) == path)
            ++count;
    }
    return count;
}

void TestServer::ResetCounts()
{
    QMutexLocker lock(&_mutex);
    // Only the records and counters are reset here; Clear also drops every route.
    _requests.clear();
    _requestHeaders.clear();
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
        // One buffer per connection, freed when the socket is destroyed, which happens after the
        // socket disconnects.
        auto* buffer = new QByteArray;
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            // Nothing is answered until the blank line ending the head arrives; a request body is
            // never read, and whatever follows the head is dropped with the buffer.
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            // Splitting at '\n' leaves a trailing '\r' on each line, which the trims remove.
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            buffer->clear();
            const QByteArray requestLine = lines.first().trimmed();
            QHash<QByteArray, QByteArray> headers;
            for (const QByteArray& line : lines) {
                const qsizetype colon = line.indexOf(':');
                if (colon > 0)
                    headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
            }
            const QList<QByteArray> parts = requestLine.split(' ');
            // The target is the request line's second word, or "/" when there is none.
            const QByteArray target = parts.size() >= 2 ? parts[1] : QByteArray("/");
            {
                QMutexLocker lock(&_mutex);
                _requests.append(QString::fromUtf8(target));
                _requestHeaders.append(headers);
            }
            Answer(socket, target, headers);
        });
    }
}

namespace {

// The type is chosen by the file suffix, ignoring case, and falls back to a generic binary type.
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
    case 206: return "Partial Content";
    case 404: return "Not Found";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    // Any status not listed gets the generic reason "Status".
    default: return "Status";
    }
}

// Sends the body and closes; `closeDelayMs` holds the close back a little, so that a body cut short reaches the
// client as data first and as a closed connection after.
void SendBody(QPointer<QTcpSocket> socket, QByteArray body, int chunkSize, int chunkDelayMs, int closeDelayMs = 0)
{
    if (!socket)
        return;
    // The whole body goes in one write when chunking is off or the body fits in one chunk.
    if (chunkSize <= 0 || body.size() <= chunkSize) {
        socket->write(body);
        if (closeDelayMs > 0)
            QTimer::singleShot(closeDelayMs, socket, [socket] {
                if (socket)
                    socket->disconnectFromHost();
            });
        else
            socket->disconnectFromHost();
        return;
    }
    // A 10-byte body in chunks of 4 goes out as 4, 4 and 2 bytes, each later chunk after
    // chunkDelayMs; the close follows the last chunk.
    socket->write(body.left(chunkSize));
    socket->flush();
    QTimer::singleShot(chunkDelayMs, socket, [socket, rest = body.mid(chunkSize), chunkSize, chunkDelayMs, closeDelayMs] {
        SendBody(socket, rest, chunkSize, chunkDelayMs, closeDelayMs);
    });
}

} // namespace

void TestServer::Answer(QTcpSocket* socket, const QByteArray& target, const QHash<QByteArray, QByteArray>& headers)
{
    const QByteArray ifNoneMatch = headers.value("if-none-match");
    const QByteArray ifModifiedSince = headers.value("if-modified-since");
    // The query is cut off and the rest percent-decoded before lookup: "/a%20b?x=1" looks up "/a
    // b".
    const QString path = QUrl::fromPercentEncoding(target.split('?').first());
    Response response;
    if (_ranged.contains(path) && headers.contains("range")) {
        response = _ranged.value(path);
    } else if (_sequences.contains(path) && !_sequences[path].isEmpty()) {
        QList<Response>& answers = _sequences[path];
        // Each request takes the first answer until only one is left, which then repeats: with [A,
        // B] the answers are A, B, B, and so on.
        response = answers.size() > 1 ? answers.takeFirst() : answers.first();
    } else if (_routes.contains(path)) {
        response = _routes.value(path);
    } else {
        // mid(1) drops the leading slash so the path joins the root; a path holding ".." gets 404
        // instead of a file.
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

    // Unchanged: the ETag named, or (when none is offered) the date given back as it was sent.
    const bool unchanged = !response.ETag.isEmpty() ? ifNoneMatch == response.ETag
                                                    : !response.LastModified.isEmpty() && ifModifiedSince == response.LastModified;
    // Only a 200 becomes a 304, with no body and no Content-Length.
    if (response.Status == 200 && unchanged) {
        response.Status = 304;
        response.Body.clear();
        response.OmitLength = true;
    }
    // A range of the body, when asked for and offered (and the If-Range validator, if any, still matches).
    QByteArray contentRange;
    const QByteArray range = headers.value("range");
    const QByteArray ifRange = headers.value("if-range");
    if (response.AcceptRanges && response.Status == 200 && range.startsWith("bytes=") && range.endsWith('-')
        && (ifRange.isEmpty() || ifRange == response.ETag || ifRange == response.LastModified)) {
        // This takes the digits between "bytes=" and the final "-".
        const qint64 first = range.mid(6, range.size() - 7).toLongLong();
        const qint64 length = response.Body.size();
        if (first >= length) {
            response.Status = 416;
            contentRange = "bytes */" + QByteArray::number(length);
            response.Body.clear();
        } else {
            response.Status = 206;
            contentRange = "bytes " + QByteArray::number(first) + '-' + QByteArray::number(length - 1) + '/'
                           + QByteArray::number(length);
            response.Body = response.Body.mid(first);
        }
    }
    // A Content-Range set on the response replaces the computed one, letting a test declare a
    // range that does not match the body.
    if (response.Status == 206 && !response.ContentRange.isEmpty())
        contentRange = response.ContentRange;
    // With a 100-byte body and DropAfter 40, Content-Length still says 100, but only 40 bytes are
    // sent and the connection closes 100 ms later.
    const bool dropped = response.DropAfter >= 0 && response.DropAfter < response.Body.size();
    if (dropped) {
        // The whole length is declared, then the connection closes partway.
        if (response.DeclaredLength < 0)
            response.DeclaredLength = response.Body.size();
        response.Body.truncate(response.DropAfter);
    }
    {
        QMutexLocker lock(&_mutex);
        if (response.Status == 304)
            ++_notModified;
        // Bytes are counted when the answer is decided, not when they leave; an aborted answer
        // counts none, and an endless one counts each write as it is made.
        if (!response.CloseWithoutAnswer && !response.Endless)
            _bodyBytes += response.Body.size();
    }

    QPointer<QTcpSocket> guard(socket);
    // The lambda holds its own copy of the response, and the guard turns a delayed or held send
    // into nothing once the socket is gone.
    auto send = [this, guard, response, contentRange, dropped] {
        if (!guard)
            return;
        if (response.CloseWithoutAnswer) {
            // abort resets the connection without writing any status line.
            guard->abort();
            return;
        }
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.Status) + ' ' + Reason(response.Status) + "\r\n";
        head += "Content-Type: " + response.ContentType + "\r\n";
        if (!response.ContentEncoding.isEmpty())
            head += "Content-Encoding: " + response.ContentEncoding + "\r\n";
        if (!response.ETag.isEmpty())
            head += "ETag: " + response.ETag + "\r\n";
        if (!response.LastModified.isEmpty())
            head += "Last-Modified: " + response.LastModified + "\r\n";
        if (response.AcceptRanges)
            head += "Accept-Ranges: bytes\r\n";
        if (!contentRange.isEmpty())
            head += "Content-Range: " + contentRange + "\r\n";
        if (!response.Location.isEmpty())
            head += "Location: " + response.Location + "\r\n";
        // An endless body has no length, so the client reads until the connection closes.
        if (!response.OmitLength && !response.Endless)
            head += "Content-Length: "
                    + QByteArray::number(response.DeclaredLength >= 0 ? response.DeclaredLength : response.Body.size())
                    + "\r\n";
        head += "Connection: close\r\n\r\n";
        guard->write(head);
        if (response.Endless && !response.Body.isEmpty()) {
            // A little more each time the connection takes what was written, never much held here.
            auto more = [this, guard, body = response.Body] {
                // Writing stops once 256 KiB wait unsent, and each bytesWritten tops the queue up
                // again, so memory stays bounded however long the client reads.
                while (guard && guard->state() == QAbstractSocket::ConnectedState && guard->bytesToWrite() < (256 << 10)) {
                    guard->write(body);
                    QMutexLocker lock(&_mutex);
                    _bodyBytes += body.size();
                }
            };
            connect(guard.data(), &QTcpSocket::bytesWritten, guard.data(), more);
            more();
            return;
        }
        // The close is held back 100 ms only for a dropped body, so the client sees the short data
        // before the close.
        SendBody(guard, response.Body, response.ChunkSize, response.ChunkDelayMs, dropped ? 100 : 0);
    };
    // Answers with HoldUntilWaiting N are held until N of them wait, then all are sent in arrival
    // order; exchange empties the list before any is released.
    if (response.HoldUntilWaiting > 0) {
        _held.append(send);
        if (_held.size() >= response.HoldUntilWaiting) {
            for (const auto& release : std::exchange(_held, {}))
                release();
        }
    } else if (response.DelayMs > 0) {
        // The timer is tied to the socket, so it is cancelled if the socket is destroyed first.
        QTimer::singleShot(response.DelayMs, socket, send);
    } else {
        send();
    }
}
