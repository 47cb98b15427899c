#include "HttpClient.h"

#include "LocalFolder.h"
#include "Memory.h"
#include "Text.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QMutex>
#include <QPromise>
#include <QNetworkDiskCache>
#include <QScopeGuard>
#include <QSet>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroNetworkReply>

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>
#include <mutex>

namespace Velmora::Platform {

namespace {

// The limits new transfers take, the resolver redirects are checked with, and the message handler that was in
// place before ours: one state for the whole process, which tests change.
struct ClientSettings
{
    std::atomic<qint64> DefaultTimeoutMs{HttpClient::DefaultTimeout.count()};
    std::atomic<qint64> MaxTextBytes{HttpClient::DefaultMaxTextBytes};
    std::atomic<qint64> DocumentDeadlineMs{HttpClient::DefaultDocumentDeadline.count()};
    std::atomic<qint64> MinimumRate{HttpClient::DefaultMinimumRate};
    std::atomic<qint64> RateWindowMs{HttpClient::DefaultRateWindow.count()};
    QMutex ResolverMutex;
    HttpClient::HostResolver Resolver; // empty: QHostInfo
    QtMessageHandler PreviousHandler = nullptr;
};
ClientSettings g_client;

// The reason this client itself ended a reply (a deadline, a refused redirect), kept on the reply so that the
// failure reported afterwards names it instead of "canceled".
constexpr const char* FailureProperty = "velmoraFailure";
constexpr int MaxRedirects = 20;

void FailWith(QNetworkReply* reply, const QString& message)
{
    if (!reply || reply->isFinished() || reply->property(FailureProperty).isValid())
        return;
    reply->setProperty(FailureProperty, message);
    reply->abort();
}

// Waits for the reply's next sign of life: data to read, or the end of the transfer (QCoro's wait for a reply's
// data, which ends at the reply's end too). Not for a reply that has ended already, which would wait forever.
QCoro::Task<> NextActivityAsync(QNetworkReply* reply)
{
    if (!reply->isReadable())
        throw HttpError(QStringLiteral("The transfer was closed."));
    co_await qCoro(reply).waitForReadyRead(std::chrono::milliseconds(-1));
}

int StatusOf(const QNetworkReply* reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

bool IsRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

QString StatusText(const QNetworkReply* reply, int status)
{
    const QString reason = QString::fromUtf8(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
    return reason.isEmpty() ? QString::number(status) : QStringLiteral("%1 (%2)").arg(status).arg(reason);
}

// The failure of a reply that ended or was refused: the HTTP status when there is one, else Qt's own text.
HttpError FailureOf(const QNetworkReply* reply)
{
    const QVariant own = reply->property(FailureProperty);
    if (own.isValid())
        return HttpError(own.toString());
    // A redirect loop ends on a redirect status, which is not what went wrong.
    if (reply->error() == QNetworkReply::TooManyRedirectsError)
        return HttpError(QStringLiteral("The request to %1 met too many redirects.").arg(reply->url().toDisplayString()));
    const int received = StatusOf(reply);
    int status = received;
    // An error status answered while a copy of the document is in the disk cache reaches us with the cached copy's
    // status (200) and only Qt's class of the error: the status is taken back from that class, so that callers can
    // tell a server that failed from one that said no, and never see a failure as a success status.
    if (status == 0 || (status >= 200 && status <= 299)) {
        switch (reply->error()) {
        case QNetworkReply::InternalServerError:
        case QNetworkReply::UnknownServerError: status = 500; break;
        case QNetworkReply::OperationNotImplementedError: status = 501; break;
        case QNetworkReply::ServiceUnavailableError: status = 503; break;
        case QNetworkReply::ContentAccessDenied: status = 403; break;
        case QNetworkReply::ContentNotFoundError: status = 404; break;
        case QNetworkReply::ContentGoneError: status = 410; break;
        case QNetworkReply::ContentConflictError: status = 409; break;
        case QNetworkReply::AuthenticationRequiredError: status = 401; break;
        case QNetworkReply::ContentOperationNotPermittedError: status = 405; break;
        case QNetworkReply::ProtocolInvalidOperationError:
        case QNetworkReply::UnknownContentError: status = 400; break;
        default: break;
        }
    }
    if (status != 0 && (status < 200 || status > 299))
        return HttpError(QStringLiteral("The server answered %1.")
                             .arg(status == received ? StatusText(reply, status) : QString::number(status)),
                         status);
    if (reply->error() == QNetworkReply::OperationCanceledError)
        return HttpError(QStringLiteral("The request to %1 timed out.").arg(reply->url().toDisplayString()), 0, true);
    switch (reply->error()) {
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::UnknownNetworkError:
        return HttpError(reply->errorString(), status, true);
    default:
        return HttpError(reply->errorString(), status);
    }
}

bool Failed(const QNetworkReply* reply)
{
    const int status = StatusOf(reply);
    return reply->error() != QNetworkReply::NoError || (status != 0 && (status < 200 || status > 299));
}

void Release(QNetworkReply* reply)
{
    if (!reply)
        return;
    QObject::disconnect(reply, nullptr, nullptr, nullptr);
    // Its deadline and rate watch end with it: they must not fail a reply that is being let go.
    for (QTimer* timer : reply->findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
        timer->stop();
    // A reply with an error status whose body is still arriving must not be aborted: Qt fails it for the status
    // when the body ends, and an abort in between fails it a second time (with a warning on standard error).
    // Deleting it stops the transfer just as well.
    if (!reply->isFinished() && !Failed(reply))
        reply->abort();
    reply->deleteLater();
}

// The body of a document, taken out of the reply as it arrives: gathered into one buffer, sized from the declared
// length when there is one, so that a large document is neither copied through Qt's buffers into a growing array
// nor held twice at its end (a little room is left past the end, where a parser may read ahead without copying).
class DocumentBody
{
public:
    static constexpr qsizetype Spare = 64;

    DocumentBody(QNetworkReply* reply, qint64 limit) : _reply(reply), _limit(limit) {}

    // As soon as the headers are in: a success whose declared length is past the limit is refused before any of
    // its body is read.
    void CheckDeclaredLength()
    {
        if (!_reply || _tooLarge || _sized || IsRedirect(StatusOf(_reply)) || Failed(_reply))
            return;
        const QVariant declared = _reply->header(QNetworkRequest::ContentLengthHeader);
        if (declared.isValid() && declared.toLongLong() > _limit) {
            _declared = declared.toLongLong();
            _tooLarge = true; // nothing of the body is taken from here on
            // Not from inside the reply's own signal: Qt goes on with the reply after it, and an abort there fails
            // it a second time.
            // By then it may have ended on its own, and an ended reply is not aborted again.
            QMetaObject::invokeMethod(
                _reply,
                [reply = _reply] {
                    if (reply && !reply->isFinished() && !Failed(reply))
                        reply->abort();
                },
                Qt::QueuedConnection);
        }
    }

    void Take()
    {
        if (!_reply || _tooLarge)
            return;
        const qint64 available = _reply->bytesAvailable();
        if (available <= 0)
            return;
        if (IsRedirect(StatusOf(_reply)) || Failed(_reply)) {
            _reply->skip(available); // the body of a redirect being followed, or of a failure
            return;
        }
        if (!_sized) {
            _sized = true;
            const QVariant declared = _reply->header(QNetworkRequest::ContentLengthHeader);
            _declared = declared.isValid() ? declared.toLongLong() : -1;
            if (_declared > _limit) {
                _tooLarge = true; // should its headers not have been looked at on their own
                _reply->abort();
                return;
            }
            if (_declared > 0 && _declared <= _limit) {
                _bytes.reserve(qsizetype(_declared) + Spare);
                Memory::AdviseHugePages(_bytes.data(), std::size_t(_bytes.capacity()));
            }
        }
        if (_received + available > _limit) {
            _tooLarge = true;
            _reply->abort();
            return;
        }
        const qsizetype start = _bytes.size();
        const qsizetype needed = start + qsizetype(available) + Spare;
        if (needed > _bytes.capacity())
            _bytes.reserve(std::max(needed, _bytes.capacity() * 2));
        _bytes.resize(start + qsizetype(available));
        const qint64 read = _reply->read(_bytes.data() + start, available);
        _bytes.resize(start + qsizetype(std::max<qint64>(read, 0)));
        _received = _bytes.size();
    }

    bool TooLarge() const noexcept { return _tooLarge; }
    // The length the server declared, when it was past the limit; -1 otherwise.
    qint64 DeclaredTooLarge() const noexcept { return _declared > _limit ? _declared : -1; }
    QByteArray Release() { return std::move(_bytes); }

private:
    QPointer<QNetworkReply> _reply;
    qint64 _limit;
    QByteArray _bytes;
    qint64 _received = 0;
    qint64 _declared = -1;
    bool _sized = false;
    bool _tooLarge = false;
};

// Qt's disk cache, asked to revalidate every stored document with the server (a conditional request: an unchanged
// one is answered 304 and read from the disk) instead of serving it unasked while its headers call it fresh: a
// repository's catalog must show a change at once. Qt writes each entry to an unnamed temporary file and links it
// into place once complete, so a crash leaves no half entry behind.
class RevalidatingDiskCache : public QNetworkDiskCache
{
public:
    using QNetworkDiskCache::QNetworkDiskCache;

    // Addresses this client is reading by validators of its own (GetDocumentIfChangedAsync), outside the cache. Qt
    // answers a 304 from its stored copy of the address whenever it has one, as if the server had sent that copy;
    // for these the 304 speaks of another version, so the stored copy is not offered. It stays stored for the
    // other readers of the address.
    QSet<QUrl> ReadOutside;

    QNetworkCacheMetaData metaData(const QUrl& url) override
    {
        if (ReadOutside.contains(url))
            return {};
        QNetworkCacheMetaData data = QNetworkDiskCache::metaData(url);
        if (data.isValid())
            data.setExpirationDate(QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
        return data;
    }

    QIODevice* data(const QUrl& url) override
    {
        return ReadOutside.contains(url) ? nullptr : QNetworkDiskCache::data(url);
    }

    // Qt answers a 304 by copying the whole stored body into a new entry, only to store the headers the server
    // repeated: a large index unchanged since the last start would be written again on every start. The entry is
    // kept as it is instead; its headers are never trusted for freshness anyway (see metaData).
    void updateMetaData(const QNetworkCacheMetaData&) override {}
};

// Whether a redirect from `from` to `to` may be followed, for a request first made to `original`: never from
// https to http, never to anything but the web, and never from a public address to one of this machine or of a
// private network.
std::optional<QString> RedirectRefusal(const QUrl& original, const QUrl& from, const QUrl& to)
{
    const QString scheme = to.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return QStringLiteral("%1 redirected to %2, which is not a web address; the redirect was refused.")
            .arg(from.toDisplayString(), to.toDisplayString());
    if (from.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 && scheme != QLatin1String("https"))
        return QStringLiteral("%1 redirected to the less safe address %2; the redirect was refused.")
            .arg(from.toDisplayString(), to.toDisplayString());
    if (HttpClient::IsLocalHost(to.host()) && !HttpClient::IsLocalHost(original.host()))
        return QStringLiteral("%1 redirected to the local or private address %2; the redirect was refused.")
            .arg(from.toDisplayString(), to.toDisplayString());
    return std::nullopt;
}


// The addresses a host name stands for; none when it does not resolve. `context` lives on this thread until then.
QCoro::Task<QList<QHostAddress>> ResolveAsync(QString host, QObject* context)
{
    HttpClient::HostResolver resolver;
    {
        QMutexLocker lock(&g_client.ResolverMutex);
        resolver = g_client.Resolver;
    }
    if (resolver)
        co_return resolver(host);
    // The answer is kept beside the promise: a lookup that never answers (its context gone) ends with none.
    auto promise = std::make_shared<QPromise<void>>();
    auto addresses = std::make_shared<QList<QHostAddress>>();
    QFuture<void> future = promise->future();
    promise->start();
    QHostInfo::lookupHost(host, context, [promise, addresses](const QHostInfo& info) {
        if (info.error() == QHostInfo::NoError)
            *addresses = info.addresses();
        promise->finish();
    });
    co_await future;
    co_return *addresses;
}

// The first of `addresses` that is local or private, if any.
std::optional<QHostAddress> FirstLocal(const QList<QHostAddress>& addresses)
{
    for (const QHostAddress& address : addresses) {
        if (HttpClient::IsLocalHost(address.toString()))
            return address;
    }
    return std::nullopt;
}

// A redirect from a public address to a host name is followed only when the name does not resolve to an address of
// this machine or of a private network (any of its addresses): a name is no way around the rule for literal
// addresses. A repository that is itself on such a network (reached by a name that resolves into it) may redirect
// within it. A name that does not resolve is left to the request, which fails on its own.
QCoro::Task<void> CheckRedirectNameAsync(QUrl original, QUrl from, QUrl to, QObject* context)
{
    const QString host = to.host();
    QHostAddress literal;
    if (host.isEmpty() || literal.setAddress(host) || HttpClient::IsLocalHost(host) || HttpClient::IsLocalHost(original.host()))
        co_return; // literal addresses and local names are judged by RedirectRefusal already
    const QList<QHostAddress> targets = co_await ResolveAsync(host, context);
    const std::optional<QHostAddress> local = FirstLocal(targets);
    if (!local)
        co_return;
    const QString originalHost = original.host();
    QHostAddress originalAddress;
    if (!originalAddress.setAddress(originalHost)) {
        const QList<QHostAddress> origins = co_await ResolveAsync(originalHost, context);
        if (FirstLocal(origins))
            co_return;
    }
    throw HttpError(QStringLiteral("%1 redirected to %2, whose name %3 leads to the local or private address %4; the "
                                   "redirect was refused.")
                        .arg(from.toDisplayString(), to.toDisplayString(), host, local->toString()));
}

// Where a reply redirects to, when it is a redirect with a target.
std::optional<QUrl> RedirectTarget(const QNetworkReply* reply)
{
    if (!IsRedirect(StatusOf(reply)))
        return std::nullopt;
    const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (!target.isValid() || target.isEmpty())
        return std::nullopt;
    return reply->url().resolved(target);
}

// The next address of a redirect chain that is `hops` long, or a failure saying why it is not followed.
QUrl NextHop(const QUrl& original, const QNetworkReply* reply, const QUrl& target, int hops)
{
    if (hops > MaxRedirects)
        throw HttpError(QStringLiteral("The request to %1 met too many redirects.").arg(original.toDisplayString()));
    if (const auto refusal = RedirectRefusal(original, reply->url(), target))
        throw HttpError(*refusal);
    return target;
}

// When `reply`, the `hops`-th of a chain, is a redirect to follow: lets it go and gives the next address. A refused
// redirect fails (the reply let go too); a reply that is no redirect, or that this client ended itself, gives none.
std::optional<QString> FollowRedirect(const QUrl& original, QNetworkReply* reply, int hops)
{
    const std::optional<QUrl> target = RedirectTarget(reply);
    if (!target || reply->property(FailureProperty).isValid())
        return std::nullopt;
    QUrl next;
    try {
        next = NextHop(original, reply, *target, hops + 1);
    } catch (const HttpError&) {
        Release(reply);
        throw;
    }
    Release(reply);
    return next.toString(QUrl::FullyEncoded);
}

// Lets a failed reply go and throws its failure.
void ThrowIfFailed(QNetworkReply* reply)
{
    if (!Failed(reply))
        return;
    HttpError error = FailureOf(reply);
    Release(reply);
    throw error;
}

// Fails a document that has not arrived whole by the deadline.
void StartDeadline(QNetworkReply* reply, const QString& url, const QDeadlineTimer& end)
{
    const qint64 deadline = g_client.DocumentDeadlineMs.load();
    const qint64 remaining = std::max<qint64>(end.remainingTime(), 0);
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, reply, [reply, url, deadline] {
        FailWith(reply, QStringLiteral("The document at %1 took longer than %2 seconds to arrive.")
                            .arg(url)
                            .arg(double(deadline) / 1000.0));
    });
    timer->start(int(std::min<qint64>(remaining, std::numeric_limits<int>::max())));
}

// Fails a download that brings less than the minimum average rate over a whole window.
void StartRateWatch(QNetworkReply* reply, const QString& url)
{
    const qint64 windowMs = g_client.RateWindowMs.load();
    const qint64 minimum = g_client.MinimumRate.load();
    if (windowMs <= 0 || minimum <= 0)
        return;
    auto received = std::make_shared<qint64>(0);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [received](qint64 bytes, qint64) { *received = bytes; });
    auto* timer = new QTimer(reply);
    auto windowStart = std::make_shared<qint64>(0);
    QObject::connect(timer, &QTimer::timeout, reply, [reply, url, received, windowStart, windowMs] {
        const qint64 brought = *received - *windowStart;
        *windowStart = *received;
        if (const std::optional<HttpError> slow = HttpClient::TooSlow(url, brought, std::chrono::milliseconds(windowMs)))
            FailWith(reply, slow->Message());
    });
    timer->start(int(std::min<qint64>(windowMs, std::numeric_limits<int>::max())));
}

} // namespace

// ---- HttpResponse

HttpResponse::HttpResponse(std::shared_ptr<QNetworkAccessManager> manager, QNetworkReply* reply)
    : _manager(std::move(manager)), _reply(reply)
{
    _status = StatusOf(reply);
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid())
        _contentLength = length.toLongLong();
}

QByteArray HttpResponse::Header(const QByteArray& name) const
{
    return _reply ? _reply->rawHeader(name) : QByteArray();
}

HttpResponse::~HttpResponse()
{
    Release(_reply);
}

QCoro::Task<QByteArray> HttpResponse::ReadChunkAsync(qint64 maxSize)
{
    for (;;) {
        if (!_reply)
            throw HttpError(QStringLiteral("The transfer was closed."));
        if (_reply->bytesAvailable() > 0)
            co_return _reply->read(maxSize);
        if (_reply->isFinished()) {
            if (Failed(_reply))
                throw FailureOf(_reply);
            co_return QByteArray();
        }
        co_await NextActivityAsync(_reply);
    }
}

// ---- HttpClient

DocumentTooLargeError::DocumentTooLargeError(const QString& url, qint64 declaredLength, qint64 limit)
    : HttpError(declaredLength >= 0
                    ? QStringLiteral("%1 is %2, more than the %3 Velmora reads")
                          .arg(url, Text::SizeText(declaredLength), Text::SizeText(limit))
                    : QStringLiteral("%1 is more than the %2 Velmora reads").arg(url, Text::SizeText(limit))),
      _declared(declaredLength), _limit(limit)
{
}

namespace {

// Qt 6.4 sometimes reports a transfer that we abort (a document refused for its declared length) a second time,
// when its HTTP thread's own report of the closed connection crosses the abort, and prints an internal warning
// about it. The transfer's outcome is already ours; the warning is only noise on a person's terminal, so exactly
// that message is dropped and every other one passes on to the handler before.

void DropDoubleAbortWarning(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg
        && message == QLatin1String("QNetworkReplyImplPrivate::error: Internal problem, this method must only be "
                                    "called once."))
        return;
    if (g_client.PreviousHandler)
        g_client.PreviousHandler(type, context, message);
    else
        qt_message_output(type, context, message);
}

} // namespace

HttpClient::HttpClient()
    // A transfer's coroutine resumes inside the reply's own signal and may end there, releasing the last owner of
    // the manager: deleting the manager (and with it the reply) at that point would pull the reply out from under
    // its signal, so the manager is always released through the event loop.
    : _manager(new QNetworkAccessManager, [](QNetworkAccessManager* manager) { manager->deleteLater(); }),
      _timeout(std::chrono::milliseconds(g_client.DefaultTimeoutMs.load()))
{
    static std::once_flag quiet;
    std::call_once(quiet, [] { g_client.PreviousHandler = qInstallMessageHandler(DropDoubleAbortWarning); });
    // Redirects are followed here, one request at a time, so that each target is checked before it is asked.
    _manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    auto* cache = new RevalidatingDiskCache(_manager.get());
    cache->setCacheDirectory(DiskCacheDirectory());
    cache->setMaximumCacheSize(DiskCacheBytes);
    _manager->setCache(cache);
}

QString HttpClient::DiskCacheDirectory()
{
    return LocalFolder::Path() + QStringLiteral("/cache");
}

void HttpClient::ClearDiskCache()
{
    // The clients in use each have their own view of the folder; each keeps working, finding it empty.
    QNetworkDiskCache cache;
    cache.setCacheDirectory(DiskCacheDirectory());
    cache.clear();
}

HttpClient::~HttpClient() = default;

void HttpClient::SetDefaultTimeout(std::chrono::milliseconds timeout)
{
    g_client.DefaultTimeoutMs.store(timeout.count());
}

std::chrono::milliseconds HttpClient::DefaultTimeoutValue()
{
    return std::chrono::milliseconds(g_client.DefaultTimeoutMs.load());
}

void HttpClient::SetMaxTextBytes(qint64 bytes)
{
    g_client.MaxTextBytes.store(bytes);
}

void HttpClient::SetDocumentDeadline(std::chrono::milliseconds deadline)
{
    g_client.DocumentDeadlineMs.store(deadline.count());
}

void HttpClient::SetMinimumDownloadRate(qint64 bytesPerSecond, std::chrono::milliseconds window)
{
    g_client.MinimumRate.store(bytesPerSecond);
    g_client.RateWindowMs.store(window.count());
}

void HttpClient::SetHostResolver(HostResolver resolver)
{
    QMutexLocker lock(&g_client.ResolverMutex);
    g_client.Resolver = std::move(resolver);
}

qint64 HttpClient::MinimumDownloadRate()
{
    return g_client.MinimumRate.load();
}

std::chrono::milliseconds HttpClient::RateWindow()
{
    return std::chrono::milliseconds(g_client.RateWindowMs.load());
}

std::optional<HttpError> HttpClient::TooSlow(const QString& url, qint64 bytes, std::chrono::milliseconds elapsed)
{
    const qint64 window = g_client.RateWindowMs.load();
    const qint64 minimum = g_client.MinimumRate.load();
    if (window <= 0 || minimum <= 0 || elapsed.count() < window || bytes * 1000 >= minimum * elapsed.count())
        return std::nullopt;
    return HttpError(QStringLiteral("The download from %1 was too slow: %2 bytes in %3 seconds, less than %4 bytes a "
                                    "second.")
                         .arg(url)
                         .arg(bytes)
                         .arg(double(elapsed.count()) / 1000.0)
                         .arg(minimum));
}

namespace {

// A host as an address is compared: lower case, without the brackets of an IPv6 literal or the dots at the end.
QString PlainHost(const QString& host)
{
    QString name = host.toLower();
    if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
        name = name.mid(1, name.size() - 2);
    while (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    return name;
}

bool NamesThisMachine(const QString& name)
{
    return name == QLatin1String("localhost") || name.endsWith(QLatin1String(".localhost"));
}

// The address a plain host is written as (an IPv4 address mapped into IPv6 as that IPv4 address); nothing for a
// name.
std::optional<QHostAddress> LiteralAddress(const QString& name)
{
    QHostAddress address;
    if (!address.setAddress(name))
        return std::nullopt;
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped && address.protocol() == QAbstractSocket::IPv6Protocol)
        address = QHostAddress(v4); // ::ffff:a.b.c.d is the IPv4 address
    return address;
}

} // namespace

bool HttpClient::IsLoopbackHost(const QString& host)
{
    const QString name = PlainHost(host);
    if (NamesThisMachine(name))
        return true;
    const std::optional<QHostAddress> address = LiteralAddress(name);
    return address && address->isLoopback();
}

bool HttpClient::IsLocalHost(const QString& host)
{
    const QString name = PlainHost(host);
    if (name.isEmpty() || NamesThisMachine(name))
        return true;
    const std::optional<QHostAddress> literal = LiteralAddress(name);
    if (!literal)
        return false; // a name: where it leads is up to the resolver
    const QHostAddress& address = *literal;
    if (address.isLoopback() || address.isLinkLocal() || address.isSiteLocal() || address.isUniqueLocalUnicast()
        || address.isMulticast() || address.isBroadcast())
        return true;
    if (address == QHostAddress::AnyIPv4 || address == QHostAddress::AnyIPv6)
        return true; // "any" reaches this machine
    for (const auto& [network, bits] : {std::pair{"10.0.0.0", 8}, std::pair{"172.16.0.0", 12},
                                        std::pair{"192.168.0.0", 16}, std::pair{"100.64.0.0", 10},
                                        std::pair{"0.0.0.0", 8}}) {
        if (address.isInSubnet(QHostAddress(QString::fromLatin1(network)), bits))
            return true;
    }
    return false;
}

QByteArray HttpClient::UserAgent()
{
    return QByteArrayLiteral("Velmora/" VELMORA_VERSION);
}

QNetworkReply* HttpClient::Start(const QString& url, UseDiskCache cache, const Headers& headers, bool document)
{
    // Addresses come from repositories nobody here controls: only the web is read, never a local file (file:),
    // a resource (qrc:) or anything else Qt's network layer would otherwise open.
    const QUrl address(url);
    const QString scheme = address.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        throw HttpError(QStringLiteral("\"%1\" is not a web address.").arg(url));
    // An address Qt cannot use (a port out of range, say) is refused here, before the disk cache is asked for a
    // file it has no name for.
    if (!address.isValid() || address.host().isEmpty())
        throw HttpError(QStringLiteral("\"%1\" is not a valid web address.").arg(url));
    QNetworkRequest request{address};
    request.setHeader(QNetworkRequest::UserAgentHeader, UserAgent());
    request.setTransferTimeout(int(_timeout.count()));
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    // Only documents are kept. An address with a query is a one-off (a cache-defeating "?v="): it is fetched
    // like any other but not kept, where it would only push out what is worth keeping.
    if (cache == UseDiskCache::No || address.hasQuery())
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    if (cache == UseDiskCache::No)
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // A document's limit counts its bytes as unpacked, since that is what it takes in memory: Qt's own guess at a
    // compression bomb (by the ratio of packed to unpacked bytes) would stop a well-packed document under the
    // limit, and stop a bomb only as a vague "400", so it is left to the limit.
    if (document)
        request.setDecompressedSafetyCheckThreshold(-1);
    return _manager->get(request);
}

QCoro::Task<QByteArray> HttpClient::GetUtf8Async(QString url)
{
    Revision read = co_await ReadDocumentAsync(std::move(url), g_client.MaxTextBytes.load(), std::nullopt);
    co_return Text::FromUtf8Lossy(std::move(read.Body));
}

QCoro::Task<QByteArray> HttpClient::GetDocumentAsync(QString url, qint64 maxBytes)
{
    Revision read = co_await ReadDocumentAsync(std::move(url), maxBytes > 0 ? maxBytes : g_client.MaxTextBytes.load(),
                                               std::nullopt);
    co_return std::move(read.Body);
}

QCoro::Task<HttpClient::Revision> HttpClient::GetDocumentIfChangedAsync(QString url, Validators known, qint64 maxBytes)
{
    return ReadDocumentAsync(std::move(url), maxBytes > 0 ? maxBytes : g_client.MaxTextBytes.load(), std::move(known));
}

QCoro::Task<HttpClient::Revision> HttpClient::ReadDocumentAsync(QString url, qint64 limit,
                                                                std::optional<Validators> known)
{
    const QUrl original(url);
    const QDeadlineTimer end(g_client.DocumentDeadlineMs.load());
    auto manager = _manager; // keeps the manager alive while this transfer runs
    QString address = url;
    Headers conditions;
    if (known && !known->ETag.isEmpty())
        conditions.append({QByteArrayLiteral("If-None-Match"), known->ETag});
    if (known && !known->LastModified.isEmpty())
        conditions.append({QByteArrayLiteral("If-Modified-Since"), known->LastModified});
    for (int hops = 0;; ++hops) {
        // While it is read outside the cache, the cache's copy of the address does not stand in for its answer.
        auto* const cache = known ? dynamic_cast<RevalidatingDiskCache*>(manager->cache()) : nullptr;
        const QUrl outside(address);
        const bool marked = cache && !cache->ReadOutside.contains(outside);
        if (marked)
            cache->ReadOutside.insert(outside);
        const auto unmark = qScopeGuard([cache, outside, marked, manager] {
            if (marked)
                cache->ReadOutside.remove(outside);
        });
        QNetworkReply* reply = Start(address, known ? UseDiskCache::No : UseDiskCache::Yes, conditions, true);
        // The network thread hands the body over a megabyte at a time as it is taken, instead of reading the
        // whole document ahead into buffers of its own: a large index would otherwise be held nearly twice at
        // the peak.
        reply->setReadBufferSize(ReadBufferSize);
        StartDeadline(reply, url, end);
        // A document is read whole into memory: one that grows past the limit (a server that never stops sending)
        // is cut off rather than allowed to exhaust the memory.
        DocumentBody body(reply, limit);
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&body] { body.CheckDeclaredLength(); });
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [&body] { body.Take(); });
        co_await qCoro(reply).waitForFinished();
        body.Take();
        if (body.TooLarge()) {
            Release(reply);
            throw DocumentTooLargeError(url, body.DeclaredTooLarge(), limit);
        }
        if (std::optional<QString> next = FollowRedirect(original, reply, hops)) {
            co_await CheckRedirectNameAsync(original, QUrl(address), QUrl(*next), manager.get());
            address = std::move(*next);
            continue;
        }
        Revision read;
        if (!conditions.isEmpty() && StatusOf(reply) == 304 && reply->error() == QNetworkReply::NoError) {
            read.Unchanged = true;
        } else {
            ThrowIfFailed(reply);
            read.Body = body.Release();
            read.Version = {reply->rawHeader("ETag"), reply->rawHeader("Last-Modified")};
        }
        Release(reply);
        co_return read;
    }
}

QCoro::Task<QString> HttpClient::GetStringAsync(QString url)
{
    const QByteArray utf8 = co_await GetUtf8Async(std::move(url));
    co_return QString::fromUtf8(utf8);
}

QCoro::Task<std::unique_ptr<HttpResponse>> HttpClient::GetAsync(QString url, Headers headers)
{
    const QUrl original(url);
    auto manager = _manager;
    QString address = url;
    // Asking for the body as stored also keeps Qt from unpacking it on the way, which would make the declared
    // length and any range refer to other bytes than the ones written.
    headers.append({QByteArrayLiteral("Accept-Encoding"), QByteArrayLiteral("identity")});
    for (int hops = 0;; ++hops) {
        QNetworkReply* reply = Start(address, UseDiskCache::No, headers);
        // A body may be far larger than memory: what the reader has not taken yet is held back at the socket.
        reply->setReadBufferSize(ReadBufferSize);
        StartRateWatch(reply, url);
        // Wait for the response's headers: the first data or the end.
        while (!reply->isFinished() && reply->bytesAvailable() == 0)
            co_await NextActivityAsync(reply);
        if (std::optional<QString> next = FollowRedirect(original, reply, hops)) {
            co_await CheckRedirectNameAsync(original, QUrl(address), QUrl(*next), manager.get());
            address = std::move(*next);
            continue;
        }
        // A success whose connection broke after some of the body arrived is handed over all the same: the reader
        // takes what came and meets the failure after it, so that a resumed download continues from there.
        const int status = StatusOf(reply);
        const bool bodyArrived = status >= 200 && status <= 299 && reply->bytesAvailable() > 0
                                 && !reply->property(FailureProperty).isValid();
        if (!bodyArrived)
            ThrowIfFailed(reply);
        co_return std::unique_ptr<HttpResponse>(new HttpResponse(std::move(manager), reply));
    }
}

void HttpClient::Abort(const QString& reason)
{
    for (QNetworkReply* reply : _manager->findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly))
        FailWith(reply, reason);
}

} // namespace Velmora::Platform
