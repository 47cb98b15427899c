#pragma once

#include <QString>

namespace Velmora {

// One downloadable version of an application.
struct AppVersionInfo
{
    QString Version;
    QString DownloadUrl;
    QString Sha256 = QString(); // the package's checksum, lower-case hexadecimal; empty when the feed gives none
};

} // namespace Velmora
