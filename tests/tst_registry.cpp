/*
 * Tests the repository registry held by the DataService singleton: how its JSON file is read at
 * start-up, written back after each change, normalised and checked when an address is added, and
 * how removal and caches behave. Each test makes a TestEnvironment, sets the registry state
 * through StartEmpty, UseRegistry or a written file, and then calls the service. Records and
 * FileBytes read back the list in memory and the saved bytes for comparison. A TestServer serves
 * the index.json answers, and initTestCase points the system repository at it, so the base address
 * B must be set before any test runs.
 */
#include "Platform/Async.h"
#include "Services/Feeds/FeedFormat.h"
#include "Platform/Json.h"
#include "Platform/LocalFolder.h"
#include "Services/Catalog/DataService.h"

#include "RegistryFixture.h"
#include "TestEnvironment.h"
#include "TestServer.h"

#include <QAbstractItemModelTester>
#include <algorithm>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace Velmora;
using Platform::LocalFolder;
using Platform::WaitFor;

namespace {

// Name of the registry file in the local folder; every helper and test reads or writes it by this
// name.
const QString FileName = QStringLiteral("repositories.json");
// The failures of an addition, in the English interface of the tests (the Russian interface has the fixed Russian
// texts: tst_cli).
const QString AddFailed = QStringLiteral("Could not add the repository: ");
const QString Duplicate = QStringLiteral("The repository is already added");
// MissingFields and BlankFields are compared in full after the AddFailed prefix, so the service's
// wording must match them exactly.
const QString MissingFields = QStringLiteral("The JSON lacks required fields: repo_name, creator, last_updated");
const QString BlankFields = QStringLiteral("Required fields cannot be empty");

// Each record as "url|name|creator|lastUpdated".
QStringList Records()
{
    QStringList records;
    for (const RepositoryPtr& r : DataService::GetInstance().Repositories().Items())
        records << QStringList{r->Url, r->Name, r->Creator, r->LastUpdated}.join(u'|');
    return records;
}

QByteArray FileBytes()
{
    // Raw bytes are returned, so comparisons catch layout and escaping and not only content.
    return LocalFolder::ReadText(FileName);
}

// An empty registry in memory and no file, as at the first start of the program.
void StartEmpty()
{
    // Loading a file that holds an empty array clears whatever the singleton kept from an earlier
    // test; deleting the file afterwards means the next InitializeAsync finds no file at all.
    LocalFolder::WriteText(FileName, "[]");
    WaitFor(DataService::GetInstance().LoadRepositoriesAsync());
    LocalFolder::Delete(FileName);
}

// Waits for the addition and turns a thrown Error into its message; an empty string means the
// addition succeeded.
QString AddError(const QString& url)
{
    try {
        WaitFor(DataService::GetInstance().AddRepositoryAsync(url));
    } catch (const Error& error) {
        return error.Message();
    }
    return QString();
}

// Builds the smallest index.json an addition accepts: the three required fields plus one app
// titled One in category Tools, which the cache test reads back.
QByteArray Index(const QString& name, const QString& creator, const QString& lastUpdated)
{
    Json::Writer writer;
    writer.BeginObject()
        .Key(std::string_view("repo_name")).String(name)
        .Key(std::string_view("creator")).String(creator)
        .Key(std::string_view("last_updated")).String(lastUpdated)
        .Key(std::string_view("apps")).BeginArray().BeginObject()
        .Key(std::string_view("title")).String(QStringLiteral("One"))
        .Key(std::string_view("category")).String(QStringLiteral("Tools"))
        .EndObject().EndArray()
        .EndObject();
    return writer.Bytes();
}

} // namespace

class TestRegistry : public QObject
{
    Q_OBJECT
private:
    // One server for the whole class: init clears its routes and request counts before each test,
    // while its base address stays the same.
    TestServer _server;
    QString B; // the server's base address

private Q_SLOTS:
    void initTestCase()
    {
        // The expected system records are built from B, so the default address must point at the
        // server before any test starts the service.
        B = _server.BaseUrl();
        DataService::SetDefaultRepoUrl(B + QStringLiteral("/system"));
    }
    void init() { _server.Clear(); }

    void firstStartWritesTheSystemRepository()
    {
        TestEnvironment env;
        // Both calls return the same object, so tests may share state through GetInstance.
        QCOMPARE(&DataService::GetInstance(), &DataService::GetInstance());
        StartEmpty();
        // With no file present, initialisation creates the system repository entry.
        WaitFor(DataService::GetInstance().InitializeAsync());

        // The system entry is dated with today's date in yyyy-MM-dd form, so the expected text is
        // built from the clock.
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        const QString creator = DataService::SystemRepositoryCreator();
        QCOMPARE(Records(), QStringList{B + QStringLiteral("/system|Velmora Basic|") + creator + u'|' + today});
        // The file is compact JSON with the keys in this order, compared byte for byte.
        QCOMPARE(FileBytes(), QStringLiteral("[{\"url\":\"%1/system\",\"name\":\"Velmora Basic\",\"creator\":\"%2\","
                                             "\"lastUpdated\":\"%3\"}]")
                                  .arg(B, creator, today)
                                  .toUtf8());
    }

    void startupFiles_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("records"); // "SYSTEM" stands for the system repository
        // keptAside: whether the unreadable bytes are expected to be copied to a
        // repositories.unreadable-*.json file.
        QTest::addColumn<bool>("keptAside");
        const QStringList system{QStringLiteral("SYSTEM")};
        QTest::newRow("empty array") << QByteArray("[]") << system << false;
        QTest::newRow("user repositories only")
            << J("[{'url':'http://u/1','name':'One','creator':'C','lastUpdated':'D'}]")
            << QStringList{"http://u/1|One|C|D"} << false;
        // A top-level object and a truncated array are both unreadable: the system repository
        // replaces them and the bytes are kept aside.
        QTest::newRow("top level object") << J("{'url':'http://u/1'}") << system << true;
        QTest::newRow("truncated") << J("[{'url':'http://u/1','name':'On") << system << true;
        // An empty file counts as no registry rather than a damaged one, so nothing is kept aside.
        QTest::newRow("empty file") << QByteArray("") << system << false;
        // Members of the wrong type read as empty fields, and elements that are not objects are
        // dropped: 5 and null give no record, while {} gives one with all fields empty, which
        // makes four records.
        QTest::newRow("odd elements and members")
            << J("[{'url':'http://u/1'},5,{'url':7,'name':'Named'},{},null,{'url':null,'name':['x'],'creator':{}}]")
            << QStringList{"http://u/1|||", "|Named||", "|||", "|||"} << false;
        QTest::newRow("any layout and escape")
            << QByteArray("[ {\n \"lastUpdated\" : \"d\", \"extra\": 1, \"name\": \"N\\u00e9\\/\\n\", \"url\": \"u\" } ]")
            << QStringList{QStringLiteral("u|Né/\n||d")} << false;
    }
    void startupFiles()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, records);
        QFETCH(bool, keptAside);
        TestEnvironment env;
        StartEmpty();
        // The file is written after StartEmpty, so the registry in memory is empty when the file
        // is read.
        LocalFolder::WriteText(FileName, file);

        WaitFor(DataService::GetInstance().InitializeAsync());

        // The system entry carries today's date, so only its prefix is checked.
        if (records == QStringList{QStringLiteral("SYSTEM")}) {
            QCOMPARE(Records().size(), 1);
            QVERIFY(Records().first().startsWith(B + QStringLiteral("/system|Velmora Basic|")));
            QVERIFY(FileBytes().contains("Velmora Basic"));
        } else {
            QCOMPARE(Records(), records);
        }
        // The copy is found by pattern because the test does not know the rest of its name.
        const QStringList aside =
            QDir(env.Path()).entryList({QStringLiteral("repositories.unreadable-*.json")}, QDir::Files);
        QCOMPARE(aside.size(), keptAside ? 1 : 0);
        if (keptAside)
            QCOMPARE(LocalFolder::ReadText(aside.first()), file);
    }

    // The file is damaged while the registry is in use (the shell and the home page reload it): the damaged file
    // is kept aside and the registry the program holds is written back, so the next start still has it.
    void damagedFileWhileRunningKeepsTheRegistry()
    {
        TestEnvironment env;
        // Two entries are held in memory; the file is then overwritten with bytes that are not
        // valid JSON.
        UseRegistry({QStringLiteral("http://u/1"), QStringLiteral("http://u/2")});
        // What the program writes back: fields it never had are saved as empty strings.
        const QByteArray saved = J("[{'url':'http://u/1','name':'','creator':'','lastUpdated':''},"
                                   "{'url':'http://u/2','name':'','creator':'','lastUpdated':''}]");
        LocalFolder::WriteText(FileName, "{garbage");

        WaitFor(DataService::GetInstance().InitializeAsync());

        QCOMPARE(RegistryUrls(), (QStringList{QStringLiteral("http://u/1"), QStringLiteral("http://u/2")}));
        QCOMPARE(FileBytes(), saved);
        const QStringList aside =
            QDir(env.Path()).entryList({QStringLiteral("repositories.unreadable-*.json")}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(LocalFolder::ReadText(aside.first()), QByteArray("{garbage"));
    }

    void escapeJson_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("unset") << QString() << QString();
        QTest::newRow("non-ASCII unchanged") << QStringLiteral("Прочее ü") << QStringLiteral("Прочее ü");
        // Each backslash and quotation mark gains a backslash, so \" becomes \\\".
        QTest::newRow("backslash before quotation mark") << QStringLiteral("\\\"") << QStringLiteral("\\\\\\\"");
        QTest::newRow("line breaks and tab") << QStringLiteral("a\nb\rc\td") << QStringLiteral("a\\nb\\rc\\td");
        QTest::newRow("other control character") << QStringLiteral("a") + QChar(1) << QStringLiteral("a\\u0001");
    }
    void escapeJson()
    {
        QFETCH(QString, text);
        QFETCH(QString, escaped);
        // The registry file is written by the shared JSON writer: its escaping of one text, without the quotation
        // marks around it.
        QByteArray quoted;
        // AppendEscaped also adds the surrounding quotation marks, so the first and last bytes are
        // cut off below; for the unset row this leaves zero bytes.
        Json::Writer::AppendEscaped(quoted, text);
        const QString result = QString::fromUtf8(quoted.constData() + 1, quoted.size() - 2);
        QCOMPARE(result, escaped);
        // Unset input must still give an empty text, not a null one.
        QVERIFY(!result.isNull());
    }

    // Any text a repository can name itself with survives the save and the next start.
    void textsReadBackAfterRestart()
    {
        TestEnvironment env;
        QString name = QStringLiteral("q\"uote \\ back\nline\ttab\r");
        // These control characters, NUL included, must all be escaped so that no raw byte below
        // 0x20 reaches the file.
        for (const ushort c : {0x00, 0x01, 0x08, 0x0C, 0x1B, 0x1F})
            name += QChar(c);
        // The emoji lies outside the Basic Multilingual Plane, so it is stored as a surrogate pair
        // in the QString.
        name += QStringLiteral(" Прочее 🙂");
        _server.RouteJson(QStringLiteral("/odd/index.json"), Index(name, QStringLiteral("c"), QStringLiteral("d")));
        DataService& service = UseRegistry({});
        WaitFor(service.AddRepositoryAsync(B + QStringLiteral("/odd")));
        const QStringList before = Records();
        // The new entry is appended, so it is the last record.
        QVERIFY(before.last().contains(name));

        const QByteArray file = FileBytes();
        QVERIFY(std::none_of(file.begin(), file.end(), [](char c) { return uchar(c) < 0x20; }));
        // StartEmpty wipes the registry in memory, and the saved bytes are then restored, so the
        // next start must read them back unchanged.
        StartEmpty();
        LocalFolder::WriteText(FileName, file);
        WaitFor(service.InitializeAsync());
        QCOMPARE(Records(), before);
    }

    void normalize_data()
    {
        QTest::addColumn<QString>("entered");
        QTest::addColumn<QString>("stored");
        const QString b = QStringLiteral("https://h.example/repo");
        // Surrounding whitespace is trimmed and an index.json ending is dropped.
        QTest::newRow("index with spaces") << QStringLiteral("  ") + b + QStringLiteral("/index.json \t") << b;
        QTest::newRow("index in capitals") << b + QStringLiteral("/INDEX.JSON") << b;
        QTest::newRow("two slashes") << b + QStringLiteral("//") << b;
        QTest::newRow("properties") << b + QStringLiteral("/Properties.Json") << b;
        // Only the final file name is stripped; a properties.json before it stays part of the
        // root.
        QTest::newRow("properties behind index")
            << b + QStringLiteral("/properties.json/index.json") << b + QStringLiteral("/properties.json");
        QTest::newRow("slash after a file name keeps it")
            << b + QStringLiteral("/properties.json/") << b + QStringLiteral("/properties.json");
        // Input made only of whitespace is returned as entered, not trimmed to empty.
        QTest::newRow("blank unchanged") << QStringLiteral("  ") << QStringLiteral("  ");
        // An empty but non-null string must come back unchanged.
        QTest::newRow("empty") << QString(QLatin1String("")) << QString(QLatin1String(""));
    }
    void normalize()
    {
        QFETCH(QString, entered);
        QFETCH(QString, stored);
        QCOMPARE(Feed::RepositoryRoot(entered), stored);
    }

    void addAppendsSavesAndAnnounces()
    {
        TestEnvironment env;
        _server.RouteJson(QStringLiteral("/good/index.json"),
                          Index(QStringLiteral(" Spaced "), QStringLiteral("Me"), QStringLiteral("yesterday")));
        DataService& service = UseRegistry({QStringLiteral("http://u/first")});
        // The tester checks the model's signals and indexes during the addition and fails the test
        // on any inconsistency.
        QAbstractItemModelTester tester(&service.Repositories(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy inserted(&service.Repositories(), &QAbstractItemModel::rowsInserted);

        // The entered address has spaces and an index.json suffix; only the root is stored.
        WaitFor(service.AddRepositoryAsync(QStringLiteral(" ") + B + QStringLiteral("/good/index.json ")));

        // The name keeps its spaces: only the address is trimmed.
        const QStringList expected{QStringLiteral("http://u/first|||"), B + QStringLiteral("/good| Spaced |Me|yesterday")};
        QCOMPARE(Records(), expected);
        QCOMPARE(inserted.size(), 1);
        // Argument 1 of rowsInserted is the first new row: row 1, after the existing entry.
        QCOMPARE(inserted.first().at(1).toInt(), 1);
        const QModelIndex row = service.Repositories().index(1);
        QCOMPARE(row.data(RepositoryCollection::UrlRole).toString(), B + QStringLiteral("/good"));
        QCOMPARE(row.data(RepositoryCollection::NameRole).toString(), QStringLiteral(" Spaced "));
        // The new entry is written at the end of the saved array.
        QVERIFY(FileBytes().contains("/good\",\"name\":\" Spaced \",\"creator\":\"Me\",\"lastUpdated\":\"yesterday\"}]"));
    }

    void addFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // close: the server drops the connection instead of answering.
        QTest::addColumn<bool>("close");
        QTest::addColumn<QString>("reason"); // after the prefix; empty: the platform's own message
        // For rows with an empty reason, the message only needs to carry more than three
        // characters after the prefix.
        QTest::newRow("not found") << 404 << QByteArray("Not Found") << false << QString();
        QTest::newRow("connection closed") << 200 << QByteArray() << true << QString();
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << false << QString();
        QTest::newRow("array") << 200 << QByteArray("[]") << false << QString();
        // A missing field reports MissingFields even when another field is blank.
        QTest::newRow("missing date, blank name") << 200 << J("{'repo_name':'','creator':'c'}") << false << MissingFields;
        QTest::newRow("name of another type")
            << 200 << J("{'repo_name':5,'creator':'c','last_updated':'d'}") << false << QString();
        // A name or date made only of whitespace counts as blank.
        QTest::newRow("name of spaces") << 200 << J("{'repo_name':'   ','creator':'c','last_updated':'d'}") << false
                                        << BlankFields;
        QTest::newRow("blank date") << 200 << J("{'repo_name':'n','creator':'c','last_updated':'\\t'}") << false
                                    << BlankFields;
    }
    void addFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, close);
        QFETCH(QString, reason);
        TestEnvironment env;
        _server.Route(QStringLiteral("/bad/index.json"), TestServer::Answer(status, body, close));
        DataService& service = UseRegistry({QStringLiteral("http://u/first")});
        // A failed addition must leave both the list in memory and the file untouched.
        const QByteArray fileBefore = FileBytes();

        const QString message = AddError(B + QStringLiteral("/bad"));

        QVERIFY2(message.startsWith(AddFailed), qPrintable(message));
        if (reason.isEmpty())
            QVERIFY2(message.size() > AddFailed.size() + 3, qPrintable(message));
        else
            QCOMPARE(message, AddFailed + reason);
        QCOMPARE(RegistryUrls(), QStringList{QStringLiteral("http://u/first")});
        QCOMPARE(FileBytes(), fileBefore);
        QVERIFY(_server.RequestCount(QStringLiteral("/bad/index.json")) >= 1); // Qt retries a closed connection
        Q_UNUSED(service);
    }

    void duplicates_data()
    {
        QTest::addColumn<QString>("entered"); // after the server's address
        QTest::addColumn<bool>("duplicate");
        // Rows that start with '/' get the server's base address put in front of them.
        QTest::newRow("index with spaces") << QStringLiteral("/dup/index.json  ") << true;
        QTest::newRow("trailing slashes") << QStringLiteral("/dup//") << true;
        // Letter case matters: /DUP is not a duplicate, so one request is made, and the registry
        // still ends up unchanged.
        QTest::newRow("other letter case") << QStringLiteral("/DUP") << false;
    }
    void duplicates()
    {
        QFETCH(QString, entered);
        QFETCH(bool, duplicate);
        TestEnvironment env;
        UseRegistry({B + QStringLiteral("/dup")});

        const QString message = AddError(entered.startsWith(u'/') ? B + entered : entered);

        QCOMPARE(message == Duplicate, duplicate);
        // A duplicate is refused before any request is sent.
        QCOMPARE(_server.Requests().size(), duplicate ? 0 : 1);
        QCOMPARE(RegistryUrls(), QStringList{B + QStringLiteral("/dup")});
    }

    // Two additions of one address that overlap (a double tap) must not register it twice.
    void overlappingAdditionsRegisterOnce()
    {
        TestEnvironment env;
        UseRegistry({B + QStringLiteral("/system")});
        TestServer::Response slow = TestServer::Answer(200, Index(QStringLiteral("Slow"), QStringLiteral("C"), QStringLiteral("D")));
        // The delay keeps the first addition waiting on its answer while the second one runs.
        slow.DelayMs = 200;
        _server.Route(QStringLiteral("/slow/index.json"), slow);
        DataService& service = DataService::GetInstance();
        // The first task is held without waiting on it, and is awaited only after the second
        // addition has finished.
        QCoro::Task<> first = service.AddRepositoryAsync(B + QStringLiteral("/slow"));
        const QString second = AddError(B + QStringLiteral("/slow"));
        QString firstMessage;
        try {
            WaitFor(std::move(first));
        } catch (const Error& error) {
            firstMessage = error.Message();
        }

        // Whichever answer comes first registers the address; the other addition fails as a duplicate.
        const QStringList messages = QStringList{firstMessage, second};
        // Exactly one of the two additions succeeds.
        QCOMPARE(messages.count(QString()), 1);
        QCOMPARE(messages.count(AddFailed + Duplicate), 1);
        QCOMPARE(RegistryUrls(), (QStringList{B + QStringLiteral("/system"), B + QStringLiteral("/slow")}));
    }

    void removeTakesTheFirstOccurrence()
    {
        TestEnvironment env;
        DataService& service = UseRegistry({QStringLiteral("http://u/x"), QStringLiteral("http://u/y"), QStringLiteral("http://u/x")});
        QAbstractItemModelTester tester(&service.Repositories(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy removed(&service.Repositories(), &QAbstractItemModel::rowsRemoved);
        // The object of the second x is kept to prove that the survivor is that same entry.
        const RepositoryPtr secondX = service.Repositories().At(2);

        WaitFor(service.RemoveRepositoryAsync(QStringLiteral("http://u/x")));

        QCOMPARE(RegistryUrls(), (QStringList{QStringLiteral("http://u/y"), QStringLiteral("http://u/x")}));
        QVERIFY(service.Repositories().At(1) == secondX);
        QCOMPARE(removed.size(), 1);
        // Row 0 was removed, which is the first occurrence.
        QCOMPARE(removed.first().at(1).toInt(), 0);
        QCOMPARE(FileBytes(), J("[{'url':'http://u/y','name':'','creator':'','lastUpdated':''},"
                                "{'url':'http://u/x','name':'','creator':'','lastUpdated':''}]"));

        // Neither normalised nor compared without regard to case; an unknown address changes and saves nothing.
        const QByteArray laidOut = J("[ {'url':'http://u/y'}, {'url':'http://u/x'} ]");
        LocalFolder::WriteText(FileName, laidOut);
        // These differ by letter case, by a trailing slash, or are empty, and none of them matches
        // an entry.
        for (const char* other : {"http://u/X", "http://u/x/", ""})
            WaitFor(service.RemoveRepositoryAsync(QString::fromLatin1(other)));
        QCOMPARE(RegistryUrls().size(), 2);
        QCOMPARE(FileBytes(), laidOut);
    }

    // Adding and removing a repository forget what was read from its address before.
    void addAndRemoveDropTheCaches()
    {
        TestEnvironment env;
        const QString index = QStringLiteral("/c/index.json");
        const QString c = B + QStringLiteral("/c");
        // A default response with only its status set to 404.
        TestServer::Response missing;
        missing.Status = 404;
        _server.Route(index, missing);
        DataService& service = UseRegistry({QStringLiteral("http://u/first")});
        QVERIFY(WaitFor(service.GetCategoriesFromRepositoryAsync(c)).isEmpty()); // kept, although the read failed

        _server.RouteJson(index, Index(QStringLiteral("C"), QStringLiteral("Me"), QStringLiteral("today")));
        // Still empty although the server now serves an index: the earlier failed read is answered
        // from the cache.
        QVERIFY(WaitFor(service.GetCategoriesFromRepositoryAsync(c)).isEmpty());
        QCOMPARE(NamesOf(WaitFor(service.GetAppsFromRepositoryAsync(c))), QStringList{"One"});
        // The request count so far is the base for the counts below.
        const int reads = _server.RequestCount(index);

        // The addition reads the index itself and drops the cached failure, so the catalog then
        // reads the index again.
        WaitFor(service.AddRepositoryAsync(c));
        const QList<CategoryData> categories = WaitFor(service.GetCategoriesFromRepositoryAsync(c));
        QCOMPARE(categories.size(), 1);
        QCOMPARE(categories.first().Name, QStringLiteral("Tools"));
        QCOMPARE(_server.RequestCount(index), reads + 2); // the addition's own read, then the catalog's

        WaitFor(service.RemoveRepositoryAsync(c));
        // Removal drops the cache too, so this read makes one more request.
        WaitFor(service.GetAppsFromRepositoryAsync(c));
        QCOMPARE(_server.RequestCount(index), reads + 3);
    }
};

// No windows are needed, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestRegistry)
#include "tst_registry.moc"
