#pragma once

#include "AppVersionInfo.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace Velmora {

// One application offered by a repository. Records are shared, not copied: the catalog cache, the lists the pages
// show and the details page hold the same object (AppItemPtr). A null QString is an unset text; every consumer
// treats unset and empty alike, only the command line's JSON output tells them apart.
struct AppItem
{
    QString Id;
    QString Name;
    QString Summary;
    QString Description;
    QString Icon;
    QString Banner;
    QString Publisher;
    QString DownloadUrl;
    QString Sha256; // the checksum of the package at DownloadUrl, lower-case hexadecimal; empty when unknown
    QString CertificateUrl;
    QString Size;
    QString Version;
    QString MinVersion;
    QString Category;
    QString BaseUrl;
    QString AppUrl;
    QString EntryJsonUrl;
    QString OS;
    QString AppType;
    QStringList Capabilities;
    QList<AppVersionInfo> Versions; // newest first once read
    QStringList Screenshots;
};

using AppItemPtr = std::shared_ptr<AppItem>;

} // namespace Velmora
