/*
 * Exercises UpdateChecker's update check against a local TestServer. Each test routes index.json
 * answers per repository path, builds TrackedApp records with Tracked, and runs the check to
 * completion through Check, which blocks in Platform::WaitFor. It then compares a compact "id
 * version" list from Brief. The cases fix how records are grouped into one request per repository,
 * how an index entry becomes an UpdateableApp, how a failing or malformed repository is contained,
 * how answers that arrive at different times are put back into first-appearance order, and how a
 * saved outcome avoids rereading an unchanged index. The last two slots cover the process-wide
 * cached list, which is replaced as a whole so that earlier readers keep their snapshot.
 */
#include "Platform/Async.h"
#include "Platform/HttpClient.h"
#include "Services/Updates/UpdateChecker.h"

#include "TestEnvironment.h"
#include "TestServer.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QThread>

using namespace Velmora;

namespace {

// Every record gets the Name "Name of <id>" and marker AppUrl and Icon values, so a test can tell
// whether a result carried them over from the record or took them from the index; e.g. the "no url
// and no icon" row expects an empty AppUrl, not "recorded app url".
TrackedApp Tracked(const QString& id, const QString& version, const QString& repositoryUrl)
{
    TrackedApp app;
    app.Id = id;
    app.Name = QStringLiteral("Name of ") + id;
    app.InstalledVersion = version;
    app.RepositoryUrl = repositoryUrl;
    app.AppUrl = QStringLiteral("recorded app url");
    app.Icon = QStringLiteral("recorded icon");
    return app;
}

// "id version" for each update, in result order.
QStringList Brief(const UpdateChecker::UpdateList& updates)
{
    // Produces e.g. {"s1 2", "s2 3"}, so one QCOMPARE checks both which updates came back and
    // their order.
    QStringList lines;
    for (const UpdateableApp& update : updates)
        lines << update.Id + QLatin1Char(' ') + update.NewVersion;
    return lines;
}

UpdateChecker::UpdateList Check(const QList<TrackedApp>& apps)
{
    // Blocks the calling thread until the asynchronous check completes; no progress callback is
    // passed, so only the final list is observed.
    return Platform::WaitFor(UpdateChecker::CheckForUpdatesAsync(apps));
}

} // namespace

// Each private slot is a QtTest case; a slot ending in _data supplies the rows that the slot of
// the same name without the suffix reads with QFETCH.
class TestUpdateChecker : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Bounds every request to five seconds, so the closed, unreachable and held answers below end
    // within the run instead of blocking the test.
    void initTestCase() { Platform::HttpClient::SetDefaultTimeout(std::chrono::milliseconds(5000)); }

    // Repositories are told apart by their URL without trailing slashes, exactly (letter case counts).
    void oneRequestPerRepository_data()
    {
        QTest::addColumn<QStringList>("repositories"); // a path on the server per tracked record; "-" = no URL
        // Paths the server must receive, compared as sorted lists since the order of arrival is
        // not fixed.
        QTest::addColumn<QStringList>("requests");
        // Updates expected, in result order.
        QTest::addColumn<QStringList>("updates");
        const QString a = QStringLiteral("/a");
        // All three records share "/a", so one request serves three updates: x0, x1 and x2 each go
        // from 1.0 to 2.0.
        QTest::newRow("three records of one repository")
            << QStringList{a, a, a} << QStringList{QStringLiteral("/a/index.json")}
            << QStringList{QStringLiteral("x0 2.0"), QStringLiteral("x1 2.0"), QStringLiteral("x2 2.0")};
        // "/a/" and "/a//" lose all their trailing slashes and join "/a", so there is still only
        // one request.
        QTest::newRow("trailing slashes share a group")
            << QStringList{a, QStringLiteral("/a/"), QStringLiteral("/a//")} << QStringList{QStringLiteral("/a/index.json")}
            << QStringList{QStringLiteral("x0 2.0"), QStringLiteral("x1 2.0"), QStringLiteral("x2 2.0")};
        // "/A" is served its own index offering 3.0, so x1 reports 3.0 while x0 reports 2.0.
        QTest::newRow("letter case makes another repository")
            << QStringList{a, QStringLiteral("/A")}
            << QStringList{QStringLiteral("/a/index.json"), QStringLiteral("/A/index.json")}
            << QStringList{QStringLiteral("x0 2.0"), QStringLiteral("x1 3.0")};
        // x0 has a null URL: it is skipped without a request and without an update, while x1 still
        // gets 2.0.
        QTest::newRow("record without repository is not looked up")
            << QStringList{QStringLiteral("-"), a} << QStringList{QStringLiteral("/a/index.json")}
            << QStringList{QStringLiteral("x1 2.0")};
        // "/A" appears first, so its group (x0 and, through "/A/", x2) comes before "/a" (x1),
        // giving x0 3.0, x2 3.0, x1 2.0 even though x1 stands before x2 in the input.
        QTest::newRow("groups in order of first appearance")
            << QStringList{QStringLiteral("/A"), a, QStringLiteral("/A/")}
            << QStringList{QStringLiteral("/A/index.json"), QStringLiteral("/a/index.json")}
            << QStringList{QStringLiteral("x0 3.0"), QStringLiteral("x2 3.0"), QStringLiteral("x1 2.0")};
        // An empty input must send no request and return an empty list.
        QTest::newRow("nothing tracked") << QStringList{} << QStringList{} << QStringList{};
    }
    void oneRequestPerRepository()
    {
        QFETCH(QStringList, repositories);
        QFETCH(QStringList, requests);
        QFETCH(QStringList, updates);
        TestServer server;
        // Both indexes offer all three ids; only the version tells which repository answered.
        server.RouteJson(QStringLiteral("/a/index.json"),
                         J("{'packages':{'x0':{'latest_version':'2.0'},'x1':{'latest_version':'2.0'},"
                           "'x2':{'latest_version':'2.0'}}}"));
        server.RouteJson(QStringLiteral("/A/index.json"),
                         J("{'packages':{'x0':{'latest_version':'3.0'},'x1':{'latest_version':'3.0'},"
                           "'x2':{'latest_version':'3.0'}}}"));
        QList<TrackedApp> apps;
        for (qsizetype i = 0; i < repositories.size(); ++i) {
            // "-" becomes a null QString, so the record has no repository URL.
            const QString url = repositories[i] == QLatin1String("-") ? QString() : server.BaseUrl() + repositories[i];
            // Installed "1.0" is below both offered versions, so every record that is looked up
            // yields an update.
            apps << Tracked(QStringLiteral("x%1").arg(i), QStringLiteral("1.0"), url);
        }
        QCOMPARE(Brief(Check(apps)), updates);
        // The repositories are asked at once: which request reaches the server first is up to the network.
        QStringList received = server.Requests();
        received.sort();
        requests.sort();
        QCOMPARE(received, requests);
    }

    void updateRecords_data()
    {
        QTest::addColumn<QByteArray>("entry"); // the package entry of "x" in the index
        QTest::addColumn<QString>("installed");
        QTest::addColumn<QString>("newVersion"); // empty: no update
        QTest::addColumn<QString>("appUrl");
        QTest::addColumn<QString>("icon");
        QTest::newRow("all members") << J("{'latest_version':'1.1','app_url':'http://r/apps/x','icon':'/i.png'}")
                                     << QStringLiteral("1.0") << QStringLiteral("1.1")
                                     << QStringLiteral("http://r/apps/x") << QStringLiteral("http://r/apps/x/i.png");
        // Without an icon member the icon defaults to "icon.png" under app_url, and the URL's
        // trailing slash is not doubled.
        QTest::newRow("folder url and no icon") << J("{'latest_version':'2','app_url':'http://r/apps/x/'}")
                                                << QStringLiteral("1") << QStringLiteral("2")
                                                << QStringLiteral("http://r/apps/x/")
                                                << QStringLiteral("http://r/apps/x/icon.png");
        // With neither member the AppUrl is empty (not the recorded value) and the icon is the
        // bare "icon.png".
        QTest::newRow("no url and no icon") << J("{'latest_version':'2'}") << QStringLiteral("1")
                                            << QStringLiteral("2") << QStringLiteral("") << QStringLiteral("icon.png");
        QTest::newRow("no latest version, empty installed")
            << J("{}") << QStringLiteral("") << QStringLiteral("0.0.0.0") << QStringLiteral("")
            << QStringLiteral("icon.png");
        QTest::newRow("no latest version, installed 1.0") << J("{}") << QStringLiteral("1.0") << QString()
                                                          << QString() << QString();
        QTest::newRow("same version") << J("{'latest_version':'1.0'}") << QStringLiteral("1.0") << QString()
                                      << QString() << QString();
        // "1.0" is older than "1.0.1": an index offering a lower version gives nothing.
        QTest::newRow("older offered") << J("{'latest_version':'1.0'}") << QStringLiteral("1.0.1") << QString()
                                       << QString() << QString();
        // Versions with a text prefix are still compared; "ver1.1" counts as newer than "ver1.0".
        QTest::newRow("text versions") << J("{'latest_version':'ver1.1'}") << QStringLiteral("ver1.0")
                                       << QStringLiteral("ver1.1") << QStringLiteral("") << QStringLiteral("icon.png");
    }
    void updateRecords()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QString, installed);
        QFETCH(QString, newVersion);
        QFETCH(QString, appUrl);
        QFETCH(QString, icon);
        TestServer server;
        // The entry "X" offers 9 but must not match the record "x", because ids are matched with
        // letter case; entry is spliced in raw, so each row supplies a whole JSON object.
        server.RouteJson(QStringLiteral("/r/index.json"), "{\"packages\":{\"X\":{\"latest_version\":\"9\"},\"x\":" + entry + "}}");
        // The recorded URL keeps its trailing slash, and the result must carry it unchanged.
        const QString repository = server.BaseUrl() + QStringLiteral("/r/");
        const UpdateChecker::UpdateList updates = Check({Tracked(QStringLiteral("x"), installed, repository)});
        // Rows mark "no update" with a null QString(); QStringLiteral("") is empty but not null,
        // so a row expecting an empty AppUrl still goes through the full comparisons.
        if (newVersion.isNull()) {
            QCOMPARE(updates.size(), 0);
            return;
        }
        QCOMPARE(updates.size(), 1);
        const UpdateableApp& update = updates[0];
        QCOMPARE(update.Id, QStringLiteral("x"));
        QCOMPARE(update.Name, QStringLiteral("Name of x"));
        QCOMPARE(update.InstalledVersion, installed);
        QCOMPARE(update.RepositoryUrl, repository); // as recorded, trailing slash and all
        QCOMPARE(update.NewVersion, newVersion);
        QCOMPARE(update.AppUrl, appUrl);
        QCOMPARE(update.Icon, icon);
        // The check leaves InstallDate at its default value.
        QCOMPARE(update.InstallDate, DateTime());
    }

    // A repository that fails or has the wrong shape gives what it gave before the failure; the next is still read.
    void failuresStayWithinTheirRepository()
    {
        TestServer server;
        TestServer::Response error;
        error.Status = 500;
        server.Route(QStringLiteral("/error/index.json"), error);
        TestServer::Response closed;
        closed.CloseWithoutAnswer = true;
        server.Route(QStringLiteral("/closed/index.json"), closed);
        // Here "packages" is an array rather than an object.
        server.RouteJson(QStringLiteral("/array/index.json"), J("{'packages':[{'id':'x'}]}"));
        // This index lists x only under "apps", and that entry has no "version" member; nothing is
        // expected from it.
        server.RouteJson(QStringLiteral("/apps/index.json"), J("{'apps':[{'id':'x','latest_version':'2'}]}"));
        // Truncated JSON that cannot be parsed.
        server.RouteJson(QStringLiteral("/broken/index.json"), "{\"packages\":");
        // p2 is not an object: p1 before it is kept, while p3 after it is dropped although it is
        // valid.
        server.RouteJson(QStringLiteral("/partial/index.json"),
                         J("{'packages':{'p1':{'latest_version':'2'},'p2':'not an object','p3':{'latest_version':'2'}}}"));
        // k1's latest_version is a number, which ends this repository's part before k1 or k2 gives
        // anything.
        server.RouteJson(QStringLiteral("/kind/index.json"),
                         J("{'packages':{'k1':{'latest_version':2},'k2':{'latest_version':'2'}}}"));
        // An entry with a member of the wrong kind ends its repository's part even when it offers nothing newer.
        server.RouteJson(QStringLiteral("/url/index.json"),
                         J("{'packages':{'u1':{'latest_version':'1','app_url':5},'u2':{'latest_version':'2'}}}"));
        // A null icon ends the part in the same way, although i1's 0.9 is not newer.
        server.RouteJson(QStringLiteral("/icon/index.json"),
                         J("{'packages':{'i1':{'latest_version':'0.9','icon':null},'i2':{'latest_version':'2'}}}"));
        server.RouteJson(QStringLiteral("/good/index.json"), J("{'packages':{'g':{'latest_version':'2'}}}"));

        QList<TrackedApp> apps;
        // Each of the five repositories that fail outright tracks "x" at installed 1, so any
        // update from them would show as an "x" line.
        for (const char* path : {"/error", "/closed", "/array", "/apps", "/broken"})
            apps << Tracked(QStringLiteral("x"), QStringLiteral("1"), server.BaseUrl() + QString::fromLatin1(path));
        for (const char* id : {"p1", "p2", "p3"})
            apps << Tracked(QString::fromLatin1(id), QStringLiteral("1"), server.BaseUrl() + QStringLiteral("/partial"));
        for (const char* id : {"k1", "k2"})
            apps << Tracked(QString::fromLatin1(id), QStringLiteral("1"), server.BaseUrl() + QStringLiteral("/kind"));
        for (const char* id : {"u1", "u2"})
            apps << Tracked(QString::fromLatin1(id), QStringLiteral("1"), server.BaseUrl() + QStringLiteral("/url"));
        for (const char* id : {"i1", "i2"})
            apps << Tracked(QString::fromLatin1(id), QStringLiteral("1"), server.BaseUrl() + QStringLiteral("/icon"));
        apps << Tracked(QStringLiteral("g"), QStringLiteral("1"), server.BaseUrl() + QStringLiteral("/good"));
        // Port 1 on the loopback address, so the connection fails; the check must still return the
        // other repositories' results.
        apps << Tracked(QStringLiteral("u"), QStringLiteral("1"), QStringLiteral("http://127.0.0.1:1/unreachable"));

        // Of all sixteen records only p1 and g come back, in the order their repositories first
        // appear.
        QCOMPARE(Brief(Check(apps)), (QStringList{QStringLiteral("p1 2"), QStringLiteral("g 2")}));
        // The three records of "/partial" share one request even though the entry in the middle
        // breaks.
        QCOMPARE(server.RequestCount(QStringLiteral("/partial/index.json")), 1);
    }

    // Every repository is asked at once, yet the result is the one a check of one repository after another gives:
    // grouped in order of first appearance, a failing repository contributing nothing. Each answer is reported as
    // it arrives, always in the final order.
    void repositoriesAreReadAtOnceInOrder()
    {
        TestServer server;
        TestServer::Response slow;
        slow.Body = J("{'packages':{'s1':{'latest_version':'2'},'s2':{'latest_version':'3'}}}");
        // The slow index answers 300 ms late, so the fast one arrives first, yet its update must
        // still be placed after the slow group's.
        slow.DelayMs = 300;
        server.Route(QStringLiteral("/slow/index.json"), slow);
        server.Route(QStringLiteral("/failing/index.json"), TestServer::Answer(503, "down"));
        server.RouteJson(QStringLiteral("/fast/index.json"),
                         J("{'packages':{'f1':{'latest_version':'4'},'f2':{'latest_version':'1'}}}"));
        const QString base = server.BaseUrl();
        // s2 uses "/slow/" and joins the "/slow" group; f2 is offered 1, which is not newer, so it
        // gives nothing.
        const QList<TrackedApp> apps{Tracked(QStringLiteral("s1"), QStringLiteral("1"), base + QStringLiteral("/slow")),
                                     Tracked(QStringLiteral("x"), QStringLiteral("1"), base + QStringLiteral("/failing")),
                                     Tracked(QStringLiteral("f1"), QStringLiteral("1"), base + QStringLiteral("/fast")),
                                     Tracked(QStringLiteral("s2"), QStringLiteral("1"), base + QStringLiteral("/slow/")),
                                     Tracked(QStringLiteral("f2"), QStringLiteral("1"), base + QStringLiteral("/fast"))};
        QList<QStringList> reported;
        // The callback receives the list found so far each time a repository's answer is taken in.
        const UpdateChecker::UpdateList updates = Platform::WaitFor(UpdateChecker::CheckForUpdatesAsync(
            apps, [&reported](const QList<UpdateableApp>& soFar) { reported << Brief(soFar); }));
        const QStringList expected{QStringLiteral("s1 2"), QStringLiteral("s2 3"), QStringLiteral("f1 4")};
        QCOMPARE(Brief(updates), expected);
        QCOMPARE(Brief(Check(apps)), expected); // the same without a progress report
        // Each path is asked twice, once per check.
        for (const char* path : {"/slow/index.json", "/failing/index.json", "/fast/index.json"})
            QCOMPARE(server.RequestCount(QString::fromLatin1(path)), 2);
        QCOMPARE(reported.size(), 3); // one report per repository
        QCOMPARE(reported.constLast(), expected);
        for (const QStringList& soFar : reported) {
            qsizetype at = 0; // each report keeps the final order
            for (const QString& line : soFar) {
                // The search starts at the previous match, so a line standing earlier in expected
                // than its predecessor returns -1 and fails the test.
                at = expected.indexOf(line, at);
                QVERIFY2(at >= 0, qPrintable(soFar.join(u',')));
            }
        }
    }

    // What a check found is kept with the index's validators: while the index is unchanged (a 304) and the same
    // applications are checked, the index is neither read nor parsed again. Other applications, a changed index
    // or a damaged saved outcome read it whole.
    void unchangedIndexIsNotReadAgain()
    {
        // TestEnvironment supplies the directory under which "saved-indexes" is looked up below
        // through env.FilePath.
        TestEnvironment env;
        TestServer server;
        TestServer::Response index;
        index.Body = J("{'packages':{'x':{'latest_version':'2'},'y':{'latest_version':'3'}}}");
        // The ETag lets the server answer a repeat request with 304 when the client sends it back.
        index.ETag = "\"v1\"";
        server.Route(QStringLiteral("/r/index.json"), index);
        const QString repository = server.BaseUrl() + QStringLiteral("/r");
        const QList<TrackedApp> apps{Tracked(QStringLiteral("x"), QStringLiteral("1"), repository),
                                     Tracked(QStringLiteral("y"), QStringLiteral("1"), repository)};
        const QStringList first{QStringLiteral("x 2"), QStringLiteral("y 3")};
        QCOMPARE(Brief(Check(apps)), first);
        // The second identical check is answered with 304 and still returns the same updates, so
        // they come from the saved outcome.
        QCOMPARE(Brief(Check(apps)), first);
        QCOMPARE(server.NotModifiedCount(), 1);
        // Both checks still make a request; only the body is skipped.
        QCOMPARE(server.RequestCount(QStringLiteral("/r/index.json")), 2);

        // Checking only "y" is a different set of applications, so the count of 304s stays at 1
        // and the update comes from a full answer.
        QCOMPARE(Brief(Check({Tracked(QStringLiteral("y"), QStringLiteral("1"), repository)})),
                 QStringList{QStringLiteral("y 3")});
        QCOMPARE(server.NotModifiedCount(), 1);

        // A new body and ETag "v2": the first check afterwards gets a full answer with x 5, and
        // the second gets a 304, raising the count to 2.
        index.Body = J("{'packages':{'x':{'latest_version':'5'},'y':{'latest_version':'3'}}}");
        index.ETag = "\"v2\"";
        server.Route(QStringLiteral("/r/index.json"), index);
        const QStringList changed{QStringLiteral("x 5"), QStringLiteral("y 3")};
        QCOMPARE(Brief(Check(apps)), changed);
        QCOMPARE(Brief(Check(apps)), changed);
        QCOMPARE(server.NotModifiedCount(), 2);

        const QDir saved(env.FilePath(QStringLiteral("saved-indexes")));
        const QStringList files = saved.entryList({QStringLiteral("*.updates")}, QDir::Files);
        // After three checks with two application sets, exactly one saved file exists for this
        // repository.
        QCOMPARE(files.size(), 1);
        QFile file(saved.filePath(files.first()));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        // XOR with 0x20 flips one bit of the middle byte, so the saved file no longer holds what
        // was written.
        bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x20);
        // Writing the same number of bytes from offset 0 changes the file in place without
        // changing its length.
        QVERIFY(file.seek(0) && file.write(bytes) == bytes.size());
        file.close();
        // Zeroes the counters so the next assertion sees only the check made after the damage.
        server.ResetCounts();
        QCOMPARE(Brief(Check(apps)), changed);
        // No 304 this time: with its saved outcome damaged, the check reads the full index and
        // still returns the same updates.
        QCOMPARE(server.NotModifiedCount(), 0);
    }

    // Repositories often share a server, which a client asks at most six at a time: more than six of one server
    // are still all asked at once, however the check shares its clients. Each answer waits until all eight wait.
    void repositoriesOfOneServerAreAllAskedAtOnce()
    {
        TestServer server;
        QList<TrackedApp> apps;
        QStringList expected;
        // Eight repositories on one server, more than the six a client asks at a time.
        for (int r = 0; r < 8; ++r) {
            TestServer::Response held;
            // Each answer offers its own id, a0 to a7, at version 2.
            held.Body = J("{'packages':{'a%1':{'latest_version':'2'}}}").replace("%1", QByteArray::number(r));
            // The server holds every answer until eight requests are waiting; if at most six were
            // in flight, none could be answered before the five-second timeout and the expected
            // list would not come back.
            held.HoldUntilWaiting = 8;
            server.Route(QStringLiteral("/r%1/index.json").arg(r), held);
            apps << Tracked(QStringLiteral("a%1").arg(r), QStringLiteral("1"), server.BaseUrl() + QStringLiteral("/r%1").arg(r));
            expected << QStringLiteral("a%1 2").arg(r);
        }
        QCOMPARE(Brief(Check(apps)), expected);
    }

    // An index with both lists: the update check looks installed applications up in "packages", whatever
    // "apps" (which the catalog shows) offers and in whichever order the two stand.
    void indexWithBothListsIsCheckedInPackages_data()
    {
        QTest::addColumn<QByteArray>("index");
        // "apps" offers 5 for x, but the expected update is 2, taken from "packages".
        QTest::newRow("apps first") << J("{'apps':[{'id':'x','version':'5'}],'packages':{'x':{'latest_version':'2'}}}");
        QTest::newRow("packages first") << J("{'packages':{'x':{'latest_version':'2'}},'apps':[{'id':'x','version':'5'}]}");
    }
    void indexWithBothListsIsCheckedInPackages()
    {
        QFETCH(QByteArray, index);
        TestServer server;
        server.RouteJson(QStringLiteral("/r/index.json"), index);
        const QString repository = server.BaseUrl() + QStringLiteral("/r");
        QCOMPARE(Brief(Check({Tracked(QStringLiteral("x"), QStringLiteral("1"), repository)})), QStringList{QStringLiteral("x 2")});
    }

    // An application from an "apps" repository is offered its entry's version, read as the catalog reads it.
    void appsRepositoryOffersTheEntryVersion_data()
    {
        QTest::addColumn<QByteArray>("entry"); // the entry of "x" in the "apps" list
        QTest::addColumn<QString>("installed");
        QTest::addColumn<QString>("newVersion"); // null: no update
        QTest::addColumn<QString>("appUrl");     // relative to the repository when it does not start with http
        QTest::addColumn<QString>("icon");
        // app_url 'apps/x' is relative, so the icon i.png is placed under it as "apps/x/i.png",
        // and both are then resolved against the repository.
        QTest::newRow("newer version") << J("{'id':'x','version':'1.5','app_url':'apps/x','icon':'i.png'}")
                                       << QStringLiteral("1.0") << QStringLiteral("1.5") << QStringLiteral("apps/x")
                                       << QStringLiteral("apps/x/i.png");
        // From the versions list, 1.10 wins over 1.2 and over the entry's 1.1, so version parts
        // compare as numbers; an app_url naming a file, "apps/x/entry.json", becomes its folder
        // "apps/x".
        QTest::newRow("newest of the versions list")
            << J("{'id':'x','version':'1.1','app_url':'apps/x/entry.json',"
                 "'versions':[{'version':'1.2','app_file':'a.appx'},{'version':'1.10','app_file':'b.appx'}]}")
            << QStringLiteral("1.1") << QStringLiteral("1.10") << QStringLiteral("apps/x") << QStringLiteral("apps/x/icon.png");
        // Without 'id', the entry's 'title' identifies it.
        QTest::newRow("identifier from the title") << J("{'title':'x','version':'2'}") << QStringLiteral("1")
                                                   << QStringLiteral("2") << QString() << QStringLiteral("icon.png");
        QTest::newRow("same version") << J("{'id':'x','version':'1.0'}") << QStringLiteral("1.0") << QString()
                                      << QString() << QString();
        // Without a version there is no update, and the later "x" at 8 is not used instead, so the
        // first entry whose identifier matches decides.
        QTest::newRow("no version") << J("{'id':'x'}") << QStringLiteral("1.0") << QString() << QString() << QString();
        // A numeric version also gives nothing.
        QTest::newRow("version of the wrong kind") << J("{'id':'x','version':2}") << QStringLiteral("1.0") << QString()
                                                   << QString() << QString();
    }
    void appsRepositoryOffersTheEntryVersion()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QString, installed);
        QFETCH(QString, newVersion);
        QFETCH(QString, appUrl);
        QFETCH(QString, icon);
        TestServer server;
        server.RouteJson(QStringLiteral("/r/index.json"),
                         J("{'apps':[{'id':'X','version':'9'},") + entry + J(",{'id':'x','version':'8'}]}"));
        const QString repository = server.BaseUrl() + QStringLiteral("/r/");
        const UpdateChecker::UpdateList updates = Check({Tracked(QStringLiteral("x"), installed, repository)});
        if (newVersion.isNull()) {
            QCOMPARE(Brief(updates), QStringList());
            return;
        }
        QCOMPARE(Brief(updates), QStringList{QStringLiteral("x ") + newVersion});
        const UpdateableApp& update = updates[0];
        QCOMPARE(update.Name, QStringLiteral("Name of x"));
        QCOMPARE(update.RepositoryUrl, repository);
        // Expected paths that are empty, absolute or the bare default "icon.png" stay as they are;
        // any other is appended to the repository URL, which ends in "/", so "apps/x/i.png"
        // becomes repository + "apps/x/i.png".
        const auto resolved = [&repository](const QString& path) {
            return path.isEmpty() || path.startsWith(QLatin1String("http")) || path == QLatin1String("icon.png")
                ? path
                : repository + path;
        };
        QCOMPARE(update.AppUrl, resolved(appUrl));
        QCOMPARE(update.Icon, resolved(icon));
    }

    // Checks on two threads at once (the background check and the page's) each get their full result.
    void checksOnTwoThreadsAtOnce()
    {
        TestServer server;
        TestServer::Response slow;
        slow.Body = J("{'packages':{'x':{'latest_version':'2'}}}");
        // The 100 ms delay makes the two checks overlap.
        slow.DelayMs = 100;
        server.Route(QStringLiteral("/r/index.json"), slow);
        const QList<TrackedApp> apps{Tracked(QStringLiteral("x"), QStringLiteral("1"), server.BaseUrl() + QStringLiteral("/r"))};

        UpdateChecker::UpdateList fromWorker;
        // apps is copied into the lambda; fromWorker is written by the worker and read here only
        // after wait has returned.
        QThread* worker = QThread::create([&fromWorker, apps] { fromWorker = Check(apps); });
        worker->start();
        // Runs the same check on the main thread while the worker's check is in flight.
        const UpdateChecker::UpdateList here = Check(apps);
        // Waits 10 ms at a time so the server, which answers on this thread, keeps serving the
        // worker's request after this thread's own check has returned.
        while (!worker->wait(10))
            QCoreApplication::processEvents(); // the server answers on this thread
        // Deleted only once the thread has finished.
        delete worker;
        QCOMPARE(Brief(here), QStringList{QStringLiteral("x 2")});
        QCOMPARE(Brief(fromWorker), QStringList{QStringLiteral("x 2")});
    }

    void cachedUpdatesAreReplacedWhole()
    {
        // CachedUpdates returns a non-null shared handle to the current list, which is empty here.
        const auto initial = UpdateChecker::CachedUpdates();
        QVERIFY(initial);
        QVERIFY(initial->isEmpty());
        UpdateableApp update;
        update.Id = QStringLiteral("x");
        // Publishes a new list instead of changing the one that initial points to.
        UpdateChecker::SetCachedUpdates({update});
        QCOMPARE(UpdateChecker::CachedUpdates()->size(), 1);
        QVERIFY(initial->isEmpty()); // a reader holding the old list keeps it unchanged
        // Clears the list for the slots that follow.
        UpdateChecker::SetCachedUpdates({});
        QVERIFY(UpdateChecker::CachedUpdates()->isEmpty());
    }

    void installedUpdateLeavesTheRememberedList()
    {
        auto make = [](const char* id, const char* repository, const char* version) {
            UpdateableApp update;
            update.Id = QString::fromLatin1(id);
            update.RepositoryUrl = QString::fromLatin1(repository);
            update.NewVersion = QString::fromLatin1(version);
            return update;
        };
        // x/r1/2 appears twice, at positions 0 and 4, next to entries that differ only in
        // repository (x r2 2), version (x r1 3) or id (y r1 2).
        const UpdateChecker::UpdateList list{make("x", "r1", "2"), make("x", "r2", "2"), make("x", "r1", "3"),
                                             make("y", "r1", "2"), make("x", "r1", "2")};
        UpdateChecker::SetCachedUpdates(list);
        const auto before = UpdateChecker::CachedUpdates();
        // Removes both entries that are equal in id, repository and new version; the three that
        // differ in one of these stay, in their order.
        UpdateChecker::RemoveCachedUpdate(make("x", "r1", "2"));
        QCOMPARE(Brief(*UpdateChecker::CachedUpdates()), (QStringList{QStringLiteral("x 2"), QStringLiteral("x 3"), QStringLiteral("y 2")}));
        // The remaining "x 2" is the r2 one, which shows that the repository takes part in the
        // match.
        QCOMPARE(UpdateChecker::CachedUpdates()->at(0).RepositoryUrl, QStringLiteral("r2"));
        QCOMPARE(before->size(), 5); // a reader holding the old list keeps it unchanged
        const auto unchanged = UpdateChecker::CachedUpdates();
        UpdateChecker::RemoveCachedUpdate(make("z", "r1", "2")); // not listed: the list stays as it is
        // When nothing matches, the same handle is kept, so readers see no new list.
        QCOMPARE(UpdateChecker::CachedUpdates(), unchanged);
        // Leaves the cached list empty after the test.
        UpdateChecker::SetCachedUpdates({});
    }
};

// Runs the slots in declaration order under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestUpdateChecker)
#include "tst_updatechecker.moc"
