#pragma once

// Shared set-up of the fuzz targets: a core application object (the readers use Qt's text and file classes, the
// registry reader a nested event loop), a private local folder and an English interface, made once per process.

#include "Platform/ApplicationLanguages.h"
#include "Platform/LocalFolder.h"
#include "Platform/LocalSettings.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace VelmoraFuzz {

inline void InitializeOnce(int* argc, char*** argv)
{
    static QCoreApplication application(*argc, *argv);
    static QTemporaryDir folder;
    Velmora::Platform::LocalFolder::SetPath(folder.path());
    Velmora::Platform::LocalSettings::Reload();
    Velmora::Platform::ApplicationLanguages::SetSessionOverride(QString());
    Velmora::Platform::ApplicationLanguages::SetPlatformLanguages({QStringLiteral("en-US")});
}

inline QByteArray Bytes(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// The input as text: the readers meet outside text after a lossy UTF-8 decoding.
inline QString Text(const std::uint8_t* data, std::size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}

// A record's checksums are empty or 64 lower-case hexadecimal digits, whatever the feed gave.
inline bool IsChecksum(const QString& text)
{
    if (text.isEmpty())
        return true;
    if (text.size() != 64)
        return false;
    for (const QChar c : text) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

template <typename Record>
inline bool ChecksumsAreSound(const Record& app)
{
    if (!IsChecksum(app.Sha256) || (app.DownloadUrl.isEmpty() && !app.Sha256.isEmpty()))
        return false;
    for (const auto& version : app.Versions) {
        if (!IsChecksum(version.Sha256))
            return false;
    }
    return true;
}

// Splits the input at its first NUL byte into two texts (the second empty when there is none).
inline std::pair<QString, QString> TwoTexts(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = Bytes(data, size);
    const qsizetype cut = bytes.indexOf('\0');
    if (cut < 0)
        return {QString::fromUtf8(bytes), QString()};
    return {QString::fromUtf8(bytes.left(cut)), QString::fromUtf8(bytes.mid(cut + 1))};
}

} // namespace VelmoraFuzz

#define VELMORA_FUZZ_INITIALIZE                                                                                       \
    extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)                                                      \
    {                                                                                                                 \
        VelmoraFuzz::InitializeOnce(argc, argv);                                                                      \
        return 0;                                                                                                     \
    }
