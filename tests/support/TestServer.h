#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpServer>

#include <functional>

// A small HTTP/1.1 server on 127.0.0.1 for the network tests: it serves files of a folder and scripted routes,
// and can answer slowly, without a declared length, with a redirect, or by closing the connection. It counts the
// requests it receives.
class TestServer : public QObject
{
    Q_OBJECT
public:
    struct Response
    {
        int Status = 200;
        QByteArray Body;
        QByteArray ContentType = "application/json";
        QByteArray ContentEncoding;  // when set, the Content-Encoding sent (the body is sent as given)
        QByteArray Location;         // a redirect target
        bool OmitLength = false;     // no Content-Length: the body ends when the connection closes
        qint64 DeclaredLength = -1;  // when set, the Content-Length declared whatever the body is
        bool CloseWithoutAnswer = false;
        int DelayMs = 0;             // before the answer starts
        int ChunkSize = 0;           // when set, the body is sent in parts of this size ...
        int ChunkDelayMs = 0;        // ... with this pause between them
        QByteArray ETag;             // when set, sent, and a request whose If-None-Match names it is answered 304
        QByteArray LastModified;     // when set, sent, and (without an ETag) a request whose If-Modified-Since gives
                                     // it back is answered 304
        bool AcceptRanges = false;   // "Range: bytes=N-" answered 206 with the rest (when If-Range, if any, matches
                                     // the ETag or the date), or 416 past the end
        QByteArray ContentRange;     // when set, the Content-Range a 206 declares, whatever it sends
        qint64 DropAfter = -1;       // when set, the connection closes after this many bytes of the body sent
        bool Endless = false;        // the body sent again and again, without a declared length, until the client
                                     // hangs up; BodyBytesSent counts what was handed to the connection
        int HoldUntilWaiting = 0;    // when set, no answer of this kind starts before this many requests for it
                                     // wait at once: a client that asks fewer at a time never gets one
    };

    explicit TestServer(QObject* parent = nullptr);

    // A plain answer with this status and body; or, with `close`, the connection closed without any answer.
    static Response Answer(int status, const QByteArray& body, bool close = false)
    {
        Response response;
        response.Status = status;
        response.Body = body;
        response.CloseWithoutAnswer = close;
        return response;
    }

    QString BaseUrl() const; // "http://127.0.0.1:PORT", no trailing slash
    quint16 Port() const;

    // Files below `folder` are served for paths that have no route.
    void SetRoot(const QString& folder);
    // A scripted answer for one path (without the query).
    void Route(const QString& path, const Response& response);
    void RouteJson(const QString& path, const QByteArray& json);
    // Answers for one path in turn, one per request; the last one answers every request after.
    void RouteSequence(const QString& path, const QList<Response>& responses);
    // The answer for a request of the path that carries a Range header, whatever the order of requests.
    void RouteRanged(const QString& path, const Response& response);
    void Clear();

    // Every request target received so far, with its query, in order.
    QStringList Requests() const;
    // How many requests were made for a path (without the query).
    int RequestCount(const QString& path) const;
    void ResetCounts();
    // A header of the index-th request received (empty when absent).
    QByteArray RequestHeader(int index, const QByteArray& name) const;
    // How many requests were answered 304, and how many bytes of bodies were sent, since the last reset.
    int NotModifiedCount() const;
    qint64 BodyBytesSent() const;

private:
    void OnConnection();
    void Answer(QTcpSocket* socket, const QByteArray& target, const QHash<QByteArray, QByteArray>& headers);

    QTcpServer _server;
    QString _root;
    QHash<QString, Response> _routes;
    QHash<QString, QList<Response>> _sequences;
    QHash<QString, Response> _ranged;
    QList<QHash<QByteArray, QByteArray>> _requestHeaders;
    QList<std::function<void()>> _held;
    mutable QMutex _mutex;
    QStringList _requests;
    int _notModified = 0;
    qint64 _bodyBytes = 0;
};
