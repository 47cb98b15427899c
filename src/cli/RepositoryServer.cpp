/*
 * Serves the files of one folder over HTTP on the loopback address, read-only. handleRequest
 * accepts GET and HEAD, maps the encoded URL path to a file with Resolve, and answers with the
 * body, the content type and validators, or with 304 when Unchanged finds the client's copy
 * current. Each request is logged to standard error as method, path and status. The folder is made
 * canonical once, in the constructor; an empty root makes Resolve refuse every path, and
 * missingHandler also answers 404.
 */
#include "RepositoryServer.h"

#include "Output.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QLocale>
#include <QMetaEnum>
#include <QUrl>

namespace Velmora::Cli {

// canonicalFilePath is empty for a folder that does not exist, and the server then answers every
// path with Not Found.
RepositoryServer::RepositoryServer(const QString& folder, QObject* parent)
    : QAbstractHttpServer(parent), _root(QFileInfo(folder).canonicalFilePath())
{
}

quint16 RepositoryServer::Listen(quint16 port)
{
    // Binding to loopback only keeps other machines from connecting. The value returned is
    // whatever listen reports for the port.
    return listen(QHostAddress::LocalHost, port);
}

QByteArray RepositoryServer::ContentTypeOf(const QString& fileName)
{
    static const QHash<QString, QByteArray> types = {
        {QStringLiteral("json"), "application/json; charset=utf-8"},
        {QStringLiteral("png"), "image/png"},
        {QStringLiteral("jpg"), "image/jpeg"},
        {QStringLiteral("jpeg"), "image/jpeg"},
        {QStringLiteral("gif"), "image/gif"},
        {QStringLiteral("webp"), "image/webp"},
        {QStringLiteral("bmp"), "image/bmp"},
        {QStringLiteral("ico"), "image/x-icon"},
        {QStringLiteral("svg"), "image/svg+xml"},
        {QStringLiteral("md"), "text/markdown; charset=utf-8"},
        {QStringLiteral("txt"), "text/plain; charset=utf-8"},
        {QStringLiteral("html"), "text/html; charset=utf-8"},
        {QStringLiteral("htm"), "text/html; charset=utf-8"},
        {QStringLiteral("css"), "text/css; charset=utf-8"},
        {QStringLiteral("xml"), "application/xml"},
        {QStringLiteral("zip"), "application/zip"},
        {QStringLiteral("xap"), "application/x-silverlight-app"},
        {QStringLiteral("appx"), "application/appx"},
        {QStringLiteral("appxbundle"), "application/appxbundle"},
        {QStringLiteral("msix"), "application/msix"},
        {QStringLiteral("msixbundle"), "application/msixbundle"},
        {QStringLiteral("cer"), "application/pkix-cert"},
    };
    // The suffix is lowercased and taken after the last dot, so "ICON.PNG" gives image/png and
    // "a.tar.gz" looks up "gz". An unknown suffix, or none, gives application/octet-stream.
    return types.value(QFileInfo(fileName).suffix().toLower(), QByteArrayLiteral("application/octet-stream"));
}

QString RepositoryServer::Resolve(const QString& encodedPath) const
{
    // Each segment is decoded on its own, so a "%2F" that decodes to '/' stays inside its segment
    // and is refused instead of splitting the path. Empty and "." segments are dropped:
    // "/apps//x/./a.json" becomes apps/x/a.json, while "/" alone leaves nothing and resolves to
    // nothing.
    if (_root.isEmpty() || !encodedPath.startsWith(QLatin1Char('/')))
        return QString();
    QStringList segments;
    for (const QString& encoded : encodedPath.mid(1).split(QLatin1Char('/'))) {
        const QString segment = QUrl::fromPercentEncoding(encoded.toUtf8());
        // A decoded separator, a NUL or a dot segment could lead elsewhere than the path says.
        if (segment == QLatin1String("..") || segment.contains(QLatin1Char('/')) || segment.contains(QChar(0)))
            return QString();
        if (segment.isEmpty() || segment == QLatin1String("."))
            continue;
        segments.append(segment);
    }
    if (segments.isEmpty())
        return QString();
    const QFileInfo info(_root + QLatin1Char('/') + segments.join(QLatin1Char('/')));
    // Only regular files are served, so a folder never gets a listing.
    if (!info.isFile())
        return QString();
    // Links inside the folder may point anywhere; only what really lies inside it is served.
    const QString canonical = info.canonicalFilePath();
    if (!canonical.startsWith(_root + QLatin1Char('/')))
        return QString();
    return canonical;
}

QByteArray RepositoryServer::EntityTag(qint64 size, const QDateTime& modified)
{
    // The tag is the size and the modification time in milliseconds, both in hex and quoted, so a
    // 255-byte file gives a tag that starts with "ff-". It changes whenever either value changes.
    return '"' + QByteArray::number(size, 16) + '-' + QByteArray::number(modified.toMSecsSinceEpoch(), 16) + '"';
}

QByteArray RepositoryServer::HttpDate(const QDateTime& time)
{
    // The C locale gives English day and month names whatever the user's locale is, and the time
    // is converted to UTC to match the literal GMT.
    return QLocale::c().toString(time.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toLatin1();
}

bool RepositoryServer::Unchanged(const QHttpServerRequest& request, const QByteArray& etag, const QDateTime& modified)
{
    // A client's list of tags wins over its date.
    const QByteArray tags = request.value(QByteArrayLiteral("If-None-Match"));
    // Tags are split on commas and trimmed, and a weak "W/" prefix is stripped before comparing;
    // "*" matches any file. Once this header is present, the date is not looked at, even when no
    // tag matches.
    if (!tags.isEmpty()) {
        for (QByteArray tag : tags.split(',')) {
            tag = tag.trimmed();
            if (tag.startsWith("W/"))
                tag = tag.mid(2);
            if (tag == "*" || tag == etag)
                return true;
        }
        return false;
    }
    const QByteArray since = request.value(QByteArrayLiteral("If-Modified-Since")).trimmed();
    if (since.isEmpty())
        return false;
    // The date is parsed with the same pattern that HttpDate writes; any other form fails to parse
    // and counts as changed, which sends the full response. It is then marked as UTC because the
    // text says GMT.
    QDateTime date =
        QLocale::c().toDateTime(QString::fromLatin1(since), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"));
    if (!date.isValid())
        return false;
    date.setTimeSpec(Qt::UTC);
    // The header has whole seconds.
    return modified.toSecsSinceEpoch() <= date.toSecsSinceEpoch();
}

bool RepositoryServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    // The path is kept fully encoded so that Resolve can do its own decoding, one segment at a
    // time.
    const QString path = request.url().path(QUrl::FullyEncoded);
    QHttpServerResponder responder = makeResponder(request, socket);
    using Status = QHttpServerResponder::StatusCode;
    using Method = QHttpServerRequest::Method;
    const bool head = request.method() == Method::Head;

    Status status = Status::Ok;
    // Any other method gets 405 with a short plain-text body.
    if (request.method() != Method::Get && !head) {
        status = Status::MethodNotAllowed;
        responder.write(QByteArrayLiteral("Method Not Allowed\n"), "text/plain; charset=utf-8", status);
    } else if (const QString file = Resolve(path); file.isEmpty()) {
        status = Status::NotFound;
        responder.write(QByteArrayLiteral("Not Found\n"), "text/plain; charset=utf-8", status);
    } else {
        QFile input(file);
        // A path that resolves but cannot be opened is answered the same way as one that does not
        // exist.
        if (!input.open(QIODevice::ReadOnly)) {
            status = Status::NotFound;
            responder.write(QByteArrayLiteral("Not Found\n"), "text/plain; charset=utf-8", status);
        } else {
            // Validators let a client that keeps a copy ask whether it changed; an unchanged file is answered
            // 304 without its body.
            const QDateTime modified = QFileInfo(input).lastModified().toUTC();
            const QByteArray etag = EntityTag(input.size(), modified);
            const QByteArray lastModified = HttpDate(modified);
            // HEAD is never answered 304, so it always receives the full headers. A GET with
            // matching validators gets the ETag and Last-Modified headers but no Content-Type or
            // Content-Length, and an empty body.
            if (!head && Unchanged(request, etag, modified))
                status = Status::NotModified;
            responder.writeStatusLine(status);
            responder.writeHeader(QByteArrayLiteral("ETag"), etag);
            responder.writeHeader(QByteArrayLiteral("Last-Modified"), lastModified);
            if (status == Status::NotModified) {
                responder.writeBody(QByteArray());
            } else {
                responder.writeHeader(QByteArrayLiteral("Content-Type"), ContentTypeOf(file));
                responder.writeHeader(QByteArrayLiteral("Content-Length"), QByteArray::number(input.size()));
                // For HEAD, Content-Length still gives the file's size while the body is empty;
                // for GET, the whole file is read into memory.
                responder.writeBody(head ? QByteArray() : input.readAll());
            }
        }
    }
    // valueToKey gives the enumerator name, such as "Get", which is uppercased to "GET"; an
    // unknown value gives null and is logged as "?". A line reads like "GET /apps/a.json 200",
    // with the path still percent-encoded and passed through Printable by Err.
    const char* method = QMetaEnum::fromType<Method>().valueToKey(int(request.method()));
    Err(QStringLiteral("%1 %2 %3\n")
            .arg(QString::fromLatin1(method ? method : "?").toUpper(), path)
            .arg(int(status)));
    // Returning true tells the base class that this request has been answered here.
    return true;
}

void RepositoryServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    makeResponder(request, socket).write(QByteArrayLiteral("Not Found\n"), "text/plain; charset=utf-8",
                                         QHttpServerResponder::StatusCode::NotFound);
}

} // namespace Velmora::Cli
