#include "ApplicationLanguages.h"

#include "Json.h"
#include "LocalFolder.h"

#include <QLocale>
#include <QMutex>

namespace Velmora::Platform {

namespace {

QMutex g_mutex;
QString g_session;
QStringList g_platform;
// The persisted override as last read or written, and the folder it belongs to.
QString g_persisted;
QString g_persistedFolder;
bool g_persistedKnown = false;

QString ReadPersistedFile()
{
    try {
        if (!LocalFolder::Exists(QString::fromLatin1(ApplicationLanguages::FileName)))
            return QString();
        const auto root = Json::TryParse(LocalFolder::ReadText(QString::fromLatin1(ApplicationLanguages::FileName)));
        if (!root || !root->IsObject())
            return QString();
        const auto value = root->GetObject().TryGet(std::string_view("PrimaryLanguageOverride"));
        return value && value->IsString() ? value->GetString() : QString();
    } catch (const Error&) {
        return QString();
    }
}

QString ReadPersisted()
{
    const QString folder = LocalFolder::Path();
    QMutexLocker lock(&g_mutex);
    if (!g_persistedKnown || g_persistedFolder != folder) {
        g_persisted = ReadPersistedFile();
        g_persistedFolder = folder;
        g_persistedKnown = true;
    }
    return g_persisted;
}

void Remember(const QString& tag)
{
    QMutexLocker lock(&g_mutex);
    g_persisted = tag;
    g_persistedFolder = LocalFolder::Path();
    g_persistedKnown = true;
}

} // namespace

QString ApplicationLanguages::PrimaryLanguageOverride()
{
    {
        QMutexLocker lock(&g_mutex);
        if (!g_session.isEmpty())
            return g_session;
    }
    return ReadPersisted();
}

void ApplicationLanguages::SetPrimaryLanguageOverride(const QString& tag)
{
    const QString name = QString::fromLatin1(FileName);
    // In force for this run at once, even when it cannot be kept; a start that finds it kept already writes nothing
    // (a folder that cannot be written still starts in its language).
    const bool kept = ReadPersistedFile() == tag;
    Remember(tag);
    if (kept)
        return;
    // The same rules as the other state files: changed under its lock, and a link, a pipe, a device or a folder in
    // its place is kept aside (never written through, never opened) before a fresh file is written.
    LocalFolder::StateLock fileLock{name};
    try {
        LocalFolder::ReadStateFile(name);
    } catch (const Error& error) {
        LocalFolder::KeepAside(name, error.Message());
    }
    if (tag.isEmpty()) {
        LocalFolder::Delete(name);
        return;
    }
    Json::Writer writer;
    writer.BeginObject().Key(std::string_view("PrimaryLanguageOverride")).String(tag).EndObject();
    LocalFolder::WriteText(name, writer.Bytes());
}

void ApplicationLanguages::SetSessionOverride(const QString& tag)
{
    QMutexLocker lock(&g_mutex);
    g_session = tag;
}

QStringList ApplicationLanguages::PlatformLanguages()
{
    {
        QMutexLocker lock(&g_mutex);
        if (!g_platform.isEmpty())
            return g_platform;
    }
    static const QStringList system = [] {
        QStringList languages = QLocale::system().uiLanguages();
        if (languages.isEmpty())
            languages << QStringLiteral("en-US");
        return languages;
    }();
    return system;
}

void ApplicationLanguages::SetPlatformLanguages(const QStringList& tags)
{
    QMutexLocker lock(&g_mutex);
    g_platform = tags;
}

QStringList ApplicationLanguages::Languages()
{
    QStringList result;
    const QString primary = PrimaryLanguageOverride();
    if (!primary.isEmpty())
        result << primary;
    for (const QString& tag : PlatformLanguages()) {
        if (!result.contains(tag, Qt::CaseInsensitive))
            result << tag;
    }
    return result;
}

} // namespace Velmora::Platform
