#include "LocalFolder.h"

#include "Error.h"
#include "Text.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSaveFile>
#include <QStandardPaths>

#include <atomic>

namespace Velmora::Platform {

namespace {

QMutex g_pathMutex;
QString g_path;
std::atomic<quint64> g_pathVersion{0};

} // namespace

QString LocalFolder::Path()
{
    QMutexLocker lock(&g_pathMutex);
    if (g_path.isEmpty()) {
        g_path = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        if (g_path.isEmpty())
            g_path = QDir::homePath() + QStringLiteral("/.local/share/velmora");
        QDir().mkpath(g_path);
    }
    return g_path;
}

void LocalFolder::SetPath(const QString& path)
{
    const QString absolute = QDir(path).absolutePath();
    QDir().mkpath(absolute);
    QMutexLocker lock(&g_pathMutex);
    if (g_path != absolute) {
        g_path = absolute;
        ++g_pathVersion;
    }
}

quint64 LocalFolder::PathVersion() noexcept
{
    return g_pathVersion.load();
}

QString LocalFolder::PlainName(const QString& outsideName)
{
    QString name = outsideName;
    const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (cut >= 0)
        name = name.mid(cut + 1);
    name = name.trimmed();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return QString();
    }
    return name;
}

QString LocalFolder::PathInFolder(const QString& folder, const QString& outsideName)
{
    const QString name = PlainName(outsideName);
    if (name.isEmpty())
        throw Error(QStringLiteral("\"%1\" is not a usable file name.").arg(outsideName));
    return QDir(folder).filePath(name);
}

bool LocalFolder::Exists(const QString& name)
{
    return QFile::exists(PathInFolder(Path(), name));
}

QByteArray LocalFolder::ReadText(const QString& name)
{
    QFile file(PathInFolder(Path(), name));
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot read %1: %2").arg(name, file.errorString()));
    return Text::FromUtf8Lossy(file.readAll());
}

void LocalFolder::WriteText(const QString& name, const QByteArray& utf8)
{
    WriteFileAtomically(PathInFolder(Path(), name), utf8);
}

void LocalFolder::WriteFileAtomically(const QString& path, const QByteArray& utf8)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    if (file.write(utf8) != utf8.size() || !file.commit())
        throw Error(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
}

void LocalFolder::Delete(const QString& name)
{
    QFile::remove(PathInFolder(Path(), name));
}

} // namespace Velmora::Platform
