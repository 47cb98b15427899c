#pragma once

#include <QString>

namespace Velmora {

// One downloadable version of an application.
struct AppVersionInfo
{
    QString Version;
    QString DownloadUrl;
};

} // namespace Velmora
