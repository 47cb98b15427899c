#pragma once

#include "Error.h"

#include <QByteArray>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace Velmora::Platform {

// A failed transfer: a non-success status (the message names it), a network error, or a timeout.
class HttpError : public Error
{
public:
    HttpError(QString message, int status = 0) : Error(std::move(message)), _status(status) {}
    int Status() const noexcept { return _status; } // 0 when no HTTP status was received
private:
    int _status;
};

// A response whose status was a success; its body is read as a stream, chunk by chunk.
class HttpResponse
{
public:
    ~HttpResponse();
    HttpResponse(const HttpResponse&) = delete;
    HttpResponse& operator=(const HttpResponse&) = delete;

    int StatusCode() const noexcept { return _status; }
    std::optional<qint64> ContentLength() const noexcept { return _contentLength; }

    // The next part of the body, at most maxSize bytes; an empty result means the body has ended.
    // Throws HttpError when the transfer fails midway.
    QCoro::Task<QByteArray> ReadChunkAsync(qint64 maxSize);

private:
    friend class HttpClient;
    HttpResponse(std::shared_ptr<QNetworkAccessManager> manager, QNetworkReply* reply);
    std::shared_ptr<QNetworkAccessManager> _manager;
    QPointer<QNetworkReply> _reply;
    int _status = 0;
    std::optional<qint64> _contentLength;
};

// HTTP GET over Qt's network stack, for http and https addresses only (any other address fails). Redirects are
// followed, but never from https to http, and never from a public address to a loopback, private or link-local one
// (a repository must not steer the client at the machine's or the network's own services). A transfer that
// receives nothing for the timeout (default 30 seconds) fails; a document that has not arrived whole by the
// document deadline (default 60 seconds) fails; a body read through GetAsync that averages less than the minimum
// rate over a window fails. Use an instance on the thread that created it.
class HttpClient
{
public:
    HttpClient();
    ~HttpClient();

    static constexpr std::chrono::milliseconds DefaultTimeout{30000};
    // The inactivity timeout of new clients; tests shorten it.
    static void SetDefaultTimeout(std::chrono::milliseconds timeout);
    static std::chrono::milliseconds DefaultTimeoutValue();
    // The largest document GetUtf8Async/GetStringAsync read (default 256 MiB); a larger one fails. Tests lower it.
    static constexpr qint64 DefaultMaxTextBytes = 256LL * 1024 * 1024;
    static void SetMaxTextBytes(qint64 bytes);
    // The whole time a document (GetUtf8Async, GetStringAsync) may take, from the request to its last byte.
    static constexpr std::chrono::milliseconds DefaultDocumentDeadline{60000};
    static void SetDocumentDeadline(std::chrono::milliseconds deadline);
    // A download (GetAsync) fails when fewer than `bytesPerSecond` on average arrived over a whole `window`.
    static constexpr qint64 DefaultMinimumRate = 512;
    static constexpr std::chrono::milliseconds DefaultRateWindow{60000};
    static void SetMinimumDownloadRate(qint64 bytesPerSecond, std::chrono::milliseconds window);
    // How much of a body is held in memory ahead of the reader (documents and downloads alike).
    static constexpr qint64 ReadBufferSize = 1024 * 1024;
    // True for an address of this machine, of a private network or of a link (and names that stand for this
    // machine, such as "localhost").
    static bool IsLocalHost(const QString& host);
    // The User-Agent header, "Velmora/<version>".
    static QByteArray UserAgent();

    // Documents are kept in Qt's disk cache in the data folder's "cache" folder, bounded in size, and revalidated
    // with the server on every read: an unchanged document is answered 304 and read from the disk. Downloads
    // (GetAsync) and addresses with a query are not kept.
    static constexpr qint64 DiskCacheBytes = 128LL * 1024 * 1024;
    static QString DiskCacheDirectory();
    // Empties the disk cache.
    static void ClearDiskCache();

    // The whole body as valid UTF-8 text: a byte-order mark dropped, invalid sequences as U+FFFD.
    QCoro::Task<QByteArray> GetUtf8Async(QString url);
    // Takes a document's body piece by piece as it arrives, on this client's thread: the pieces of the one
    // successful response, in order, each read straight into the memory Room gives for it, with the length the
    // server declared (-1 when it declared none); Written follows once it is there. A Room of nothing drops the
    // piece.
    struct DocumentSink
    {
        std::function<char*(qint64 size, qint64 declaredLength)> Room;
        std::function<void(qint64 size)> Written;
    };
    // The document as GetUtf8Async reads it (the same limits, redirects and failures), handed to `sink` as it was
    // sent and as it arrives instead of gathered and checked, for a reader that works on it meanwhile. When it
    // fails, some pieces may have been handed over already.
    QCoro::Task<void> StreamDocumentAsync(QString url, DocumentSink sink);
    QCoro::Task<QString> GetStringAsync(QString url);
    // A document's body as it was sent, at most maxBytes long (an image, say): one whose declared length is larger
    // is refused before its body is read, one that sends more is cut off. Otherwise read as GetUtf8Async reads.
    QCoro::Task<QByteArray> GetBytesAsync(QString url, qint64 maxBytes);
    // The response once its headers have arrived with a success status; the body is read from it.
    QCoro::Task<std::unique_ptr<HttpResponse>> GetAsync(QString url);

private:
    enum class UseDiskCache { No, Yes };
    QNetworkReply* Start(const QString& url, UseDiskCache cache);
    // Gathers the body and returns it, or hands it to `sink` when there is one (and returns nothing).
    QCoro::Task<QByteArray> ReadDocumentAsync(QString url, DocumentSink sink, qint64 limit);
    std::shared_ptr<QNetworkAccessManager> _manager;
    std::chrono::milliseconds _timeout;
};

} // namespace Velmora::Platform
