#pragma once

#include "TrackedApp.h"

namespace Velmora {

// A tracked application for which a repository offers a newer version. Never written to disk.
struct UpdateableApp : TrackedApp
{
    QString NewVersion;

    // "1.2 ➔ 1.3": the installed version, the arrow between two blanks, the new version.
    QString VersionProgress() const { return InstalledVersion + QStringLiteral(" \u2794 ") + NewVersion; }
};

} // namespace Velmora
