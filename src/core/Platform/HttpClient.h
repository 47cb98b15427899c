#pragma once

#include "Error.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

class QHostAddress;
class QNetworkAccessManager;
class QNetworkReply;

namespace Velmora::Platform {

// A failed transfer: a non-success status (the message names it), a network error, or a timeout.
class HttpError : public Error
{
public:
    HttpError(QString message, int status = 0, bool dropped = false)
        : Error(std::move(message)), _status(status), _dropped(dropped)
    {
    }
    int Status() const noexcept { return _status; } // 0 when no HTTP status was received
    // True when the connection dropped, was reset or went silent past the timeout: a later attempt may succeed.
    bool Dropped() const noexcept { return _dropped; }
    // True when the server could not be reached (refused, unknown name, timed out: no status) or failed itself (a
    // 5xx), rather than answering no.
    bool Unreachable() const noexcept { return _status == 0 || _status >= 500; }
private:
    int _status;
    bool _dropped;
};

// A document larger than the client reads (HttpClient::SetMaxTextBytes): refused as soon as its declared length
// says so, before its body is read, or cut off at the limit when it declared none.
class DocumentTooLargeError : public HttpError
{
public:
    DocumentTooLargeError(const QString& url, qint64 declaredLength, qint64 limit);
    qint64 DeclaredLength() const noexcept { return _declared; } // -1 when the server declared none
    qint64 Limit() const noexcept { return _limit; }

private:
    qint64 _declared;
    qint64 _limit;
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
    // A header of the response as it was sent (empty when absent).
    QByteArray Header(const QByteArray& name) const;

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
// followed, but never from https to http, and never from a public address to a loopback, private or link-local one,
// whether the target is such an address or a name that resolves to one (a repository must not steer the client at
// the machine's or the network's own services). A transfer that
// receives nothing for the timeout (default 12 seconds: a stalled link or a server that accepts and never answers
// is given up on, and said as timed out) fails; a document that has not arrived whole by the
// document deadline (default 60 seconds) fails; a body read through GetAsync that averages less than the minimum
// rate over a window fails. Use an instance on the thread that created it.
class HttpClient
{
public:
    HttpClient();
    ~HttpClient();

    static constexpr std::chrono::milliseconds DefaultTimeout{12000};
    // The inactivity timeout of new clients; tests shorten it.
    static void SetDefaultTimeout(std::chrono::milliseconds timeout);
    static std::chrono::milliseconds DefaultTimeoutValue();
    // The largest document GetUtf8Async/GetStringAsync read (default 256 MiB); a larger one fails. A document sent
    // compressed (Content-Encoding) is measured as unpacked. Tests lower it.
    static constexpr qint64 DefaultMaxTextBytes = 256LL * 1024 * 1024;
    static void SetMaxTextBytes(qint64 bytes);
    // The whole time a document (GetUtf8Async, GetStringAsync) may take, from the request to its last byte.
    static constexpr std::chrono::milliseconds DefaultDocumentDeadline{60000};
    static void SetDocumentDeadline(std::chrono::milliseconds deadline);
    // A download (GetAsync) fails when fewer than `bytesPerSecond` on average arrived over a whole `window`.
    static constexpr qint64 DefaultMinimumRate = 512;
    static constexpr std::chrono::milliseconds DefaultRateWindow{60000};
    static void SetMinimumDownloadRate(qint64 bytesPerSecond, std::chrono::milliseconds window);
    static qint64 MinimumDownloadRate();
    static std::chrono::milliseconds RateWindow();
    // The one rule of a download too slow to go on: `bytes` over `elapsed`, at least a whole window, are fewer than
    // the minimum rate on average. Gives the failure, naming `url`, or nothing while the download may go on.
    static std::optional<HttpError> TooSlow(const QString& url, qint64 bytes, std::chrono::milliseconds elapsed);
    // How much of a body is held in memory ahead of the reader (documents and downloads alike).
    static constexpr qint64 ReadBufferSize = 1024 * 1024;
    // True for an address of this machine, of a private network or of a link (and names that stand for this
    // machine, such as "localhost").
    static bool IsLocalHost(const QString& host);
    // True for a host of this machine alone: "localhost" and names under it, a loopback address (127.0.0.0/8, ::1,
    // either in brackets or mapped into IPv6), in any letter case and with dots at the end.
    static bool IsLoopbackHost(const QString& host);
    // How host names are turned into addresses before a redirect to a name is followed. Empty: the system's
    // resolver (QHostInfo). Tests set a table of their own, so that no name has to lead anywhere real.
    using HostResolver = std::function<QList<QHostAddress>(const QString& host)>;
    static void SetHostResolver(HostResolver resolver);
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
    // The document as GetUtf8Async reads it (the same limits, redirects and failures), but its bytes as they were
    // sent: for a reader that checks the text itself off the interface thread (Json::ParseReceived), and for a
    // signed document, which is checked byte for byte. `maxBytes`, when given, is a smaller limit of its own (an
    // image, say): a larger declared length is refused before the body is read, and a longer body is cut off.
    QCoro::Task<QByteArray> GetDocumentAsync(QString url, qint64 maxBytes = 0);
    // What a server said identifies a version of a document (its ETag and Last-Modified headers, as sent), given
    // back to ask whether the document changed since.
    struct Validators
    {
        QByteArray ETag;
        QByteArray LastModified;
        bool IsEmpty() const noexcept { return ETag.isEmpty() && LastModified.isEmpty(); }
        bool operator==(const Validators&) const = default;
    };
    // A document read by its reader's own rules for keeping it: outside the disk cache.
    struct Revision
    {
        bool Unchanged = false; // the server answered 304 to `known`: no body came
        QByteArray Body;        // as GetDocumentAsync gives it
        Validators Version;     // what identifies the body that came
    };
    // The document as GetDocumentAsync reads it, but neither taken from nor kept in the disk cache, and asked for
    // only when it changed since the version `known` identifies (when that is not empty). `maxBytes` as for
    // GetDocumentAsync.
    QCoro::Task<Revision> GetDocumentIfChangedAsync(QString url, Validators known, qint64 maxBytes = 0);
    QCoro::Task<QString> GetStringAsync(QString url);
    // Extra request headers of a download, such as "Range" and "If-Range" when it resumes.
    using Headers = QList<std::pair<QByteArray, QByteArray>>;
    // The response once its headers have arrived with a success status (206 included); the body is read from it.
    // The body is asked for as it is stored (no compression), so that byte offsets mean the same on every request.
    QCoro::Task<std::unique_ptr<HttpResponse>> GetAsync(QString url, Headers headers = {});
    // Ends every transfer of this client now, each failing with `reason` (not as a drop).
    void Abort(const QString& reason);

private:
    enum class UseDiskCache { No, Yes };
    // `document`: a body read whole into memory under the client's limit (ReadDocumentAsync).
    QNetworkReply* Start(const QString& url, UseDiskCache cache, const Headers& headers = {}, bool document = false);
    // `known` null: through the disk cache; else outside it, conditional on `known` when that is not empty.
    QCoro::Task<Revision> ReadDocumentAsync(QString url, qint64 limit, std::optional<Validators> known);
    std::shared_ptr<QNetworkAccessManager> _manager;
    std::chrono::milliseconds _timeout;
};

} // namespace Velmora::Platform
