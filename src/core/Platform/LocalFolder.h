#pragma once

#include <QByteArray>
#include <QString>

namespace Velmora::Platform {

// The application's local folder: every file the application keeps (registry, installed list, settings,
// downloaded packages) lives directly inside it.
class LocalFolder
{
public:
    // The folder in use: the one set with SetPath, else the platform's per-user application data location.
    static QString Path();
    // Uses another folder (the programs' --data-dir); it is created when missing.
    static void SetPath(const QString& path);
    // A number that changes whenever SetPath moves to another folder: what was read from the folder in use can be
    // checked against it without taking and comparing the path.
    static quint64 PathVersion() noexcept;

    // The one place that turns a name from outside (a download's file name, a repository's "app_file") into a path:
    // only the last plain segment of the name is kept, so the file always lands directly inside `folder`. Throws
    // Error when no plain name remains ("", ".", "..", or a name ending in a separator).
    static QString PathInFolder(const QString& folder, const QString& outsideName);
    // The last plain segment of an outside name, or an empty text when there is none.
    static QString PlainName(const QString& outsideName);

    static bool Exists(const QString& name);
    // The whole file as valid UTF-8; throws Error when the file is missing or unreadable.
    static QByteArray ReadText(const QString& name);
    // Replaces the whole file atomically: a temporary is written, then renamed over the old file. Throws Error.
    static void WriteText(const QString& name, const QByteArray& utf8);
    static void Delete(const QString& name);

    // Writes `utf8` to the absolute `path` atomically. Throws Error.
    static void WriteFileAtomically(const QString& path, const QByteArray& utf8);
};

} // namespace Velmora::Platform
