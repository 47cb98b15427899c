#pragma once

#include "Services/Feeds/FeedFormat.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;

namespace Velmora::Shell {

// The one way a repository's pictures (icons, banners, screenshots) reach the view. The views never hand a
// repository's address to the engine: they ask for "image://repository/...", whose bytes come from our own picture
// service (RepositoryPictures: the HTTP client's rules, a size limit, a disk copy of each picture seen), and are
// decoded off the interface thread within bounds on pixels and memory. The engine itself is given no network at all, so nothing a
// text names is ever fetched by it.
class RepositoryImages : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Images)
    QML_SINGLETON
public:
    // A picture's body larger than this is refused: by its declared length before it is read, else by counting.
    static constexpr qint64 MaxImageBytes = Feed::MaxPictureBytes;
    // A picture whose header declares more pixels than this is not decoded (4096 by 4096).
    static constexpr qint64 MaxImagePixels = 4096LL * 4096;
    // What Qt's decoders may allocate for one picture, in megabytes.
    static constexpr int DecoderAllocationLimitMb = 128;
    // An SVG picture is drawn only up to this size (its drawing tree grows with the document); a compressed one
    // (svgz), whose real size is unknown until it is unpacked, never.
    static constexpr qint64 MaxSvgBytes = 1024 * 1024;

    using QObject::QObject;

    // Gives the engine the image provider and an engine network that refuses every request. Call before the
    // engine loads the views.
    static void Install(QQmlEngine& engine);

    // The address the views show for an image text: empty for none, the application's own packaged files as they
    // are, anything else through the provider (which reads only web addresses).
    Q_INVOKABLE static QString address(const QString& source);
    // The repository address an image address of the provider stands for (empty when it is none).
    static QString SourceOf(const QString& imageId);

    // Decodes a picture's bytes, scaled down to what `requested` calls for (when valid), within the bounds above.
    // A refused or broken picture gives a null image and the reason.
    static QImage Decode(const QByteArray& bytes, QSize requested, QString* failure);
};

} // namespace Velmora::Shell
