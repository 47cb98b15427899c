// What a save that cannot be made, or a state file that is not a plain file, must never do: replace a good file
// with a short one, report success, or write through a link to somewhere else.

#include "Platform/ApplicationLanguages.h"
#include "Platform/Async.h"
#include "Platform/LocalFolder.h"
#include "Platform/LocalSettings.h"
#include "Services/Catalog/DataService.h"
#include "Services/Catalog/SavedCatalog.h"
#include "Services/Updates/LocalAppsManager.h"

#include "FileSizeLimit.h"
#include "RegistryFixture.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTest>

#include <sys/stat.h>

using namespace Velmora;
using namespace Velmora::Platform;

namespace {

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The size of a lock file's content here: the limit lets the locks be taken and stops every state file.
qint64 LockFileSize(const QString& folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("probe.lock"));
    QLockFile lock(path);
    if (!lock.tryLock(0))
        return -1;
    const qint64 size = QFileInfo(path).size();
    lock.unlock();
    return size;
}

// Long enough that every state file written in these tests is larger than a lock file.
const QString Padding = QString(300, QLatin1Char('p'));

enum class Change { Settings, Language, Record, Forget, Registry };

// The state files of the folder, by name, and nothing else (no temporary left behind).
QMap<QString, QByteArray> Snapshot(const QString& folder)
{
    QMap<QString, QByteArray> files;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        files.insert(name, ReadFile(QDir(folder).filePath(name)));
    return files;
}

} // namespace

Q_DECLARE_METATYPE(Change)

class TestSaveFailures : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        _env = std::make_unique<TestEnvironment>();
        LocalFolder::TakeKeptAsideReports();
    }
    void cleanup() { _env.reset(); }

    // A change that cannot be saved fails with the reason, and every state file stays as it was.
    void failedSaveKeepsTheGoodFiles_data()
    {
        QTest::addColumn<Change>("change");
        QTest::newRow("setting") << Change::Settings;
        QTest::newRow("language") << Change::Language;
        QTest::newRow("installation record") << Change::Record;
        QTest::newRow("forgotten application") << Change::Forget;
        QTest::newRow("removed repository") << Change::Registry;
    }
    void failedSaveKeepsTheGoodFiles()
    {
        QFETCH(Change, change);
        const QString repoA = QStringLiteral("http://127.0.0.1:1/") + Padding + QStringLiteral("/a");
        const QString repoB = QStringLiteral("http://127.0.0.1:1/") + Padding + QStringLiteral("/b");
        DataService& service = UseRegistry({repoA, repoB});
        LocalSettings::Set(QStringLiteral("ShowAppTypeUWP"), false);
        LocalSettings::Set(QStringLiteral("AppLanguage"), Padding);
        ApplicationLanguages::SetPrimaryLanguageOverride(Padding);
        for (const char* id : {"one", "two"})
            WaitFor(LocalAppsManager::RegisterInstalledAppAsync(QString::fromLatin1(id), Padding, QString(),
                                                                QStringLiteral("1.0"), repoA, QString()));
        const QMap<QString, QByteArray> before = Snapshot(_env->Path());
        QCOMPARE(before.size(), 4);
        const qint64 lockSize = LockFileSize(_env->Path());
        QVERIFY(lockSize > 0);
        for (const QByteArray& bytes : before)
            QVERIFY(bytes.size() > lockSize + 1);

        QString failure;
        {
            FileSizeLimit limit(rlim_t(lockSize + 1));
            try {
                switch (change) {
                case Change::Settings: LocalSettings::Set(QStringLiteral("ShowAppTypeWinRT"), false); break;
                case Change::Language: ApplicationLanguages::SetPrimaryLanguageOverride(Padding + Padding); break;
                case Change::Record:
                    WaitFor(LocalAppsManager::RegisterInstalledAppAsync(QStringLiteral("three"), Padding, QString(),
                                                                        QStringLiteral("1.0"), repoA, QString()));
                    break;
                case Change::Forget: WaitFor(LocalAppsManager::ForgetAppAsync(QStringLiteral("one"))); break;
                case Change::Registry: WaitFor(service.RemoveRepositoryAsync(repoB)); break;
                }
            } catch (const Error& error) {
                failure = error.Message();
            }
        }
        QVERIFY2(failure.startsWith(QLatin1String("Cannot write")), qPrintable(failure));
        QCOMPARE(Snapshot(_env->Path()), before);
        // What the service shows is what the next start finds.
        QCOMPARE(RegistryUrls(), (QStringList{repoA, repoB}));
        LocalSettings::Reload();
        QCOMPARE(LocalSettings::GetBool(QStringLiteral("ShowAppTypeWinRT")), std::nullopt);
        QCOMPARE(WaitFor(LocalAppsManager::LoadAppsAsync()).size(), 2);
    }

    // A link in the place of a state file is set aside, never written through: what it points at stays as it was,
    // and a plain file takes its place.
    void linkedStateFilesAreNotWrittenThrough_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("victim"); // what the link points at: a file the change would accept
        QTest::newRow("settings") << Change::Settings << "settings.json" << QByteArray("{\"AppLanguage\":\"en-US\"}");
        QTest::newRow("language") << Change::Language << "language.json"
                                  << QByteArray("{\"PrimaryLanguageOverride\":\"en-US\"}");
        QTest::newRow("installed") << Change::Record << "installed_apps.json" << QByteArray("[]");
        QTest::newRow("registry") << Change::Registry << "repositories.json"
                                  << J("[{'url':'http://127.0.0.1:1/b'},{'url':'http://127.0.0.1:1/c'}]");
    }
    void linkedStateFilesAreNotWrittenThrough()
    {
        QFETCH(Change, change);
        QFETCH(QString, name);
        QFETCH(QByteArray, victim);
        UseRegistry({QStringLiteral("http://127.0.0.1:1/a")});
        QTemporaryDir outside;
        const QString target = outside.filePath(QStringLiteral("victim.txt"));
        QVERIFY(WriteFile(target, victim));
        const QString path = _env->FilePath(name);
        QFile::remove(path);
        QVERIFY(QFile::link(target, path));
        LocalFolder::SetPath(_env->Path() + QStringLiteral("/other"));
        LocalFolder::SetPath(_env->Path()); // nothing read before is trusted

        switch (change) {
        case Change::Settings: LocalSettings::Set(QStringLiteral("ShowAppTypeWinRT"), false); break;
        case Change::Language: ApplicationLanguages::SetPrimaryLanguageOverride(QStringLiteral("ru-RU")); break;
        case Change::Record:
            WaitFor(LocalAppsManager::RegisterInstalledAppAsync(QStringLiteral("one"), QStringLiteral("One"), QString(),
                                                                QStringLiteral("1.0"), QString(), QString()));
            break;
        case Change::Registry:
            WaitFor(DataService::GetInstance().RemoveRepositoryAsync(QStringLiteral("http://127.0.0.1:1/b")));
            break;
        case Change::Forget: break;
        }

        QCOMPARE(ReadFile(target), victim);
        const QFileInfo info(path);
        QVERIFY(!info.isSymLink());
        QVERIFY(info.isFile());
        const QStringList kept = QDir(_env->Path()).entryList({QFileInfo(name).completeBaseName()
                                                               + QStringLiteral(".unreadable-*")},
                                                              QDir::AllEntries | QDir::System);
        QCOMPARE(kept.size(), 1);
        QVERIFY(QFileInfo(_env->FilePath(kept.first())).isSymLink());
    }

    // A pipe in the place of the language file is set aside too: writing never blocks on it.
    void languageFileThatIsAPipeIsSetAside()
    {
        const QString path = _env->FilePath(QString::fromLatin1(ApplicationLanguages::FileName));
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        ApplicationLanguages::SetPrimaryLanguageOverride(QStringLiteral("ru-RU"));
        QVERIFY(QFileInfo(path).isFile());
        QVERIFY(ReadFile(path).contains("ru-RU"));
        QCOMPARE(LocalFolder::TakeKeptAsideReports().size(), 1);
    }

    // A repository's saved catalog that cannot be replaced stays as it was, and the failure is said.
    void savedCatalogOutlivesAFailedSave()
    {
        const QString repository = QStringLiteral("http://127.0.0.1:1/saved");
        auto app = [](const QString& name) {
            auto item = std::make_shared<AppItem>();
            item->Name = name;
            item->Description = QString(4096, QLatin1Char('d'));
            return item;
        };
        const SavedCatalog::Key key{repository, QString(), "en", {"\"1\"", QByteArray()}, "1 0"};
        SavedCatalog::Save(key, {app(QStringLiteral("Kept"))});
        {
            const FileSizeLimit limit(16 * 1024);
            QVERIFY_THROWS_EXCEPTION(Error, SavedCatalog::Save(key, {app(QStringLiteral("Lost")), app(QStringLiteral("Lost")),
                                                                     app(QStringLiteral("Lost"))}));
        }
        const std::optional<SavedCatalog::Loaded> loaded = SavedCatalog::Load(repository, QString());
        QVERIFY(loaded);
        QCOMPARE(loaded->Apps.size(), 1);
        QCOMPARE(loaded->Apps.first()->Name, QStringLiteral("Kept"));
        QCOMPARE(QDir(LocalFolder::Path() + QStringLiteral("/saved-indexes")).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

private:
    std::unique_ptr<TestEnvironment> _env;
};

QTEST_GUILESS_MAIN(TestSaveFailures)
#include "tst_savefailures.moc"
