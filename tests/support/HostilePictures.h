#pragma once

// Pictures a hostile repository serves: small files whose headers declare huge images, drawings of very many
// shapes, animations of very many frames. Made on the spot, so no bomb is ever stored.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

namespace HostilePictures {

inline QByteArray Png(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(0x2b, 0x57, 0x9a));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

inline quint32 Crc32(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline void PutBigEndian(QByteArray& bytes, qsizetype at, quint32 value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[at + i] = char((value >> (8 * (size - 1 - i))) & 0xFF);
}

// A small, valid PNG whose header (with a correct checksum) declares width by height.
inline QByteArray PngDeclaring(quint32 width, quint32 height)
{
    QByteArray png = Png(4, 4);
    // Signature (8), IHDR length (4), "IHDR" (4), width, height, 5 more bytes, then the checksum of type and data.
    PutBigEndian(png, 16, width, 4);
    PutBigEndian(png, 20, height, 4);
    PutBigEndian(png, 29, Crc32(png.mid(12, 17)), 4);
    return png;
}

// A progressive grey JPEG of a few hundred bytes whose frame header declares width by height: a decoder that
// trusts it keeps every coefficient of the whole picture in memory.
inline QByteArray ProgressiveGreyJpegDeclaring(quint16 width, quint16 height)
{
    QImage image(8, 8, QImage::Format_Grayscale8);
    image.fill(128);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    writer.setQuality(10);
    writer.write(image);
    QByteArray jpeg = buffer.data();
    const qsizetype frame = jpeg.indexOf("\xFF\xC2");
    if (frame >= 0) {
        // Marker (2), length (2), precision (1), height (2), width (2).
        PutBigEndian(jpeg, frame + 5, height, 2);
        PutBigEndian(jpeg, frame + 7, width, 2);
    }
    return jpeg;
}

// An SVG drawing of `count` rectangles.
inline QByteArray RectanglesSvg(int count)
{
    QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1000\" height=\"1000\">\n";
    svg.reserve(svg.size() + qsizetype(count) * 48);
    for (int i = 0; i < count; ++i)
        svg += "<rect x=\"" + QByteArray::number(i % 1000) + "\" y=\"" + QByteArray::number(i / 1000 % 1000) +
               "\" width=\"1\" height=\"1\"/>\n";
    return svg + "</svg>\n";
}

// A GIF of one pixel shown in `frames` frames.
inline QByteArray ManyFrameGif(int frames)
{
    QByteArray gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xFF\xFF\xFF", 19);
    const QByteArray frame("\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00", 15);
    gif.reserve(gif.size() + qsizetype(frames) * frame.size() + 1);
    for (int i = 0; i < frames; ++i)
        gif += frame;
    return gif + ';';
}

} // namespace HostilePictures
