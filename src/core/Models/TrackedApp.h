#pragma once

#include "DateTime.h"
#include "Platform/ResourceLoader.h"

#include <QString>

namespace Velmora {

// One application whose package Velmora handed to the system's installer, as remembered in installed_apps.json.
// A null QString is an unset text.
struct TrackedApp
{
    QString Id;
    QString Name;
    QString Icon;
    QString InstalledVersion;
    QString RepositoryUrl;
    QString AppUrl;
    DateTime InstallDate; // when the record was made; 0001-01-01T00:00:00 of unspecified kind until set

    // The label "Версия: " followed by the installed version, for the installed list; in the English interface the
    // label is in English.
    QString InstalledVersionText() const
    {
        return Platform::ResourceLoader::GetString(QStringLiteral("InstalledVersionLabel")) + InstalledVersion;
    }
};

} // namespace Velmora
