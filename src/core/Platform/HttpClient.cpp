#include "HttpClient.h"

#include "Text.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <QCoro/QCoroNetworkReply>

#include <atomic>
#include <coroutine>

namespace Velmora::Platform {

namespace {

std::atomic<qint64> g_defaultTimeoutMs{HttpClient::DefaultTimeout.count()};
std::atomic<qint64> g_maxTextBytes{HttpClient::DefaultMaxTextBytes};

// Resumes the awaiting coroutine at the reply's next sign of life: data to read, or the end of the transfer.
class ReplyActivity
{
public:
    explicit ReplyActivity(QNetworkReply* reply) : _reply(reply) {}

    bool await_ready() const noexcept { return !_reply || _reply->isFinished() || _reply->bytesAvailable() > 0; }

    void await_suspend(std::coroutine_handle<> handle)
    {
        _handle = handle;
        _readyRead = QObject::connect(_reply, &QNetworkReply::readyRead, _reply, [this] { Resume(); });
        _finished = QObject::connect(_reply, &QNetworkReply::finished, _reply, [this] { Resume(); });
        _destroyed = QObject::connect(_reply, &QObject::destroyed, [this] { Resume(); });
    }

    void await_resume() const noexcept {}

private:
    void Resume()
    {
        QObject::disconnect(_readyRead);
        QObject::disconnect(_finished);
        QObject::disconnect(_destroyed);
        _handle.resume();
    }

    QPointer<QNetworkReply> _reply;
    std::coroutine_handle<> _handle;
    QMetaObject::Connection _readyRead, _finished, _destroyed;
};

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
    const int status = StatusOf(reply);
    if (status != 0 && (status < 200 || status > 299))
        return HttpError(QStringLiteral("The server answered %1.").arg(StatusText(reply, status)), status);
    if (reply->error() == QNetworkReply::OperationCanceledError)
        return HttpError(QStringLiteral("The request to %1 timed out.").arg(reply->url().toDisplayString()));
    return HttpError(reply->errorString(), status);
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
    if (!reply->isFinished())
        reply->abort();
    reply->deleteLater();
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
        co_await ReplyActivity(_reply);
    }
}

// ---- HttpClient

HttpClient::HttpClient()
    // A transfer's coroutine resumes inside the reply's own signal and may end there, releasing the last owner of
    // the manager: deleting the manager (and with it the reply) at that point would pull the reply out from under
    // its signal, so the manager is always released through the event loop.
    : _manager(new QNetworkAccessManager, [](QNetworkAccessManager* manager) { manager->deleteLater(); }),
      _timeout(std::chrono::milliseconds(g_defaultTimeoutMs.load()))
{
    _manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

HttpClient::~HttpClient() = default;

void HttpClient::SetDefaultTimeout(std::chrono::milliseconds timeout)
{
    g_defaultTimeoutMs.store(timeout.count());
}

std::chrono::milliseconds HttpClient::DefaultTimeoutValue()
{
    return std::chrono::milliseconds(g_defaultTimeoutMs.load());
}

void HttpClient::SetMaxTextBytes(qint64 bytes)
{
    g_maxTextBytes.store(bytes);
}

QByteArray HttpClient::UserAgent()
{
    return QByteArrayLiteral("Velmora/" VELMORA_VERSION);
}

QNetworkReply* HttpClient::Start(const QString& url)
{
    // Addresses come from repositories nobody here controls: only the web is read, never a local file (file:),
    // a resource (qrc:) or anything else Qt's network layer would otherwise open.
    const QUrl address(url);
    const QString scheme = address.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        throw HttpError(QStringLiteral("\"%1\" is not a web address.").arg(url));
    QNetworkRequest request{address};
    request.setHeader(QNetworkRequest::UserAgentHeader, UserAgent());
    request.setTransferTimeout(int(_timeout.count()));
    return _manager->get(request);
}

QCoro::Task<QByteArray> HttpClient::GetUtf8Async(QString url)
{
    QNetworkReply* reply = Start(url);
    auto manager = _manager; // keeps the manager alive while this transfer runs
    // A document is read whole into memory: one that grows past the limit (a server that never stops sending)
    // is cut off rather than allowed to exhaust the memory.
    const qint64 limit = g_maxTextBytes.load();
    bool tooLarge = false;
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, limit, &tooLarge](qint64 received, qint64) {
        if (received > limit && !tooLarge) {
            tooLarge = true;
            reply->abort();
        }
    });
    co_await qCoro(reply).waitForFinished();
    if (tooLarge) {
        Release(reply);
        throw HttpError(QStringLiteral("The document at %1 is larger than %2 MB.").arg(url).arg(limit / (1024 * 1024)));
    }
    if (Failed(reply)) {
        HttpError error = FailureOf(reply);
        Release(reply);
        throw error;
    }
    QByteArray body = reply->readAll();
    Release(reply);
    co_return Text::FromUtf8Lossy(std::move(body));
}

QCoro::Task<QString> HttpClient::GetStringAsync(QString url)
{
    const QByteArray utf8 = co_await GetUtf8Async(std::move(url));
    co_return QString::fromUtf8(utf8);
}

QCoro::Task<std::unique_ptr<HttpResponse>> HttpClient::GetAsync(QString url)
{
    QNetworkReply* reply = Start(url);
    auto manager = _manager;
    // Wait for the final response's headers: the first data or the end, skipping any redirect that is followed.
    for (;;) {
        co_await ReplyActivity(reply);
        if (reply->isFinished())
            break;
        if (reply->bytesAvailable() > 0 && !IsRedirect(StatusOf(reply)))
            break;
        if (reply->bytesAvailable() > 0)
            reply->readAll(); // body of a redirect that is being followed
    }
    if (Failed(reply)) {
        HttpError error = FailureOf(reply);
        Release(reply);
        throw error;
    }
    co_return std::unique_ptr<HttpResponse>(new HttpResponse(std::move(manager), reply));
}

} // namespace Velmora::Platform
