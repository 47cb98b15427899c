#include "ApplicationLanguages.h"

#include "Json.h"
#include "LocalFolder.h"

#include <QLocale>
#include <QMutex>

namespace Velmora::Platform {

namespace {

// The languages of this process: this run's choice, the platform's list, and the persisted override as last read
// or written with the folder it belongs to; the mutex guards them all.
struct LanguageState
{
    QMutex Mutex;
    QString Session;
    QStringList PlatformTags;
    QString Persisted;
    QString PersistedFolder;
    bool PersistedKnown = false;
};
LanguageState g_languages;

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
    QMutexLocker lock(&g_languages.Mutex);
    if (!g_languages.PersistedKnown || g_languages.PersistedFolder != folder) {
        g_languages.Persisted = ReadPersistedFile();
        g_languages.PersistedFolder = folder;
        g_languages.PersistedKnown = true;
    }
    return g_languages.Persisted;
}

void Remember(const QString& tag)
{
    QMutexLocker lock(&g_languages.Mutex);
    g_languages.Persisted = tag;
    g_languages.PersistedFolder = LocalFolder::Path();
    g_languages.PersistedKnown = true;
}

} // namespace

QString ApplicationLanguages::PrimaryLanguageOverride()
{
    {
        QMutexLocker lock(&g_languages.Mutex);
        if (!g_languages.Session.isEmpty())
            return g_languages.Session;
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
    QMutexLocker lock(&g_languages.Mutex);
    g_languages.Session = tag;
}

QStringList ApplicationLanguages::PlatformLanguages()
{
    {
        QMutexLocker lock(&g_languages.Mutex);
        if (!g_languages.PlatformTags.isEmpty())
            return g_languages.PlatformTags;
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
    QMutexLocker lock(&g_languages.Mutex);
    g_languages.PlatformTags = tags;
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
