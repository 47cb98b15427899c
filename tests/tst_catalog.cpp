#include "Platform/Async.h"
#include "Platform/HttpClient.h"
#include "Platform/Json.h"
#include "Platform/LocalFolder.h"
#include "Platform/LocalSettings.h"
#include "Services/Catalog/DataService.h"
#include "Services/Feeds/EntryDetails.h"

#include "RegistryFixture.h"
#include "TestEnvironment.h"
#include "TestServer.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <sys/stat.h>

using namespace Velmora;
using Platform::WaitFor;

namespace {

// Repository A lists "apps"; repository B lists "packages" and offers Chess again.
const QByteArray IndexA = J(
    "{'repo_name':'A','creator':'a','last_updated':'1','apps':["
    "{'title':'Chess','category':'Games','author':'knightworks','summary':'Classic board game','app_type':'winrt'},"
    "{'title':'Sudoku','category':'games','creator':'Puzzle Co','description':'Numbers in a grid','app_type':'uwp'},"
    "{'title':'Calc','category':'Utilities','author':'MathSoft','app_type':'uwp'},"
    "{'title':'Blank','category':'','app_type':'silverlight'}]}");
const QByteArray IndexB = J(
    "{'repo_name':'B','creator':'b','last_updated':'2','packages':{"
    "'b.chess':{'title':'Chess','category':'GAMES','author':'knightworks','app_type':'winrt'},"
    "'b.radio':{'title':'Radio','category':'music+video','author':'Wave FM','app_type':'UWP'}}}");

void SetShown(const char* key, bool shown)
{
    Platform::LocalSettings::Set(QString::fromLatin1(key), shown);
}

// "Id:key" of each merged category.
QStringList KeysOf(const QList<CategoryData>& categories)
{
    QStringList keys;
    for (const CategoryData& category : categories)
        keys << category.Id + u':' + category.Key;
    return keys;
}

enum class Walk { Search, Category, Categories };

// Runs one of the walks over the registry and returns what it found, as names or keys; with `arrived`, also what
// the walk showed while it went on.
QCoro::Task<QStringList> RunWalk(Walk walk, QList<QStringList>* arrived = nullptr)
{
    DataService& service = DataService::GetInstance();
    DataService::PartialApps apps;
    DataService::PartialCategories categories;
    if (arrived) {
        apps = [arrived](const QList<AppItemPtr>& list) { arrived->append(NamesOf(list)); };
        categories = [arrived](const QList<CategoryData>& list) { arrived->append(KeysOf(list)); };
    }
    switch (walk) {
    case Walk::Search: co_return NamesOf(co_await service.SearchAppsAsync(QString(), std::move(apps)));
    case Walk::Category:
        co_return NamesOf(co_await service.GetAppsByCategoryAsync(QStringLiteral("games"), std::move(apps)));
    case Walk::Categories: co_return KeysOf(co_await service.GetCategoriesAsync(std::move(categories)));
    }
    co_return QStringList();
}

// The texts of each record, to tell two reads of the same index apart.
QStringList RecordsOf(const QList<AppItemPtr>& apps)
{
    QStringList records;
    for (const AppItemPtr& app : apps) {
        records << QStringList{app->Id, app->Name, app->Summary, app->Description, app->Publisher, app->Category,
                               app->AppType, app->Version, app->Icon, app->EntryJsonUrl}
                       .join(u'|');
    }
    return records;
}

// An index of `count` entries in either shape, with localized, non-ASCII and mixed-type texts, so that two of
// them differ in every record.
QByteArray GeneratedIndex(int seed, int count, bool packages)
{
    static const char* const types[] = {"uwp", "WinRT", "silverlight", "", "Windows Phone 8"};
    static const char* const categories[] = {"Games", "utilities", "music+video", "", "Спорт"};
    QByteArray json = packages ? QByteArray("{\"packages\":{") : QByteArray("{\"apps\":[");
    for (int i = 0; i < count; ++i) {
        const QByteArray n = QByteArray::number(seed) + '-' + QByteArray::number(i);
        if (i > 0)
            json += ',';
        if (packages)
            json += "\"p." + n + "\":";
        json += "{\"title\":\"App " + n + "\",\"author\":\"Автор " + n + "\",\"category\":\"" + categories[i % 5]
                + "\",\"app_type\":\"" + types[(i + seed) % 5] + "\",\"summary\":{\"en\":\"Summary " + n
                + "\",\"ru\":\"Кратко " + n + "\"},\"description\":\"Text " + n + "\",\"icon\":\"i" + n
                + ".png\",\"app_url\":\"apps/" + n + "\",\"versions\":[{\"version\":\"1." + QByteArray::number(i % 7)
                + "\",\"appfile\":\"a.appx\"},{\"version\":\"1.10\",\"appfile\":\"b.appx\"}]}";
    }
    json += packages ? "}}" : "]}";
    return json;
}

// Every field of the records, a null text told apart from an empty one.
QStringList DumpOf(const QList<AppItemPtr>& apps)
{
    auto text = [](const QString& value) { return value.isNull() ? QStringLiteral("<null>") : value; };
    QStringList dump;
    for (const AppItemPtr& app : apps) {
        QStringList fields;
        for (const QString* value : {&app->Id, &app->Name, &app->Summary, &app->Description, &app->Icon, &app->Banner,
                                     &app->Publisher, &app->DownloadUrl, &app->Sha256, &app->CertificateUrl, &app->Size,
                                     &app->Version, &app->MinVersion, &app->Category, &app->BaseUrl, &app->AppUrl,
                                     &app->EntryJsonUrl, &app->OS, &app->AppType})
            fields << text(*value);
        fields << app->Capabilities.join(u',') << app->Screenshots.join(u',');
        for (const AppVersionInfo& version : app->Versions)
            fields << text(version.Version) + u'@' + text(version.DownloadUrl) + u'#' + text(version.Sha256);
        dump << fields.join(u'|');
    }
    return dump;
}

ino_t InodeOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// The file a repository's records are saved in.
QString SavedCatalogOf(const QString& baseUrl)
{
    return Platform::LocalFolder::Path() + QStringLiteral("/saved-indexes/")
           + QString::fromLatin1(QCryptographicHash::hash(baseUrl.toUtf8(), QCryptographicHash::Sha256).toHex())
           + QStringLiteral(".catalog");
}

// A saved catalog of the previous format ("velmora-saved-catalog 2", a QDataStream of the records and the CRC-32 of
// its bytes), as an earlier Velmora wrote it: one record named `name`, saved under an ETag.
QByteArray PreviousFormatCatalog(const QString& baseUrl, const QString& name)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_6_4);
    stream.setByteOrder(QDataStream::LittleEndian);
    stream << QByteArray("velmora-saved-catalog 2") << baseUrl << QString() << QByteArray("en")
           << QByteArray("\"old\"") << QByteArray() << QByteArray("1 0") << quint32(1);
    const QString none;
    stream << QStringLiteral("old.one") << name << QStringLiteral("Kept from before") << none << none << none
           << QStringLiteral("Someone") << none << none << none << none << none << QStringLiteral("1.0") << none
           << QStringLiteral("games") << baseUrl << none << none << none << QStringLiteral("uwp");
    stream << quint32(0) << quint32(1) << QStringLiteral("1.0") << none << none << quint32(0);
    quint32 crc = 0xFFFFFFFF; // CRC-32, as zlib computes it
    for (const char byte : std::as_const(bytes)) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    stream << ~crc;
    return bytes;
}

} // namespace

Q_DECLARE_METATYPE(Walk)

class TestCatalog : public QObject
{
    Q_OBJECT
private:
    TestServer _server;
    QString A, B; // the two repositories' base addresses

    DataService& UseAandB() { return UseRegistry({A, B}); }

    // A fresh start: the caches in memory are gone, the saved catalogs and the disk cache stay.
    static DataService& FreshStart(const QStringList& registry)
    {
        const QString folder = Platform::LocalFolder::Path();
        const QStringList kept{folder + QStringLiteral("/saved-indexes"), Platform::HttpClient::DiskCacheDirectory()};
        QList<bool> moved;
        for (const QString& path : kept)
            moved << QDir().rename(path, path + QStringLiteral(".aside"));
        DataService& service = UseRegistry(registry);
        for (qsizetype i = 0; i < kept.size(); ++i) {
            if (moved[i]) {
                QDir(kept[i]).removeRecursively();
                QDir().rename(kept[i] + QStringLiteral(".aside"), kept[i]);
            }
        }
        return service;
    }

private Q_SLOTS:
    void initTestCase()
    {
        A = _server.BaseUrl() + QStringLiteral("/a");
        B = _server.BaseUrl() + QStringLiteral("/b");
        DataService::SetDefaultRepoUrl(_server.BaseUrl() + QStringLiteral("/system"));
    }
    void init()
    {
        _server.Clear();
        _server.RouteJson(QStringLiteral("/a/index.json"), IndexA);
        _server.RouteJson(QStringLiteral("/b/index.json"), IndexB);
    }

    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("empty: everything in registry order")
            << QString() << QStringList{"Chess", "Sudoku", "Calc", "Blank", "Chess", "Radio"};
        QTest::newRow("capitals find a lower-case publisher") << QStringLiteral("KNIGHT") << QStringList{"Chess", "Chess"};
        QTest::newRow("leading space is kept") << QStringLiteral(" grid") << QStringList{"Sudoku"};
        QTest::newRow("leading space not at a word") << QStringLiteral(" numbers") << QStringList{};
        QTest::newRow("package type") << QStringLiteral("uwp") << QStringList{"Sudoku", "Calc", "Radio"};
        QTest::newRow("summary") << QStringLiteral("Board") << QStringList{"Chess"};
        QTest::newRow("not across two texts") << QStringLiteral("chessclassic") << QStringList{};
        QTest::newRow("no match") << QStringLiteral("zebra") << QStringList{};
    }
    void search()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        TestEnvironment env;
        DataService& service = UseAandB();
        QCOMPARE(NamesOf(WaitFor(service.SearchAppsAsync(text))), names);
        QCOMPARE(NamesOf(WaitFor(service.SearchAppsAsync(text))), names); // again, from the caches
        QCOMPARE(_server.RequestCount(QStringLiteral("/a/index.json")), 1);
    }

    // A search typed one keystroke after another (each query narrowing the previous one's hits where it extends it)
    // finds exactly what a plain search of every record finds, at every step: typing, deleting, pasting, texts that
    // are not ASCII, and a record amended between two keystrokes.
    void typedQueriesMatchAPlainSearch_data()
    {
        QTest::addColumn<QStringList>("steps"); // queries in order; "!amend" amends a record in between
        const auto typed = [](const QString& text) {
            QStringList steps;
            for (qsizetype i = 1; i <= text.size(); ++i)
                steps << text.left(i);
            return steps;
        };
        QTest::newRow("typing") << typed(QStringLiteral("Chess board"));
        QStringList deleting = typed(QStringLiteral("sudoku"));
        for (qsizetype i = 5; i >= 0; --i)
            deleting << QStringLiteral("sudoku").left(i);
        QTest::newRow("deleting") << deleting;
        QTest::newRow("pasting") << QStringList{QStringLiteral("c"), QStringLiteral("knightworks"), QStringLiteral("k"),
                                                QStringLiteral("classic board"), QStringLiteral("classic boardq"),
                                                QString(), QStringLiteral("UWP")};
        QTest::newRow("not ASCII") << typed(QStringLiteral("Автор 1-1")) + typed(QStringLiteral("кратко 1-2"));
        QTest::newRow("amended between keystrokes")
            << QStringList{QStringLiteral("gr"), QStringLiteral("gra"), QStringLiteral("!amend"), QStringLiteral("gran"),
                           QStringLiteral("grand"), QStringLiteral("!amend"), QStringLiteral("grandm")};
    }
    void typedQueriesMatchAPlainSearch()
    {
        QFETCH(QStringList, steps);
        TestEnvironment env;
        _server.RouteJson(QStringLiteral("/g/index.json"), GeneratedIndex(1, 30, false));
        const QString G = _server.BaseUrl() + QStringLiteral("/g");
        DataService& service = UseRegistry({A, B, G});
        QList<AppItemPtr> all;
        for (const QString& url : {A, B, G})
            all += WaitFor(service.GetAppsFromRepositoryAsync(url));
        int amendments = 0;
        for (const QString& step : steps) {
            if (step == QLatin1String("!amend")) {
                // A record amended as the details page does it, from its entry.json.
                const QByteArray entry = amendments++ == 0 ? "{\"description\":\"Grand puzzle\"}"
                                                           : "{\"description\":\"Grandmaster\"}";
                EntryDetails::Merge(*all.at(2), Json::Parse(entry).GetObject());
                continue;
            }
            const QString lower = step.toLower();
            QStringList expected;
            for (const AppItemPtr& app : all) {
                const QString* const texts[] = {&app->Name, &app->Summary, &app->Description, &app->Publisher,
                                                &app->AppType};
                const bool found = std::any_of(std::begin(texts), std::end(texts),
                                               [&lower](const QString* text) { return text->toLower().contains(lower); });
                if (found && DataService::ShouldShowApp(app))
                    expected << app->Name;
            }
            QCOMPARE(NamesOf(WaitFor(service.SearchAppsAsync(step))), expected);
        }
    }

    // How each repository's read went is kept for the pages and the command line; a repository that fails, or whose
    // index is larger than Velmora reads, leaves the others' catalogs as they are.
    void readStatusPerRepository()
    {
        using Outcome = DataService::ReadStatus::Outcome;
        TestEnvironment env;
        TestServer::Response huge;
        huge.Body = "{}";
        huge.DeclaredLength = 300LL * 1024 * 1024;
        _server.Route(QStringLiteral("/huge/index.json"), huge);
        _server.Route(QStringLiteral("/down/index.json"), TestServer::Answer(503, "down"));
        const QString huge_ = _server.BaseUrl() + QStringLiteral("/huge");
        const QString down = _server.BaseUrl() + QStringLiteral("/down");
        DataService& service = UseRegistry({huge_, A, down});
        QCOMPARE(service.RepositoryStatus(A).Result, Outcome::NotRead);
        QCOMPARE(NamesOf(WaitFor(service.SearchAppsAsync(QString()))), (QStringList{"Chess", "Sudoku", "Calc", "Blank"}));
        QCOMPARE(service.RepositoryStatus(A).Result, Outcome::Read);
        const DataService::ReadStatus tooLarge = service.RepositoryStatus(huge_);
        QCOMPARE(tooLarge.Result, Outcome::TooLarge);
        QCOMPARE(tooLarge.DeclaredLength, 300LL * 1024 * 1024);
        QCOMPARE(tooLarge.Message,
                 huge_ + QStringLiteral("/index.json is 300 MiB, more than the 256 MiB Velmora reads"));
        QCOMPARE(service.RepositoryStatus(down).Result, Outcome::Unreachable);
        QVERIFY(!service.RepositoryStatus(down).Message.isEmpty());
        service.ClearCache();
        QCOMPARE(service.RepositoryStatus(huge_).Result, Outcome::NotRead);
    }

    // A good read keeps a saved copy of the index for when the repository cannot be reached; clearing the cache
    // removes the copies with the rest.
    void clearCacheRemovesSavedCopies()
    {
        TestEnvironment env;
        DataService& service = UseAandB();
        const QDir saved(Platform::LocalFolder::Path() + QStringLiteral("/saved-indexes"));
        QCOMPARE(NamesOf(WaitFor(service.SearchAppsAsync(QString()))).size(), 6);
        QCOMPARE(saved.entryList(QDir::Files).size(), 2);
        service.ClearCache();
        QCOMPARE(saved.entryList(QDir::Files).size(), 0);
    }

    // The interface's start: a repository's saved catalog is the answer at once, while its server has not answered
    // yet; the fresh read behind it then replaces the records (a changed index), keeps them (unchanged, or no
    // catalog came) and says how it went, and the change is announced. The command line's read still waits for
    // the server and gives what it gives.
    void savedCatalogShownFirst_data()
    {
        QTest::addColumn<QByteArray>("body");    // what the server answers at the second start (late)
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<int>("timeoutMs");      // the transfer's inactivity bound in this test
        QTest::addColumn<QStringList>("shown");  // the records shown once the fresh read ended
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QStringList>("waited"); // what a read that waits (the command line's) gives
        const QStringList before{"Chess", "Sudoku", "Calc", "Blank"};
        const QByteArray changed = J("{'repo_name':'F','creator':'f','last_updated':'2','apps':[{'title':'Fresh'}]}");
        using Outcome = DataService::ReadStatus::Outcome;
        QTest::newRow("changed index") << changed << 700 << 5000 << QStringList{"Fresh"} << int(Outcome::Read)
                                       << QStringList{"Fresh"};
        QTest::newRow("unchanged (304)") << IndexA << 700 << 5000 << before << int(Outcome::Read) << before;
        QTest::newRow("a web page") << QByteArray("<html>sign in</html>") << 700 << 5000 << before
                                    << int(Outcome::NotACatalog) << QStringList();
        QTest::newRow("stalled past the bound") << changed << 5000 << 300 << before << int(Outcome::Saved) << before;
    }
    void savedCatalogShownFirst()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, delayMs);
        QFETCH(int, timeoutMs);
        QFETCH(QStringList, shown);
        QFETCH(int, outcome);
        QFETCH(QStringList, waited);
        using Outcome = DataService::ReadStatus::Outcome;
        TestEnvironment env;
        TestServer::Response first = TestServer::Answer(200, IndexA);
        first.ETag = "\"v1\"";
        _server.Route(QStringLiteral("/f/index.json"), first);
        const QString repository = _server.BaseUrl() + QStringLiteral("/f");
        DataService& service = UseRegistry({repository});
        QCOMPARE(NamesOf(WaitFor(service.GetAppsFromRepositoryAsync(repository))).size(), 4);

        TestServer::Response late = TestServer::Answer(200, body);
        late.ETag = body == IndexA ? first.ETag : QByteArray("\"v2\"");
        late.ContentType = body.startsWith('<') ? "text/html" : "application/json";
        late.DelayMs = delayMs;
        _server.Route(QStringLiteral("/f/index.json"), late);
        Platform::HttpClient::SetDefaultTimeout(std::chrono::milliseconds(timeoutMs));
        const auto restore = qScopeGuard([&service] {
            service.SetSavedCatalogFirst(false);
            Platform::HttpClient::SetDefaultTimeout(Platform::HttpClient::DefaultTimeout);
        });
        FreshStart({repository});
        service.SetSavedCatalogFirst(true);
        QSignalSpy changes(&service.Changes(), &CatalogChanges::RepositoryChanged);
        const QList<AppItemPtr> atOnce = WaitFor(service.GetAppsFromRepositoryAsync(repository));
        QCOMPARE(NamesOf(atOnce), (QStringList{"Chess", "Sudoku", "Calc", "Blank"}));
        QCOMPARE(service.RepositoryStatus(repository).Result, Outcome::Saved);
        QVERIFY(service.RepositoryStatus(repository).Updating);
        QVERIFY(service.RepositoryStatus(repository).SavedAt.isValid());

        QTRY_VERIFY_WITH_TIMEOUT(!service.RepositoryStatus(repository).Updating, 15000);
        const DataService::ReadStatus status = service.RepositoryStatus(repository);
        QCOMPARE(int(status.Result), outcome);
        QCOMPARE(NamesOf(service.ShownAppsOf(repository)), shown);
        QCOMPARE(NamesOf(WaitFor(service.GetAppsFromRepositoryAsync(repository))), shown);
        QCOMPARE(changes.size(), 2); // shown from the saved catalog, then the fresh read's end
        QCOMPARE(changes.last().first().toString(), repository);
        if (status.Result == Outcome::Read) {
            QVERIFY(status.ReadAt.isValid());
            // An unchanged index keeps the very records shown: nothing on the pages moves.
            QCOMPARE(service.ShownAppsOf(repository).first().get() == atOnce.first().get(), shown.size() == 4);
        } else if (status.Result == Outcome::Saved) {
            QVERIFY(status.Message.contains(u"timed out"_qs));
            QVERIFY(status.SavedAt.isValid());
        }

        // A read that waits for the repository, as the command line's does.
        service.SetSavedCatalogFirst(false);
        FreshStart({repository});
        QCOMPARE(NamesOf(WaitFor(service.GetAppsFromRepositoryAsync(repository))), waited);
        QCOMPARE(int(service.RepositoryStatus(repository).Result), outcome);
    }

    // A saved catalog of the previous format is still shown (offline, and first at the interface's start), but
    // never stands for a fresh read: the index is read whole and the copy replaced by one of this format.
    void previousFormatStillShown()
    {
        using Outcome = DataService::ReadStatus::Outcome;
        TestEnvironment env;
        const QString repository = _server.BaseUrl() + QStringLiteral("/p");
        DataService& service = UseRegistry({repository});
        const QString file = SavedCatalogOf(repository);
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        Platform::LocalFolder::WriteFileAtomically(file, PreviousFormatCatalog(repository, u"Old"_qs));

        _server.Route(QStringLiteral("/p/index.json"), TestServer::Answer(503, QByteArray()));
        const QList<AppItemPtr> offline = WaitFor(service.GetAppsFromRepositoryAsync(repository));
        QCOMPARE(NamesOf(offline), QStringList{"Old"});
        QCOMPARE(service.RepositoryStatus(repository).Result, Outcome::Saved);
        const AppItemPtr old = offline.first();
        QCOMPARE(old->Summary, u"Kept from before"_qs);
        QCOMPARE(old->Versions.size(), 1);
        QVERIFY(old->Icon.isNull());

        TestServer::Response answer = TestServer::Answer(200, IndexA);
        answer.ETag = "\"old\""; // the copy's own: it must not be taken for the index it names
        _server.Route(QStringLiteral("/p/index.json"), answer);
        _server.ResetCounts();
        FreshStart({repository});
        QCOMPARE(NamesOf(WaitFor(service.GetAppsFromRepositoryAsync(repository))).size(), 4);
        QCOMPARE(_server.NotModifiedCount(), 0);
        QFile saved(file);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.read(64).contains("velmora-saved-catalog 3"));
    }

    // A repository that stops answering is shown from its saved copy, the same records as its last good read.
    void silentRepositoryShownFromSavedCopy()
    {
        using Outcome = DataService::ReadStatus::Outcome;
        TestEnvironment env;
        TestServer::Response silent = TestServer::Answer(200, IndexA);
        silent.DelayMs = 5000;
        _server.RouteSequence(QStringLiteral("/quiet/index.json"), {TestServer::Answer(200, IndexA), silent});
        const QString quiet = _server.BaseUrl() + QStringLiteral("/quiet");
        DataService& service = UseRegistry({quiet});
        const QStringList online = RecordsOf(WaitFor(service.SearchAppsAsync(QString())));
        QCOMPARE(online.size(), 4);
        FreshStart({quiet});
        Platform::HttpClient::SetDefaultTimeout(std::chrono::milliseconds(200));
        const QStringList offline = RecordsOf(WaitFor(service.SearchAppsAsync(QString())));
        Platform::HttpClient::SetDefaultTimeout(Platform::HttpClient::DefaultTimeout);
        QCOMPARE(offline, online);
        QCOMPARE(service.RepositoryStatus(quiet).Result, Outcome::Saved);
        QVERIFY(service.RepositoryStatus(quiet).SavedAt.isValid());
    }

    // The details page amends the records the caches hold; searches see the amended texts.
    void searchSeesAmendedRecords()
    {
        TestEnvironment env;
        DataService& service = UseAandB();
        QCOMPARE(WaitFor(service.SearchAppsAsync(QStringLiteral("chess"))).size(), 2);
        const QList<AppItemPtr> apps = WaitFor(service.GetAppsFromRepositoryAsync(A));
        QCOMPARE(WaitFor(service.GetAppsFromRepositoryAsync(A)).first().get(), apps.first().get()); // the same record

        // Amended in place, as whoever amends a shared record does it: then noted.
        apps.first()->Name = QStringLiteral("Grandmaster");
        apps.at(1)->Description += QStringLiteral(" and more");
        apps.at(2)->AppType = QStringLiteral("winrt");
        NoteRecordAmended();
        QCOMPARE(NamesOf(WaitFor(service.SearchAppsAsync(QStringLiteral("grandMASTER")))), QStringList{"Grandmaster"});
        QCOMPARE(NamesOf(WaitFor(service.SearchAppsAsync(QStringLiteral("chess")))), QStringList{"Chess"});
        QCOMPARE(NamesOf(WaitFor(service.SearchAppsAsync(QStringLiteral("more")))), QStringList{"Sudoku"});
        // Lower-casing may lengthen a text (U+0130 becomes two characters): the texts after it are still found
        // whole, and not across the border of two of them.
        apps.at(3)->Name = QStringLiteral("\u0130stanbul Ärger");
        apps.at(3)->Summary = QStringLiteral("Ölgemälde");
        NoteRecordAmended();
        QCOMPARE(NamesOf(WaitFor(service.SearchAppsAsync(QStringLiteral("i\u0307STANBUL ärger")))), QStringList{"\u0130stanbul Ärger"});
        QCOMPARE(NamesOf(WaitFor(service.SearchAppsAsync(QStringLiteral("ölgemälde")))), QStringList{"\u0130stanbul Ärger"});
        QVERIFY(WaitFor(service.SearchAppsAsync(QStringLiteral("ärgerölgemälde"))).isEmpty());
        SetShown("ShowAppTypeWinRT", false); // Calc is winrt now
        QCOMPARE(NamesOf(WaitFor(service.SearchAppsAsync(QStringLiteral("a")))), (QStringList{"Sudoku", "\u0130stanbul Ärger", "Radio"}));
    }

    void typeFilterAppliesAtOnceButReturnsAfterClearing()
    {
        TestEnvironment env;
        DataService& service = UseAandB();
        const QStringList all{"Chess", "Sudoku", "Calc", "Blank", "Chess", "Radio"};
        QCOMPARE(NamesOf(WaitFor(service.SearchAppsAsync(QString()))), all);

        SetShown("ShowAppTypeWinRT", false);
        const QStringList withoutWinrt{"Sudoku", "Calc", "Blank", "Radio"};
        QCOMPARE(NamesOf(WaitFor(service.SearchAppsAsync(QString()))), withoutWinrt);
        QCOMPARE(NamesOf(WaitFor(service.GetAppsByCategoryAsync(QStringLiteral("games")))), QStringList{"Sudoku"});

        // Read again while hidden (the settings page clears the caches on every change): the records are not
        // kept, so showing the type again needs another clearing.
        service.ClearCache();
        QCOMPARE(NamesOf(WaitFor(service.SearchAppsAsync(QString()))), withoutWinrt);
        SetShown("ShowAppTypeWinRT", true);
        QCOMPARE(NamesOf(WaitFor(service.SearchAppsAsync(QString()))), withoutWinrt);
        service.ClearCache();
        QCOMPARE(NamesOf(WaitFor(service.SearchAppsAsync(QString()))), all);
    }

    void appsByCategory_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("any letter case, both repositories") << QStringLiteral("games") << QStringList{"Chess", "Sudoku", "Chess"};
        QTest::newRow("other: unknown and empty categories") << QStringLiteral("other") << QStringList{"Calc", "Blank"};
        QTest::newRow("key is not lower-cased") << QStringLiteral("Games") << QStringList{};
        QTest::newRow("key with a plus") << QStringLiteral("music+video") << QStringList{"Radio"};
    }
    void appsByCategory()
    {
        QFETCH(QString, key);
        QFETCH(QStringList, names);
        TestEnvironment env;
        DataService& service = UseAandB();
        QCOMPARE(NamesOf(WaitFor(service.GetAppsByCategoryAsync(key))), names);
    }

    void categoriesMerge()
    {
        TestEnvironment env;
        DataService& service = UseAandB();

        const QList<CategoryData> ofA = WaitFor(service.GetCategoriesFromRepositoryAsync(A));
        QCOMPARE(ofA.size(), 3);
        QCOMPARE(ofA.at(1).Id, QStringLiteral("1"));
        QCOMPARE(ofA.at(1).Name, QStringLiteral("games")); // exact texts, first occurrence first
        QVERIFY(ofA.at(1).Key.isNull());

        // Games/games in A and GAMES in B are one entry; "other" comes from Utilities and goes last; the ids
        // follow the order of discovery.
        const QList<CategoryData> merged = WaitFor(service.GetCategoriesAsync());
        QCOMPARE(KeysOf(merged), (QStringList{"0:games", "2:music+video", "1:other"}));
        QCOMPARE(merged.first().Name, DataService::GetLocalizedCategoryName(QStringLiteral("games")));
        QCOMPARE(merged.last().IconGlyph, DataService::GetCategoryGlyph(QStringLiteral("other")));

        // An application without a category is listed under "other" but does not make "other" appear.
        _server.RouteJson(QStringLiteral("/c/index.json"),
                          J("{'apps':[{'title':'Loose'},{'title':'Pong','category':'Games'}]}"));
        UseRegistry({_server.BaseUrl() + QStringLiteral("/c")});
        QCOMPARE(KeysOf(WaitFor(service.GetCategoriesAsync())), QStringList{"0:games"});
        QCOMPARE(NamesOf(WaitFor(service.GetAppsByCategoryAsync(QStringLiteral("other")))), QStringList{"Loose"});
    }

    // An unreachable repository contributes nothing and is asked again; its categories stay empty until cleared.
    void unreachableRepositoryIsRetried()
    {
        TestEnvironment env;
        TestServer::Response missing;
        missing.Status = 404;
        _server.Route(QStringLiteral("/a/index.json"), missing);
        DataService& service = UseAandB();

        QCOMPARE(NamesOf(WaitFor(service.SearchAppsAsync(QString()))), (QStringList{"Chess", "Radio"}));
        QCOMPARE(KeysOf(WaitFor(service.GetCategoriesAsync())), (QStringList{"0:games", "1:music+video"}));
        QCOMPARE(_server.RequestCount(QStringLiteral("/a/index.json")), 2);

        _server.RouteJson(QStringLiteral("/a/index.json"), IndexA);
        QCOMPARE(WaitFor(service.SearchAppsAsync(QString())).size(), 6);
        QCOMPARE(KeysOf(WaitFor(service.GetCategoriesAsync())), (QStringList{"0:games", "1:music+video"}));
        QCOMPARE(_server.RequestCount(QStringLiteral("/a/index.json")), 3);
        QCOMPARE(_server.RequestCount(QStringLiteral("/b/index.json")), 1);

        service.ClearCache();
        QCOMPARE(KeysOf(WaitFor(service.GetCategoriesAsync())), (QStringList{"0:games", "2:music+video", "1:other"}));
    }

    void whatIsCached_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("close");
        QTest::addColumn<bool>("cached");
        QTest::newRow("no apps and no packages") << 200 << J("{'repo_name':'E'}") << false << true;
        QTest::newRow("empty apps") << 200 << J("{'apps':[]}") << false << true;
        QTest::newRow("server error") << 500 << J("{'apps':[]}") << false << false;
        QTest::newRow("connection closed") << 200 << QByteArray() << true << false;
        QTest::newRow("not JSON") << 200 << QByteArray("{'apps'") << false << false;
        QTest::newRow("top level array") << 200 << J("[{'title':'X'}]") << false << false;
        QTest::newRow("apps not an array") << 200 << J("{'apps':{'x':{'title':'X'}}}") << false << false;
        QTest::newRow("packages not an object") << 200 << J("{'packages':[{'title':'X'}]}") << false << false;
    }
    void whatIsCached()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, close);
        QFETCH(bool, cached);
        TestEnvironment env;
        _server.Route(QStringLiteral("/e/index.json"), TestServer::Answer(status, body, close));
        DataService& service = UseRegistry({});
        const QString e = _server.BaseUrl() + QStringLiteral("/e");

        QVERIFY(WaitFor(service.GetAppsFromRepositoryAsync(e)).isEmpty());
        const int firstRead = _server.RequestCount(QStringLiteral("/e/index.json")); // Qt retries a closed connection
        QVERIFY(WaitFor(service.GetAppsFromRepositoryAsync(e)).isEmpty());
        QCOMPARE(_server.RequestCount(QStringLiteral("/e/index.json")), cached ? firstRead : 2 * firstRead);
    }

    void emptyAddressReadsNothing()
    {
        TestEnvironment env;
        DataService& service = UseRegistry({QString(QLatin1String("")), A});
        QCOMPARE(WaitFor(service.SearchAppsAsync(QString())).size(), 4);
    }

    // A repository that never answers holds a search up only until the transfer times out.
    void deadRepositoryTimesOut()
    {
        TestEnvironment env;
        TestServer::Response silent;
        silent.DelayMs = 60000;
        _server.Route(QStringLiteral("/a/index.json"), silent);
        Platform::HttpClient::SetDefaultTimeout(std::chrono::milliseconds(200));
        DataService& service = UseAandB();
        const QStringList names = NamesOf(WaitFor(service.SearchAppsAsync(QString())));
        Platform::HttpClient::SetDefaultTimeout(Platform::HttpClient::DefaultTimeout);
        QCOMPARE(names, (QStringList{"Chess", "Radio"}));
    }

    // Every repository is read at once, and the results still come in registry order: a slow first repository,
    // a failing one and a fast last one give what reading them one after another gives.
    void walksReadAllRepositoriesAtOnce_data()
    {
        QTest::addColumn<Walk>("walk");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("search") << Walk::Search << QStringList{"Chess", "Sudoku", "Calc", "Blank", "Chess", "Radio"};
        QTest::newRow("category") << Walk::Category << QStringList{"Chess", "Sudoku", "Chess"};
        QTest::newRow("categories") << Walk::Categories << QStringList{"0:games", "2:music+video", "1:other"};
    }
    void walksReadAllRepositoriesAtOnce()
    {
        QFETCH(Walk, walk);
        QFETCH(QStringList, found);
        TestEnvironment env;
        TestServer::Response slow;
        slow.Body = IndexA;
        slow.DelayMs = 1500;
        _server.Route(QStringLiteral("/a/index.json"), slow);
        _server.Route(QStringLiteral("/f/index.json"), TestServer::Answer(500, QByteArray("broken")));
        UseRegistry({A, _server.BaseUrl() + QStringLiteral("/f"), B});

        QCoro::Task<QStringList> running = RunWalk(walk);
        // The failing and the last repository are asked while the first one still keeps the walk waiting.
        QTRY_VERIFY(_server.RequestCount(QStringLiteral("/b/index.json")) == 1
                    && _server.RequestCount(QStringLiteral("/f/index.json")) >= 1);
        QVERIFY(!running.isReady());
        QCOMPARE(WaitFor(std::move(running)), found);
        QCOMPARE(_server.RequestCount(QStringLiteral("/a/index.json")), 1);
    }

    // A slow first repository and a failing one do not hold what the others brought: the walk shows it while it
    // waits, and its result once all have answered is the same merged list.
    void walksShowWhatHasArrived_data()
    {
        QTest::addColumn<Walk>("walk");
        QTest::addColumn<QStringList>("arrived");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("search") << Walk::Search << QStringList{"Chess", "Radio"}
                                << QStringList{"Chess", "Sudoku", "Calc", "Blank", "Chess", "Radio"};
        QTest::newRow("category") << Walk::Category << QStringList{"Chess"} << QStringList{"Chess", "Sudoku", "Chess"};
        QTest::newRow("categories") << Walk::Categories << QStringList{"0:games", "1:music+video"}
                                    << QStringList{"0:games", "2:music+video", "1:other"};
    }
    void walksShowWhatHasArrived()
    {
        QFETCH(Walk, walk);
        QFETCH(QStringList, arrived);
        QFETCH(QStringList, found);
        TestEnvironment env;
        TestServer::Response slow;
        slow.Body = IndexA;
        slow.DelayMs = 1500;
        _server.Route(QStringLiteral("/a/index.json"), slow);
        _server.Route(QStringLiteral("/f/index.json"), TestServer::Answer(500, QByteArray("broken")));
        UseRegistry({A, _server.BaseUrl() + QStringLiteral("/f"), B});

        QList<QStringList> shown;
        QCoro::Task<QStringList> running = RunWalk(walk, &shown);
        QTRY_VERIFY(shown.contains(arrived));
        QVERIFY(!running.isReady());
        QCOMPARE(WaitFor(std::move(running)), found);
        QCOMPARE(shown.last(), arrived); // nothing more is shown in between: the result follows
    }

    // Callers that ask while a repository is being read share that one read.
    void concurrentCallersShareOneRead()
    {
        TestEnvironment env;
        TestServer::Response slow;
        slow.Body = IndexA;
        slow.DelayMs = 300;
        _server.Route(QStringLiteral("/a/index.json"), slow);
        DataService& service = UseAandB();

        QCoro::Task<QStringList> first = RunWalk(Walk::Search);
        QCoro::Task<QStringList> second = RunWalk(Walk::Categories);
        QCoro::Task<QList<AppItemPtr>> third = service.GetAppsFromRepositoryAsync(A);
        QCOMPARE(WaitFor(std::move(first)), (QStringList{"Chess", "Sudoku", "Calc", "Blank", "Chess", "Radio"}));
        QCOMPARE(WaitFor(std::move(second)), (QStringList{"0:games", "2:music+video", "1:other"}));
        QCOMPARE(NamesOf(WaitFor(std::move(third))), (QStringList{"Chess", "Sudoku", "Calc", "Blank"}));
        QCOMPARE(_server.RequestCount(QStringLiteral("/a/index.json")), 1);
        QCOMPARE(_server.RequestCount(QStringLiteral("/b/index.json")), 1);
    }

    // A fresh start asks for an unchanged index only whether it changed (304: no body) and takes the records saved
    // at the last read: the very records a read of the index gives. A saved catalog that is damaged, cut short or
    // another repository's is never taken: the index is read whole and the catalog saved again.
    void savedCatalogStandsForUnchangedIndex_data()
    {
        QTest::addColumn<QByteArray>("etag");
        QTest::addColumn<QByteArray>("lastModified");
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("notModified"); // answers 304 at the second start
        QTest::addColumn<int>("bodies");      // bodies sent over both starts
        QTest::addColumn<bool>("rewritten");  // the saved catalog was written again at the second start
        const QByteArray etag = "\"s-1\"", date = "Tue, 15 Dec 2026 08:00:00 GMT";
        QTest::newRow("ETag") << etag << QByteArray() << QString() << 1 << 1 << false;
        QTest::newRow("Last-Modified") << QByteArray() << date << QString() << 1 << 1 << false;
        QTest::newRow("neither: read whole") << QByteArray() << QByteArray() << QString() << 0 << 2 << false;
        QTest::newRow("a byte changed") << etag << QByteArray() << u"byte"_qs << 1 << 2 << true;
        QTest::newRow("cut short") << etag << QByteArray() << u"cut"_qs << 1 << 2 << true;
        QTest::newRow("neither, a byte changed") << QByteArray() << QByteArray() << u"byte"_qs << 0 << 2 << true;
        QTest::newRow("another repository's") << etag << QByteArray() << u"foreign"_qs << 0 << 2 << true;
    }
    void savedCatalogStandsForUnchangedIndex()
    {
        QFETCH(QByteArray, etag);
        QFETCH(QByteArray, lastModified);
        QFETCH(QString, damage);
        QFETCH(int, notModified);
        QFETCH(int, bodies);
        QFETCH(bool, rewritten);
        TestEnvironment env;
        // Every kind of field: localized, non-ASCII, missing (null) and empty texts, versions, screenshots.
        const QByteArray index = J(
            "{'repo_name':'S','creator':'s','last_updated':'1','packages':{"
            "'p.one':{'title':'Шахматы','author':'','category':'games','app_type':'uwp','icon':'i.png',"
            "'summary':{'en':'Chess','ru':'Шахматы'},'description':'Long text','app_url':'apps/one',"
            "'screenshots':['s/1.png','s/2.png'],'download_url':'one.appx','sha256':'" + QByteArray(64, 'a') + "',"
            "'versions':[{'version':'1.2','download_url':'https://cdn.example/1.2.appx'},{'version':'1.10','app_file':'b.appx'}]},"
            "'p.two':{'name':'Radio','size':'2 MB','os':'8.1','min_ver':'8.0','cer_url':'c.cer','version':'3'},"
            "'p.three':{'title':'Calc','category':'','app_type':'WinRT'}}}");
        TestServer::Response answer = TestServer::Answer(200, index);
        answer.ETag = etag;
        answer.LastModified = lastModified;
        _server.Route(QStringLiteral("/s/index.json"), answer);
        const QString saved = _server.BaseUrl() + QStringLiteral("/s");
        DataService& service = UseRegistry({saved, A});
        const QStringList online = DumpOf(WaitFor(service.GetAppsFromRepositoryAsync(saved)));
        QCOMPARE(online.size(), 3);
        WaitFor(service.GetAppsFromRepositoryAsync(A));

        const QString file = SavedCatalogOf(saved);
        QVERIFY(QFileInfo(file).isFile());
        QFile copy(file);
        if (damage == u"byte"_qs) {
            QVERIFY(copy.open(QIODevice::ReadWrite));
            const QByteArray bytes = copy.readAll();
            const qint64 at = bytes.indexOf(QByteArray("L\0o\0n\0g", 8)); // in the description, as UTF-16
            QVERIFY(at > 0);
            copy.seek(at);
            copy.write("X");
            copy.close();
        } else if (damage == u"cut"_qs) {
            QVERIFY(copy.resize(copy.size() - 40));
        } else if (damage == u"foreign"_qs) {
            QVERIFY(QFile::remove(file));
            QVERIFY(QFile::copy(SavedCatalogOf(A), file));
        }

        _server.ResetCounts();
        const ino_t before = InodeOf(file);
        FreshStart({saved, A});
        QCOMPARE(DumpOf(WaitFor(service.GetAppsFromRepositoryAsync(saved))), online);
        QCOMPARE(service.RepositoryStatus(saved).Result, DataService::ReadStatus::Outcome::Read);
        QCOMPARE(InodeOf(file) != before, rewritten);
        QCOMPARE(_server.RequestCount(QStringLiteral("/s/index.json")), notModified + (bodies - 1));
        QCOMPARE(_server.NotModifiedCount(), notModified);
        QCOMPARE(_server.BodyBytesSent(), (bodies - 1) * index.size());

        // What was ignored was saved again: the next start is answered 304, when the server gives a validator.
        if (!etag.isEmpty()) {
            _server.ResetCounts();
            FreshStart({saved, A});
            QCOMPARE(DumpOf(WaitFor(service.GetAppsFromRepositoryAsync(saved))), online);
            QCOMPARE(_server.NotModifiedCount(), 1);
            QCOMPARE(_server.BodyBytesSent(), 0);
        }

        // A changed index is read whole.
        answer.Body = J("{'repo_name':'S','creator':'s','last_updated':'9','apps':[{'title':'New'}]}");
        answer.ETag = etag.isEmpty() ? QByteArray() : QByteArray("\"s-2\"");
        answer.LastModified = lastModified.isEmpty() ? QByteArray() : QByteArray("Wed, 16 Dec 2026 08:00:00 GMT");
        _server.Route(QStringLiteral("/s/index.json"), answer);
        FreshStart({saved, A});
        QCOMPARE(NamesOf(WaitFor(service.GetAppsFromRepositoryAsync(saved))), QStringList{"New"});

        service.ClearCache();
        QVERIFY(!QFileInfo::exists(file));
    }

    // The saved catalog and the disk cache keep their own copies of an index (the update check reads it through the
    // disk cache): the disk cache's copy never stands in for the saved catalog's version, and the catalog's read
    // leaves it for its own reader.
    void savedCatalogAndDiskCacheStandApart()
    {
        TestEnvironment env;
        const QString repository = _server.BaseUrl() + QStringLiteral("/s");
        const QString index = repository + QStringLiteral("/index.json");
        auto answer = [this](const char* title, const QByteArray& etag) {
            TestServer::Response response = TestServer::Answer(
                200, J(QByteArray("{'repo_name':'S','creator':'s','last_updated':'1','apps':[{'title':'") + title + "'}]}"));
            response.ETag = etag;
            _server.Route(QStringLiteral("/s/index.json"), response);
        };
        auto readThroughDiskCache = [&index] {
            Platform::HttpClient client;
            return WaitFor(client.GetDocumentAsync(index));
        };
        DataService& service = UseRegistry({repository});
        answer("One", "\"1\"");
        QVERIFY(readThroughDiskCache().contains("One")); // the disk cache keeps version 1
        answer("Two", "\"2\"");
        QCOMPARE(NamesOf(WaitFor(service.GetAppsFromRepositoryAsync(repository))), QStringList{"Two"});

        // Asked with version 2's ETag, the server answers 304: the saved records are shown, not the disk cache's.
        _server.ResetCounts();
        FreshStart({repository});
        QCOMPARE(NamesOf(WaitFor(service.GetAppsFromRepositoryAsync(repository))), QStringList{"Two"});
        QCOMPARE(_server.NotModifiedCount(), 1);

        // The disk cache's reader still finds its copy and has it revalidated.
        QVERIFY(readThroughDiskCache().contains("Two"));
        _server.ResetCounts();
        FreshStart({repository});
        QCOMPARE(NamesOf(WaitFor(service.GetAppsFromRepositoryAsync(repository))), QStringList{"Two"});
        QVERIFY(readThroughDiskCache().contains("Two"));
        QCOMPARE(_server.NotModifiedCount(), 2);
        QCOMPARE(_server.BodyBytesSent(), 0);
    }

    void registryChangeFailsTheWalk_data()
    {
        QTest::addColumn<Walk>("walk");
        QTest::addColumn<QStringList>("after"); // what the same walk finds next time
        QTest::newRow("search") << Walk::Search << QStringList{"Chess", "Sudoku", "Calc", "Blank", "Chess", "Radio", "Pong"};
        QTest::newRow("category") << Walk::Category << QStringList{"Chess", "Sudoku", "Chess", "Pong"};
        QTest::newRow("categories") << Walk::Categories << QStringList{"0:games", "2:music+video", "1:other"};
    }
    void registryChangeFailsTheWalk()
    {
        QFETCH(Walk, walk);
        QFETCH(QStringList, after);
        TestEnvironment env;
        TestServer::Response slow;
        slow.Body = IndexA;
        slow.DelayMs = 1500; // long enough for the addition to finish first, even on a loaded machine
        _server.Route(QStringLiteral("/a/index.json"), slow);
        _server.RouteJson(QStringLiteral("/c/index.json"),
                          J("{'repo_name':'C','creator':'c','last_updated':'3','apps':[{'title':'Pong','category':'GAMES'}]}"));
        DataService& service = UseAandB();

        QCoro::Task<QStringList> running = RunWalk(walk); // waits for A
        WaitFor(service.AddRepositoryAsync(_server.BaseUrl() + QStringLiteral("/c")));
        QVERIFY_THROWS_EXCEPTION(RepositoriesChangedError, WaitFor(std::move(running)));

        QCOMPARE(WaitFor(RunWalk(walk)), after);
    }
    // Repositories read at once and parsed off this thread give exactly the records that reading each document
    // on this thread, one after another, gives: the same texts, in registry and feed order, under the interface language
    // and type settings of the caller; a malformed document among them contributes nothing.
    void parsedOffThreadAsOnThisThread()
    {
        TestEnvironment env;
        Platform::ApplicationLanguages::SetPlatformLanguages({QStringLiteral("ru-RU")});
        SetShown("ShowAppTypeSilverlight", false);
        QStringList urls;
        QList<QByteArray> bodies;
        for (int i = 0; i < 6; ++i) {
            const QString name = QStringLiteral("/g%1").arg(i);
            const QByteArray body = i == 3 ? QByteArray("{\"apps\":[{\"title\":\"X\"}") : GeneratedIndex(i, 1500, i % 2);
            _server.RouteJson(name + QStringLiteral("/index.json"), body);
            urls << _server.BaseUrl() + name;
            bodies << body;
        }
        DataService& service = UseRegistry(urls);

        QStringList expected;
        for (qsizetype i = 0; i < urls.size(); ++i) {
            if (const auto document = Json::TryParse(bodies.at(i)))
                expected << RecordsOf(DataService::ReadIndexApps(*document, urls.at(i)));
        }
        QCOMPARE(expected.size(), 5 * 1500 * 2 / 5); // Silverlight hidden, and so are the unclassified types
        QVERIFY(expected.first().contains(QStringLiteral("Кратко")));

        QCoro::Task<QList<AppItemPtr>> search = service.SearchAppsAsync(QString());
        QCoro::Task<QList<CategoryData>> categories = service.GetCategoriesAsync();
        QCOMPARE(RecordsOf(WaitFor(std::move(search))), expected);
        QCOMPARE(KeysOf(WaitFor(std::move(categories))), (QStringList{"0:games", "2:music+video", "1:other"}));
        for (const QString& url : urls)
            QCOMPARE(_server.RequestCount(QUrl(url).path() + QStringLiteral("/index.json")), 1);
    }

    // A large index is read into records off the interface thread: a timer on this thread keeps ticking while the
    // read holds the body, and the reads running never hold more than their bound.
    void interfaceTicksWhileLargeIndexIsRead()
    {
        TestEnvironment env;
        const QByteArray large = GeneratedIndex(8, 10000, false);
        _server.RouteJson(QStringLiteral("/big/index.json"), large);
        const QString url = _server.BaseUrl() + QStringLiteral("/big");
        DataService& service = UseRegistry({url});
        int ticksWhileRead = 0;
        qint64 mostHeld = 0;
        QTimer ticker;
        ticker.setInterval(0);
        connect(&ticker, &QTimer::timeout, this, [&] {
            const qint64 held = Platform::ReadBytesHeld();
            mostHeld = std::max(mostHeld, held);
            if (held > 0)
                ++ticksWhileRead;
        });
        ticker.start();
        const QList<AppItemPtr> apps = WaitFor(service.GetAppsFromRepositoryAsync(url));
        const int ticks = ticksWhileRead;
        ticker.stop();
        QCOMPARE(apps.size(), 10000);
        QVERIFY2(ticks > 0, "the interface thread did not run while the index was read");
        QCOMPARE(mostHeld, qint64(large.size()));
        QCOMPARE(Platform::ReadBytesHeld(), 0);
    }

    // The registry changes while a large index is still on its way or being parsed: the walk fails, a direct
    // read still gets its records, and they are not kept for the removed repository.
    void registryChangeWhileLargeIndexIsRead()
    {
        TestEnvironment env;
        const QByteArray large = GeneratedIndex(7, 20000, false);
        _server.RouteJson(QStringLiteral("/l/index.json"), large);
        const QString l = _server.BaseUrl() + QStringLiteral("/l");
        DataService& service = UseRegistry({A, l});

        QCoro::Task<QStringList> walk = RunWalk(Walk::Search);
        QCoro::Task<QList<AppItemPtr>> read = service.GetAppsFromRepositoryAsync(l);
        QTRY_VERIFY(_server.BodyBytesSent() >= large.size());
        WaitFor(service.RemoveRepositoryAsync(l));
        QVERIFY_THROWS_EXCEPTION(RepositoriesChangedError, WaitFor(std::move(walk)));
        QCOMPARE(WaitFor(std::move(read)).size(), 20000);

        QCOMPARE(WaitFor(RunWalk(Walk::Search)), (QStringList{"Chess", "Sudoku", "Calc", "Blank"}));
        QCOMPARE(WaitFor(service.GetAppsFromRepositoryAsync(l)).size(), 20000);
        QCOMPARE(_server.RequestCount(QStringLiteral("/l/index.json")), 2);
        // Searched again, the repository's many records are all found (their texts fill several blocks).
        UseRegistry({l});
        QCOMPARE(NamesOf(WaitFor(service.SearchAppsAsync(QStringLiteral("АВТОР 7-19999")))), QStringList{"App 7-19999"});
        QCOMPARE(WaitFor(service.SearchAppsAsync(QStringLiteral("app 7-1"))).size(), 11111);
    }
};

QTEST_GUILESS_MAIN(TestCatalog)
#include "tst_catalog.moc"
