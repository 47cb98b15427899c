/*
 * Tests the store of installed apps and the dates it writes. Records are planted through
 * LocalFolder, read back through LocalAppsManager, and flattened by Summary for comparison.
 * ZoneScope switches the process time zone, because local dates are formatted and parsed against
 * it. Tests that touch files create a TestEnvironment first. Tests that expect a file to be kept
 * aside drain LocalFolder's report list before and after, since that list outlives a single test.
 */
#include "Models/UpdateableApp.h"
#include "Platform/Async.h"
#include "Platform/LocalFolder.h"
#include "Services/Updates/LocalAppsManager.h"

#include "TestEnvironment.h"

#include <QFile>
#include <QDir>
#include <QTest>
#include <QThread>

#include <ctime>

using namespace Velmora;
using Platform::LocalFolder;

namespace {

// Runs the rest of a test in another local time zone (a POSIX TZ value) and restores the previous one after.
class ZoneScope
{
public:
    // Whether TZ was set is stored apart from its value, so an unset variable is restored as
    // unset, not as empty.
    explicit ZoneScope(const char* zone) : _previous(qgetenv("TZ")), _hadPrevious(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        // tzset makes the C library reread TZ now, so local conversions made afterwards use the
        // new zone.
        tzset();
    }
    ~ZoneScope()
    {
        // Declared on the stack, the scope is also undone when a QCOMPARE fails and returns early
        // from the test.
        if (_hadPrevious)
            qputenv("TZ", _previous);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray _previous;
    bool _hadPrevious;
};

QString FileName()
{
    return QString::fromLatin1(LocalAppsManager::FileName);
}

void WriteFile(const QByteArray& content)
{
    // Writes the raw bytes through LocalFolder, bypassing the manager, so malformed content can be
    // planted.
    LocalFolder::WriteText(FileName(), content);
}

QList<TrackedApp> Load()
{
    // Blocks on the asynchronous load and returns the records in file order.
    return Platform::WaitFor(LocalAppsManager::LoadAppsAsync());
}

QStringList Ids(const QList<TrackedApp>& apps)
{
    // Keeps file order and repeats, so tests can check both placement and removal of duplicates.
    QStringList ids;
    for (const TrackedApp& app : apps)
        ids << app.Id;
    return ids;
}

// One line per record: identifier, version and the date as it would be written again.
QStringList Summary(const QList<TrackedApp>& apps)
{
    QStringList lines;
    for (const TrackedApp& app : apps)
        lines << app.Id + QLatin1Char('|') + app.InstalledVersion + QLatin1Char('|') + app.InstallDate.ToIsoString();
    return lines;
}

DateTime At(int y, int mo, int d, int h, int mi, int s, int ms, int subMs, DateTime::Kind kind)
{
    // subMs holds the digits below a millisecond: ms 123 with subMs 4567 writes .1234567.
    return *DateTime::FromParts(QDate(y, mo, d), QTime(h, mi, s, ms), subMs, kind);
}

} // namespace

class TestLocalApps : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each record is read on its own: one that cannot be read costs only itself, and a file with such a record, or
    // one that is no list at all, is kept aside (and reported) before anything writes over it.
    void readerKeepsEverySoundRecord_data()
    {
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("keptAside");
        // The written form of the default date, shown for every record that has no usable date.
        const QString min = QStringLiteral("0001-01-01T00:00:00.0000000");
        // A missing file and an empty file both read as an empty list and set nothing aside.
        QTest::newRow("no file") << false << QByteArray() << QStringList() << false;
        QTest::newRow("empty text") << true << QByteArray() << QStringList() << false;
        QTest::newRow("empty array") << true << QByteArray("[]") << QStringList() << false;
        QTest::newRow("object instead of array") << true << J("{'id':'a'}") << QStringList() << true;
        QTest::newRow("not JSON") << true << QByteArray("[{\"id\":") << QStringList() << true;
        QTest::newRow("all members")
            << true << J("[{'id':'a','version':'1.0','installDate':'2024-05-01T13:45:12.1234567'}]")
            << QStringList{QStringLiteral("a|1.0|2024-05-01T13:45:12.1234567")} << false;
        QTest::newRow("member order does not matter")
            << true << J("[{'installDate':'2024-05-01T13:45:12','version':'2','id':'b'}]")
            << QStringList{QStringLiteral("b|2|2024-05-01T13:45:12.0000000")} << false;
        // A record without an id is kept with an empty id, and the file is not set aside.
        QTest::newRow("missing id is an empty id")
            << true << J("[{'name':'x'},{'id':'b'}]") << QStringList{QStringLiteral("||") + min, QStringLiteral("b||") + min}
            << false;
        // A member of the wrong type drops only its record and sets the whole file aside; the
        // records around it survive.
        QTest::newRow("version as number costs only its record")
            << true << J("[{'id':'a'},{'id':'b','version':2},{'id':'c'}]")
            << QStringList{QStringLiteral("a||") + min, QStringLiteral("c||") + min} << true;
        QTest::newRow("element not an object costs only itself")
            << true << J("[{'id':'a'},'b',{'id':'c'}]") << QStringList{QStringLiteral("a||") + min, QStringLiteral("c||") + min}
            << true;
        QTest::newRow("null member costs only its record")
            << true << J("[{'id':'a'},{'id':null}]") << QStringList{QStringLiteral("a||") + min} << true;
        // A date string that does not parse keeps its record with the default date and sets
        // nothing aside, unlike a date of another JSON type in the next row.
        QTest::newRow("date that is no date keeps the record")
            << true << J("[{'id':'a','installDate':'yesterday'},{'id':'b','installDate':'2024-13-01T00:00:00'}]")
            << QStringList{QStringLiteral("a||") + min, QStringLiteral("b||") + min} << false;
        QTest::newRow("date of another kind costs only its record")
            << true << J("[{'id':'b','installDate':20240501},{'id':'a'}]") << QStringList{QStringLiteral("a||") + min}
            << true;
    }
    void readerKeepsEverySoundRecord()
    {
        QFETCH(bool, fileExists);
        QFETCH(QByteArray, content);
        QFETCH(QStringList, expected);
        QFETCH(bool, keptAside);
        TestEnvironment env;
        // Drains reports left by earlier tests, so the counts below see only this row.
        LocalFolder::TakeKeptAsideReports();
        if (fileExists)
            WriteFile(content);
        QCOMPARE(Summary(Load()), expected);
        // A set-aside file is found by name pattern in the environment's folder.
        const QStringList kept = QDir(env.Path()).entryList({QStringLiteral("installed_apps.unreadable-*.json")}, QDir::Files);
        QCOMPARE(kept.size(), keptAside ? 1 : 0);
        QCOMPARE(LocalFolder::TakeKeptAsideReports().size(), keptAside ? 1 : 0);
        if (keptAside) {
            // The set-aside copy holds the original bytes unchanged, so nothing a user had is
            // lost.
            QCOMPARE(LocalFolder::ReadText(kept.first()), content);
            // what could be read is what the file now holds, and reading again tells nothing new
            QCOMPARE(Summary(Load()), expected);
            QVERIFY(LocalFolder::TakeKeptAsideReports().isEmpty());
        }
    }

    void writerIsCompactWithSevenStringMembers()
    {
        TestEnvironment env;
        Platform::WaitFor(LocalAppsManager::SaveAppsAsync({}));
        // An empty list is written as exactly "[]", with no whitespace.
        QCOMPARE(LocalFolder::ReadText(FileName()), QByteArray("[]"));

        TrackedApp app;
        app.Id = QStringLiteral("com.example.\"quoted\"");
        app.Icon = QStringLiteral("http://h/i.png");
        app.InstalledVersion = QStringLiteral("1.2");
        app.RepositoryUrl = QStringLiteral("http://h/");
        app.AppUrl = QStringLiteral("http://h/apps/x/");
        app.InstallDate = At(2024, 5, 1, 13, 45, 12, 123, 4567, DateTime::Kind::Unspecified);
        // An all-default record shows how null texts and the default date are written: as empty
        // strings and the year-one date.
        TrackedApp unset; // every text null, the default date
        Platform::WaitFor(LocalAppsManager::SaveAppsAsync({app, unset}));
        // All seven members are written in a fixed order, strings only, with the quotes inside the
        // id escaped.
        QCOMPARE(LocalFolder::ReadText(FileName()),
                 J("[{'id':'com.example.\\'quoted\\'','name':'','icon':'http://h/i.png','version':'1.2',"
                   "'repoUrl':'http://h/','appUrl':'http://h/apps/x/','installDate':'2024-05-01T13:45:12.1234567'},"
                   "{'id':'','name':'','icon':'','version':'','repoUrl':'','appUrl':'',"
                   "'installDate':'0001-01-01T00:00:00.0000000'}]"));

        const QList<TrackedApp> back = Load();
        QCOMPARE(back.size(), 2);
        // A name written as an empty string comes back empty but not null.
        QVERIFY(!back[0].Name.isNull());
        QCOMPARE(back[0].Name, QString());
        QCOMPARE(back[0].Id, app.Id);
        // The date round-trips with its sub-millisecond digits and its kind.
        QCOMPARE(back[0].InstallDate, app.InstallDate);
    }

    void isoForm_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<DateTime>("value");
        QTest::addColumn<QString>("expected");
        const auto local = DateTime::Kind::Local;
        // POSIX TZ signs run opposite to the written offset: XST-3 is three hours east, written
        // +03:00.
        QTest::newRow("three hours east") << QByteArray("XST-3") << At(2024, 5, 1, 13, 45, 12, 123, 4567, local)
                                          << QStringLiteral("2024-05-01T13:45:12.1234567+03:00");
        QTest::newRow("five hours west") << QByteArray("XST5") << At(2024, 1, 9, 8, 0, 0, 0, 7, local)
                                         << QStringLiteral("2024-01-09T08:00:00.0000007-05:00");
        QTest::newRow("half-hour offset") << QByteArray("IST-5:30") << At(2023, 12, 31, 23, 59, 59, 999, 9999, local)
                                          << QStringLiteral("2023-12-31T23:59:59.9999999+05:30");
        QTest::newRow("local at UTC") << QByteArray("UTC0") << At(2024, 5, 1, 0, 0, 0, 0, 0, local)
                                      << QStringLiteral("2024-05-01T00:00:00.0000000+00:00");
        // A UTC date is written with Z whatever the process zone; only Local dates take the zone's
        // offset.
        QTest::newRow("UTC") << QByteArray("XST-3") << At(2024, 5, 1, 13, 45, 12, 500, 0, DateTime::Kind::Utc)
                             << QStringLiteral("2024-05-01T13:45:12.5000000Z");
        // An unspecified date gets no suffix, and year 999 is padded to four digits as 0999.
        QTest::newRow("unspecified") << QByteArray("XST-3")
                                     << At(999, 2, 3, 4, 5, 6, 7, 8, DateTime::Kind::Unspecified)
                                     << QStringLiteral("0999-02-03T04:05:06.0070008");
        QTest::newRow("default") << QByteArray("XST5") << DateTime() << QStringLiteral("0001-01-01T00:00:00.0000000");
    }
    void isoForm()
    {
        QFETCH(QByteArray, zone);
        QFETCH(DateTime, value);
        QFETCH(QString, expected);
        // The zone must be in place before formatting, since a Local date's offset is read from
        // the process zone.
        ZoneScope scope(zone.constData());
        QCOMPARE(value.ToIsoString(), expected);
    }

    void parsing_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // written form of the result, empty when it does not read
        QTest::newRow("own form, same zone") << QByteArray("XST-3") << QStringLiteral("2024-05-01T13:45:12.1234567+03:00")
                                             << QStringLiteral("2024-05-01T13:45:12.1234567+03:00");
        // 13:45 at +03:00 is 10:45 UTC, which at five hours west is 05:45 and is written with
        // -05:00.
        QTest::newRow("offset becomes local time") << QByteArray("XST5")
                                                   << QStringLiteral("2024-05-01T13:45:12.1234567+03:00")
                                                   << QStringLiteral("2024-05-01T05:45:12.1234567-05:00");
        // 23:30 Z plus three hours crosses midnight, so the day advances to May 2.
        QTest::newRow("Z becomes local time") << QByteArray("XST-3") << QStringLiteral("2024-05-01T23:30:00Z")
                                              << QStringLiteral("2024-05-02T02:30:00.0000000+03:00");
        QTest::newRow("no offset is unspecified") << QByteArray("XST-3") << QStringLiteral("2024-05-01T13:45")
                                                  << QStringLiteral("2024-05-01T13:45:00.0000000");
        QTest::newRow("date alone") << QByteArray("XST-3") << QStringLiteral("2024-05-01")
                                    << QStringLiteral("2024-05-01T00:00:00.0000000");
        // Digits past the seventh are dropped, not rounded: .123456789 gives .1234567, where
        // rounding would give .1234568; a space is also accepted between date and time.
        QTest::newRow("more than seven fraction digits") << QByteArray("UTC0") << QStringLiteral("2024-05-01 01:02:03.123456789")
                                                         << QStringLiteral("2024-05-01T01:02:03.1234567");
        // 00:00 at +01:00 on 0001-01-01 is 23:00 UTC the day before, which falls before year one
        // and is refused.
        QTest::newRow("before year one in UTC") << QByteArray("UTC0") << QStringLiteral("0001-01-01T00:00:00+01:00")
                                                << QString();
        QTest::newRow("no date") << QByteArray("UTC0") << QStringLiteral("13:45:12") << QString();
        // 2023 is not a leap year, so February 29 does not exist.
        QTest::newRow("day out of range") << QByteArray("UTC0") << QStringLiteral("2023-02-29T00:00:00") << QString();
        QTest::newRow("hour out of range") << QByteArray("UTC0") << QStringLiteral("2024-05-01T24:00:00") << QString();
        QTest::newRow("trailing text") << QByteArray("UTC0") << QStringLiteral("2024-05-01T10:00:00+03:00x") << QString();
        QTest::newRow("empty") << QByteArray("UTC0") << QString() << QString();
    }
    void parsing()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        ZoneScope scope(zone.constData());
        const auto parsed = DateTime::Parse(text);
        // An empty expected value stands for no result; any parsed value is compared by its
        // written form.
        QCOMPARE(parsed ? parsed->ToIsoString() : QString(), expected);
    }

    void registerReplacesEveryRecordOfTheIdentifier()
    {
        TestEnvironment env;
        // No file: one record.
        Platform::WaitFor(LocalAppsManager::RegisterInstalledAppAsync(
            QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("i"), QStringLiteral("1.0"),
            QStringLiteral("http://r/"), QStringLiteral("http://r/a/")));
        QList<TrackedApp> apps = Load();
        QCOMPARE(apps.size(), 1);
        QCOMPARE(apps[0].RepositoryUrl, QStringLiteral("http://r/"));
        QCOMPARE(apps[0].AppUrl, QStringLiteral("http://r/a/"));
        // A new registration stamps the current time as a Local date, checked here to within 60
        // seconds.
        QCOMPARE(apps[0].InstallDate.TimeKind, DateTime::Kind::Local);
        QVERIFY(qAbs(apps[0].InstallDate.ToQDateTime().secsTo(QDateTime::currentDateTime())) < 60);

        // Two records for a, one for A and one for b; registering a again must remove both a
        // records.
        WriteFile(J("[{'id':'a','version':'1'},{'id':'A'},{'id':'b'},{'id':'a','version':'2'}]"));
        Platform::WaitFor(LocalAppsManager::RegisterInstalledAppAsync(
            QStringLiteral("a"), QString(), QString(), QStringLiteral("3"), QString(), QString()));
        apps = Load();
        // Ids are compared case-sensitively, so A survives; the new a record is appended at the
        // end rather than put in place of an old one.
        QCOMPARE(Ids(apps), (QStringList{QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("a")}));
        QCOMPARE(apps.last().InstalledVersion, QStringLiteral("3"));

        // Forgetting A removes only that exact id.
        Platform::WaitFor(LocalAppsManager::ForgetAppAsync(QStringLiteral("A")));
        QCOMPARE(Ids(Load()), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    }

    // Registrations and forgets from several threads at once: every change must survive.
    void overlappingChangesAllTakeEffect()
    {
        TestEnvironment env;
        WriteFile(J("[{'id':'old-0'},{'id':'old-1'},{'id':'old-2'},{'id':'old-3'}]"));
        // Each thread registers 25 new ids and forgets one old id, so exactly 100 ids must remain
        // and no old one.
        constexpr int Threads = 4;
        constexpr int PerThread = 25;
        QList<QThread*> threads;
        for (int t = 0; t < Threads; ++t) {
            // t is captured by value, so each thread builds its own ids after the loop has moved
            // on.
            threads << QThread::create([t] {
                for (int i = 0; i < PerThread; ++i) {
                    const QString id = QStringLiteral("t%1-%2").arg(t).arg(i);
                    Platform::WaitFor(LocalAppsManager::RegisterInstalledAppAsync(id, id, {}, {}, {}, {}));
                }
                Platform::WaitFor(LocalAppsManager::ForgetAppAsync(QStringLiteral("old-%1").arg(t)));
            });
            threads.last()->start();
        }
        for (QThread* thread : threads) {
            // Each thread gets up to 60 seconds to finish before the test fails; it is deleted
            // only after it has stopped.
            QVERIFY(thread->wait(60000));
            delete thread;
        }
        const QStringList ids = Ids(Load());
        // A lost read-modify-write would show as a missing new id here or a surviving old id
        // below.
        QCOMPARE(ids.size(), Threads * PerThread);
        for (int t = 0; t < Threads; ++t) {
            QVERIFY(!ids.contains(QStringLiteral("old-%1").arg(t)));
            for (int i = 0; i < PerThread; ++i)
                QVERIFY(ids.contains(QStringLiteral("t%1-%2").arg(t).arg(i)));
        }
    }

    // The installed version's label: the fixed Russian one in the Russian interface, English in the English one.
    void displayTexts_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("label");
        QTest::newRow("Russian") << QStringLiteral("ru-RU") << QStringLiteral("Версия: ");
        QTest::newRow("English") << QStringLiteral("en-US") << QStringLiteral("Version: ");
    }
    void displayTexts()
    {
        QFETCH(QString, language);
        QFETCH(QString, label);
        TestEnvironment env;
        // The language is set before UpdateableApp is created and read, so its texts come out in
        // that language.
        Platform::ApplicationLanguages::SetPlatformLanguages({language});
        UpdateableApp app;
        // With no version set, the label appears alone.
        QCOMPARE(app.InstalledVersionText(), label);
        app.InstalledVersion = QStringLiteral("1.2");
        app.NewVersion = QStringLiteral("1.3");
        QCOMPARE(app.InstalledVersionText(), label + QStringLiteral("1.2"));
        // The progress text joins the installed and new versions with the U+2794 arrow between
        // spaces.
        QCOMPARE(app.VersionProgress(), QStringLiteral("1.2 \u2794 1.3"));
    }
};

QTEST_GUILESS_MAIN(TestLocalApps)
#include "tst_localapps.moc"
