#include "RepositoryImages.h"

#include "Platform/Async.h"
#include "Platform/Error.h"
#include "Services/Pictures/RepositoryPictures.h"

#include <QBuffer>
#include <QFuture>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlEngine>
#include <QQmlNetworkAccessManagerFactory>
#include <QQuickAsyncImageProvider>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>

namespace Velmora::Shell {

using namespace Velmora::Platform;

namespace {

const QString ProviderId = QStringLiteral("repository");
const QString ProviderPrefix = QStringLiteral("image://repository/");
// The files packaged with the application: read by the engine itself, they are ours.
const QString PackagedFilesRoot = QStringLiteral("qrc:/packaged/");

class PictureResponse;

// One picture asked for: filled in by the interface thread (the transfer) and a pool thread (the decoding), read
// by the engine's image thread through the response, which may be let go at any point.
struct ImageJob
{
    QString Url;
    QSize Requested;
    std::atomic<bool> Cancelled{false};
    std::recursive_mutex Lock;
    PictureResponse* Response = nullptr; // while it lives
    QImage Image;
    QString Failure;

    void Finish(QImage image, QString failure);
};

class PictureResponse : public QQuickImageResponse
{
public:
    explicit PictureResponse(std::shared_ptr<ImageJob> job) : _job(std::move(job))
    {
        std::lock_guard lock(_job->Lock);
        _job->Response = this;
    }

    ~PictureResponse() override
    {
        std::lock_guard lock(_job->Lock);
        _job->Response = nullptr;
        _job->Cancelled = true;
    }

    QQuickTextureFactory* textureFactory() const override
    {
        std::lock_guard lock(_job->Lock);
        return QQuickTextureFactory::textureFactoryForImage(_job->Image);
    }

    QString errorString() const override
    {
        std::lock_guard lock(_job->Lock);
        return _job->Failure;
    }

    void cancel() override { _job->Cancelled = true; }

private:
    std::shared_ptr<ImageJob> _job;
};

void ImageJob::Finish(QImage image, QString failure)
{
    std::lock_guard lock(Lock);
    Image = std::move(image);
    Failure = std::move(failure);
    if (Response)
        Q_EMIT Response->finished();
}

// Fetches on the interface thread, where the picture service lives, and decodes off it.
QCoro::Task<> FetchAsync(std::shared_ptr<RepositoryPictures> pictures, std::shared_ptr<ImageJob> job)
{
    QByteArray bytes;
    try {
        if (job->Cancelled)
            co_return;
        bytes = co_await pictures->FetchAsync(job->Url, RepositoryImages::MaxImageBytes);
    } catch (const Error& error) {
        job->Finish({}, job->Url + QStringLiteral(": ") + error.Message());
        co_return;
    } catch (const std::exception& error) {
        job->Finish({}, job->Url + QStringLiteral(": ") + QString::fromUtf8(error.what()));
        co_return;
    }
    if (job->Cancelled)
        co_return;
    Run([job, bytes = std::move(bytes)] {
        if (job->Cancelled)
            return;
        QString failure;
        QImage image = RepositoryImages::Decode(bytes, job->Requested, &failure);
        job->Finish(std::move(image), failure.isEmpty() ? QString() : job->Url + QStringLiteral(": ") + failure);
    });
}

// Lives on the interface thread with the picture service the transfers use.
class ImageFetcher : public QObject
{
public:
    ImageFetcher() : Pictures(std::make_shared<RepositoryPictures>()) {}
    std::shared_ptr<RepositoryPictures> Pictures;
};

class RepositoryImageProvider : public QQuickAsyncImageProvider
{
public:
    RepositoryImageProvider() : _fetcher(std::make_unique<ImageFetcher>()) {}

    // Called on the engine's image thread.
    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override
    {
        auto job = std::make_shared<ImageJob>();
        job->Url = RepositoryImages::SourceOf(id);
        job->Requested = requestedSize;
        auto* response = new PictureResponse(job);
        QMetaObject::invokeMethod(
            _fetcher.get(), [pictures = _fetcher->Pictures, job] { FetchAsync(pictures, job); }, Qt::QueuedConnection);
        return response;
    }

private:
    std::unique_ptr<ImageFetcher> _fetcher;
};

// A request the engine's own network refuses.
class RefusedReply : public QNetworkReply
{
public:
    RefusedReply(QNetworkAccessManager::Operation operation, const QNetworkRequest& request, QObject* parent)
        : QNetworkReply(parent)
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(operation);
        open(ReadOnly | Unbuffered); // before the error: opening clears a device's error text
        setError(ContentAccessDenied,
                 QStringLiteral("The view reaches no network itself: %1").arg(request.url().toDisplayString()));
        setFinished(true);
        QMetaObject::invokeMethod(
            this,
            [this] {
                Q_EMIT errorOccurred(error());
                Q_EMIT finished();
            },
            Qt::QueuedConnection);
    }

    void abort() override {}
    qint64 bytesAvailable() const override { return 0; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
};

class RefusingNetworkAccessManager : public QNetworkAccessManager
{
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request, QIODevice*) override
    {
        return new RefusedReply(operation, request, this);
    }
};

class RefusingNetworkFactory : public QQmlNetworkAccessManagerFactory
{
public:
    QNetworkAccessManager* create(QObject* parent) override { return new RefusingNetworkAccessManager(parent); }
};

// The size to decode a picture of `size` at for a view that asks for `requested`: covering it (never larger than
// the picture), or fitting in it when covering would take more than twice its area (a very long picture).
QSize TargetSize(QSize size, QSize requested)
{
    const bool width = requested.width() > 0, height = requested.height() > 0;
    if (!width && !height)
        return size;
    const double kx = width ? double(requested.width()) / size.width() : 0;
    const double ky = height ? double(requested.height()) / size.height() : 0;
    double k = !width ? ky : !height ? kx : std::max(kx, ky);
    if (width && height && k * size.width() * k * size.height() > 2.0 * requested.width() * requested.height())
        k = std::min(kx, ky);
    if (k >= 1)
        return size;
    return QSize(std::max(1, int(std::lround(size.width() * k))), std::max(1, int(std::lround(size.height() * k))));
}

// Whether the bytes are an SVG document (or any XML a plugin might draw), with or without a plugin to read it.
bool LooksLikeMarkup(const QByteArray& bytes)
{
    qsizetype i = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n'))
        ++i;
    return i < bytes.size() && bytes[i] == '<';
}

} // namespace

void RepositoryImages::Install(QQmlEngine& engine)
{
    // Qt's own ceiling on what a decoder may allocate for one picture (its default is 256 MB).
    QImageReader::setAllocationLimit(DecoderAllocationLimitMb);
    static RefusingNetworkFactory factory;
    engine.setNetworkAccessManagerFactory(&factory);
    engine.addImageProvider(ProviderId, new RepositoryImageProvider);
}

QString RepositoryImages::address(const QString& source)
{
    if (source.isEmpty())
        return QString();
    if (source.startsWith(PackagedFilesRoot) && !source.contains(QLatin1String("..")))
        return source;
    return ProviderPrefix +
           QString::fromLatin1(source.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString RepositoryImages::SourceOf(const QString& imageId)
{
    const auto decoded = QByteArray::fromBase64Encoding(
        imageId.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? QString::fromUtf8(*decoded) : QString();
}

QImage RepositoryImages::Decode(const QByteArray& bytes, QSize requested, QString* failure)
{
    auto fail = [failure](const QString& reason) {
        if (failure)
            *failure = reason;
        return QImage();
    };
    if (bytes.startsWith("\x1F\x8B"))
        return fail(QStringLiteral("compressed pictures (svgz) are not drawn."));
    if (LooksLikeMarkup(bytes) && bytes.size() > MaxSvgBytes)
        return fail(QStringLiteral("an SVG picture of %1 bytes is larger than the %2 drawn.")
                        .arg(bytes.size())
                        .arg(MaxSvgBytes));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    if (reader.format().isEmpty())
        return fail(QStringLiteral("not a picture that can be read."));
    if (reader.format().startsWith("svgz"))
        return fail(QStringLiteral("compressed pictures (svgz) are not drawn."));
    // The header alone: a picture is judged by the pixels it declares before any of them is decoded.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return fail(QStringLiteral("the picture declares no size."));
    if (qint64(size.width()) * size.height() > MaxImagePixels)
        return fail(QStringLiteral("the picture declares %1 by %2 pixels, more than %3 in all.")
                        .arg(size.width())
                        .arg(size.height())
                        .arg(MaxImagePixels));
    const QSize target = TargetSize(size, requested);
    if (target != size)
        reader.setScaledSize(target);
    QImage image = reader.read();
    if (image.isNull())
        return fail(reader.errorString());
    return image;
}

} // namespace Velmora::Shell
