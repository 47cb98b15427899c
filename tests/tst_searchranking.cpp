/*
 * Runs DataService's relevance-ordered search over two repository indexes served by a local
 * TestServer, checking the expected order of records, the corrected query reported when only near
 * matches were found, and that the result is the same however the query was reached. The rows
 * cover where a word is found (whole name, start of name, start of a word, inside a word, summary,
 * publisher, description), words in any order, slips whose allowance depends on the length of the
 * typed word, text that is not ASCII, and ties. Every search test builds its own TestEnvironment
 * and registry over the same two routes, so settings changed in one test do not reach the next.
 * SearchRanking's name filter and its bounded distance are also checked directly, without the
 * service.
 */
#include "Platform/Async.h"
#include "Platform/LocalSettings.h"
#include "Services/Catalog/DataService.h"
#include "Services/Catalog/SearchRanking.h"

#include "RegistryFixture.h"
#include "TestEnvironment.h"
#include "TestServer.h"

#include <QTest>

using namespace Velmora;
using Platform::WaitFor;

namespace {

// Each group of records has words of its own, so that each query below meets only its group.
const QByteArray IndexA = J(
    "{'repo_name':'A','creator':'a','last_updated':'1','apps':["
    // where a word is found
    "{'title':'Tool','summary':'A light meter','description':'Measures lumen output','app_type':'uwp'},"
    "{'title':'Cam','author':'Lumen Labs','app_type':'uwp'},"
    "{'title':'Sky','summary':'A lumen meter','app_type':'uwp'},"
    "{'title':'Illumenate','app_type':'uwp'},"
    "{'title':'Daily Lumen','app_type':'uwp'},"
    "{'title':'Lumen Reader','app_type':'uwp'},"
    "{'title':'Lumen','app_type':'uwp'},"
    // words in any order, each somewhere
    "{'title':'Harbor Lights','app_type':'uwp'},"
    "{'title':'Tide Tables','summary':'For every harbor','app_type':'uwp'},"
    "{'title':'Harbor Tide Chart','app_type':'uwp'},"
    // slips
    "{'title':'Compass Navigator','app_type':'uwp'},"
    "{'title':'Latern Light','app_type':'uwp'},"
    "{'title':'Box','summary':'Camping gear','description':'A lantern for the night','app_type':'uwp'},"
    // not ASCII
    "{'title':'Straßenkarte Österreich','app_type':'uwp'},"
    "{'title':'Школьный дневник','summary':'Расписание уроков','app_type':'uwp'},"
    // equal relevance
    "{'title':'Echo Alpha','app_type':'uwp'},"
    "{'title':'Echo Omega','app_type':'uwp'}]}");
// The second repository holds a second Echo Alpha, so a tie between repositories shows registry
// order, and Harbor Tide, the only winrt record, which the type filter in
// registryOrderAndTypeFilter hides. Both records carry ids, unlike those of IndexA, so IdsOf can
// tell B's Echo Alpha from A's.
const QByteArray IndexB = J(
    "{'repo_name':'B','creator':'b','last_updated':'2','apps':["
    "{'title':'Echo Alpha','id':'b.echo','app_type':'uwp'},"
    "{'title':'Harbor Tide','id':'b.harbor','app_type':'winrt'}]}");

// Compares by id rather than by name, since two records here share the title Echo Alpha and names
// alone would not show which copy came where.
QStringList IdsOf(const QList<AppItemPtr>& apps)
{
    QStringList ids;
    for (const AppItemPtr& app : apps)
        ids << app->Id;
    return ids;
}

} // namespace

class TestSearchRanking : public QObject
{
    Q_OBJECT
private:
    // One server serves both indexes for the whole test case; initTestCase routes them once, and
    // each test's registry points at them again.
    TestServer _server;
    // Repository addresses under the server's base URL, filled in by initTestCase once the server
    // is running.
    QString A, B;

private Q_SLOTS:
    void initTestCase()
    {
        A = _server.BaseUrl() + QStringLiteral("/a");
        B = _server.BaseUrl() + QStringLiteral("/b");
        DataService::SetDefaultRepoUrl(_server.BaseUrl() + QStringLiteral("/system"));
        _server.RouteJson(QStringLiteral("/a/index.json"), IndexA);
        _server.RouteJson(QStringLiteral("/b/index.json"), IndexB);
    }

    void ranking_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("shownFor"); // set when only near matches were found

        // The query is upper case, so matching ignores letter case. Each record places lumen
        // differently, giving the expected order: the whole name Lumen, a name starting with it
        // (Lumen Reader), a later word starting with it (Daily Lumen), inside a word (Illumenate),
        // then the summary (Sky), the publisher (Cam) and last the description (Tool, whose
        // summary has no lumen).
        QTest::newRow("whole name, start of name, start of a word, inside, summary, publisher, description")
            << QStringLiteral("LUMEN")
            << QStringList{"Lumen", "Lumen Reader", "Daily Lumen", "Illumenate", "Sky", "Cam", "Tool"} << QString();
        // Harbor Tide from B, a name of just the two words, comes first, then Harbor Tide Chart,
        // then Tide Tables, where harbor is only in the summary. Harbor Lights has no tide and is
        // absent.
        QTest::newRow("words in any order, each somewhere")
            << QStringLiteral("tide harbor")
            << QStringList{"Harbor Tide", "Harbor Tide Chart", "Tide Tables"} << QString();
        // Each record here lacks at least one of the three words (Harbor Lights has no tide,
        // Harbor Tide Chart no lights), so every record is dropped.
        QTest::newRow("a word found nowhere drops the record") << QStringLiteral("harbor lights tide") << QStringList{}
                                                              << QString();
        // Nothing contains compess, but compass is one changed letter away, so the record is found
        // and shownFor gives the corrected text.
        QTest::newRow("one slip: a letter changed") << QStringLiteral("compess") << QStringList{"Compass Navigator"}
                                                    << QStringLiteral("compass");
        // The corrected text keeps the words in the order they were typed, each mended on its own:
        // navigator stays, cmopass becomes compass.
        QTest::newRow("one slip: two letters swapped, words reordered")
            << QStringLiteral("navigator cmopass") << QStringList{"Compass Navigator"}
            << QStringLiteral("navigator compass");
        // navgatorr is two slips from navigator (an i dropped, an r added) and is accepted, while
        // the next row's nvigatr, also two slips away (an a and an o dropped), is refused: the
        // allowance depends on the length of the typed word.
        QTest::newRow("two slips in a word of eight letters") << QStringLiteral("navgatorr")
                                                              << QStringList{"Compass Navigator"}
                                                              << QStringLiteral("navigator");
        QTest::newRow("two slips in a word of seven letters") << QStringLiteral("nvigatr") << QStringList{} << QString();
        // bex is one changed letter from Box, yet a word this short gets no slip at all.
        QTest::newRow("no slip in a word of three letters") << QStringLiteral("bex") << QStringList{} << QString();
        // Box has lantern exactly, but only in its description; Latern Light is one slip away in
        // its name. The exact match ranks first, and since one was found shownFor stays empty.
        QTest::newRow("a near match in a name ranks below an exact one in a description")
            << QStringLiteral("lantern") << QStringList{"Box", "Latern Light"} << QString();
        // Letter case is folded beyond ASCII: Ö matches ö.
        QTest::newRow("not ASCII: letter case") << QStringLiteral("ÖSTERREICH")
                                                << QStringList{"Straßenkarte Österreich"} << QString();
        QTest::newRow("not ASCII: words reversed") << QStringLiteral("ДНЕВНИК школьный")
                                                   << QStringList{"Школьный дневник"} << QString();
        QTest::newRow("not ASCII: a letter dropped") << QStringLiteral("дневнк") << QStringList{"Школьный дневник"}
                                                     << QStringLiteral("дневник");
        QTest::newRow("not ASCII: two letters swapped") << QStringLiteral("straßenkrate österreich")
                                                        << QStringList{"Straßenkarte Österreich"}
                                                        << QStringLiteral("straßenkarte österreich");
        // All three records match echo equally; A's two come first in the order of its list, then
        // B's copy, since A is first in the registry.
        QTest::newRow("equal relevance keeps registry order, then list order")
            << QStringLiteral("echo") << QStringList{"Echo Alpha", "Echo Omega", "Echo Alpha"} << QString();
        QTest::newRow("nothing matches") << QStringLiteral("zyxwvut") << QStringList{} << QString();
    }
    void ranking()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        QFETCH(QString, shownFor);
        TestEnvironment env;
        DataService& service = UseRegistry({A, B});
        // SearchAppsBestFirstAsync gives the ranked records and, in ShownFor, the corrected text
        // when only near matches were found; ShownFor is empty otherwise.
        const DataService::RankedApps found = WaitFor(service.SearchAppsBestFirstAsync(text));
        QCOMPARE(NamesOf(found.Apps), names);
        QCOMPARE(found.ShownFor, shownFor);
        // Again, typed after another query: the result does not depend on what was searched before.
        WaitFor(service.SearchAppsBestFirstAsync(text.left(2)));
        // A two-character prefix was searched just before, so this search may start from the
        // previous one's results; it must still give the same list.
        QCOMPARE(NamesOf(WaitFor(service.SearchAppsBestFirstAsync(text)).Apps), names);
    }

    // Typed one keystroke after another (each query looking only where the previous one found its words, and
    // lengthened words looked for no earlier than before), the result is at every step what a search of every
    // record finds: words added, lengthened, deleted, slips appearing and going, text that is not ASCII.
    void typedQueriesMatchAFreshSearch_data()
    {
        QTest::addColumn<QStringList>("steps");
        // Builds every prefix of the text, one character longer each time: "abc" gives "a", "ab",
        // "abc".
        const auto typed = [](const QString& text) {
            QStringList steps;
            for (qsizetype length = 1; length <= text.size(); ++length)
                steps << text.left(length);
            return steps;
        };
        QTest::newRow("words reordered") << typed(QStringLiteral("tide harbor chart"));
        QTest::newRow("a description, then the name") << typed(QStringLiteral("lumen reader"));
        // After compess is typed letter by letter, the text is cut back to comp, a deletion, and
        // then lengthened by several characters at once to compass nav.
        QTest::newRow("a slip typed, then mended")
            << typed(QStringLiteral("compess")) + QStringList{QStringLiteral("comp"), QStringLiteral("compass nav")};
        QTest::newRow("not ASCII") << typed(QStringLiteral("дневнк школьный"));
        // A trailing space, doubled spaces and a leading space, each compared with a search of the
        // same text from scratch.
        QTest::newRow("spaces") << QStringList{QStringLiteral("echo"), QStringLiteral("echo "), QStringLiteral("echo  al"),
                                               QStringLiteral(" echo alpha")};
    }
    void typedQueriesMatchAFreshSearch()
    {
        QFETCH(QStringList, steps);
        TestEnvironment env;
        DataService& service = UseRegistry({A, B});
        for (const QString& step : steps) {
            const DataService::RankedApps typed = WaitFor(service.SearchAppsBestFirstAsync(step));
            // A query that extends nothing typed before looks at every record.
            WaitFor(service.SearchAppsBestFirstAsync(QStringLiteral("\u0001")));
            const DataService::RankedApps fresh = WaitFor(service.SearchAppsBestFirstAsync(step));
            // Ids, not names, so that a different copy of Echo Alpha in the same place would show.
            QCOMPARE(IdsOf(typed.Apps), IdsOf(fresh.Apps));
            QCOMPARE(typed.ShownFor, fresh.ShownFor);
            WaitFor(service.SearchAppsBestFirstAsync(step)); // the next step extends this one again
        }
    }

    // The second repository's copy of Echo Alpha comes after the first's, and a hidden package type is left out.
    void registryOrderAndTypeFilter()
    {
        TestEnvironment env;
        DataService& service = UseRegistry({A, B});
        // B's copy of Echo Alpha, the only one with the id b.echo, is the last of the result.
        QCOMPARE(IdsOf(WaitFor(service.SearchAppsBestFirstAsync(QStringLiteral("echo alpha"))).Apps).last(),
                 QStringLiteral("b.echo"));
        // Harbor Tide is the only winrt record, so hiding that type removes the best match of
        // harbor tide and leaves the two from A.
        Platform::LocalSettings::Set(QStringLiteral("ShowAppTypeWinRT"), false);
        QCOMPARE(NamesOf(WaitFor(service.SearchAppsBestFirstAsync(QStringLiteral("harbor tide"))).Apps),
                 (QStringList{"Harbor Tide Chart", "Tide Tables"}));
        // The plain search is unchanged: the text contained as it is, registry order.
        QCOMPARE(NamesOf(WaitFor(service.SearchAppsAsync(QStringLiteral("harbor tide")))),
                 QStringList{"Harbor Tide Chart"});
    }

    // A record amended after it was read is ranked by its new texts, its slips too.
    void amendedRecordsAreRankedByTheirNewTexts()
    {
        TestEnvironment env;
        DataService& service = UseRegistry({A, B});
        // Before the rename, no record has kaleidoscope anywhere.
        QCOMPARE(NamesOf(WaitFor(service.SearchAppsBestFirstAsync(QStringLiteral("kaleidoscope"))).Apps), QStringList{});
        // The records returned are shared pointers, and the rename is made in place on the first
        // record of A.
        const QList<AppItemPtr> apps = WaitFor(service.GetAppsFromRepositoryAsync(A));
        apps.first()->Name = QStringLiteral("Kaleidoscope");
        NoteRecordAmended();
        // kaleidsocope has two letters swapped, one slip from the new name, so the renamed record
        // is found by its slip as well.
        QCOMPARE(NamesOf(WaitFor(service.SearchAppsBestFirstAsync(QStringLiteral("kaleidsocope"))).Apps),
                 QStringList{"Kaleidoscope"});
    }

    // The category page's filter: names only, words in any order, the same slips.
    void nameFilter_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("matches");
        // A filter of only spaces holds no word, so every name matches.
        QTest::newRow("empty filter") << QStringLiteral("Compass Navigator") << QStringLiteral("  ") << true;
        QTest::newRow("inside a word") << QStringLiteral("Compass Navigator") << QStringLiteral("PASS") << true;
        QTest::newRow("words reordered") << QStringLiteral("Compass Navigator") << QStringLiteral("navigator compass")
                                         << true;
        QTest::newRow("one slip") << QStringLiteral("Compass Navigator") << QStringLiteral("cmopass") << true;
        // navigating is three slips from navigator (i to o, n to r, g dropped), more than the
        // filter allows.
        QTest::newRow("three slips") << QStringLiteral("Compass Navigator") << QStringLiteral("navigating") << false;
        QTest::newRow("a word missing") << QStringLiteral("Compass Navigator") << QStringLiteral("compass map") << false;
        QTest::newRow("not ASCII, one slip") << QStringLiteral("Школьный дневник") << QStringLiteral("шкльный")
                                             << true;
    }
    void nameFilter()
    {
        QFETCH(QString, name);
        QFETCH(QString, filter);
        QFETCH(bool, matches);
        // The filter is parsed once into a Query and then tested against the name alone, not the
        // summary or description.
        QCOMPARE(SearchRanking::NameMatches(SearchRanking::Query::Parse(filter), name), matches);
    }

    void distance_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("distance");
        // Each row expects the same distance in both orders; a distance above the limit is
        // reported as limit + 1 rather than exactly.
        QTest::newRow("same") << QStringLiteral("radar") << QStringLiteral("radar") << 1 << 0;
        QTest::newRow("added") << QStringLiteral("radar") << QStringLiteral("raddar") << 1 << 1;
        QTest::newRow("dropped") << QStringLiteral("radar") << QStringLiteral("rdar") << 1 << 1;
        QTest::newRow("changed") << QStringLiteral("radar") << QStringLiteral("rader") << 1 << 1;
        // Two neighbouring letters swapped count as one slip, not two changes.
        QTest::newRow("swapped") << QStringLiteral("radar") << QStringLiteral("raadr") << 1 << 1;
        // weather to ewathre is two swaps, one at each end, so the distance is 2 with a limit of
        // 2.
        QTest::newRow("swapped at the ends") << QStringLiteral("weather") << QStringLiteral("ewathre") << 2 << 2;
        // raxxr has two changed letters; with a limit of 1 the result is 2, one above the limit.
        QTest::newRow("beyond the limit") << QStringLiteral("radar") << QStringLiteral("raxxr") << 1 << 2;
        // map and mapping differ by four letters, but with a limit of 2 the result is 3, limit +
        // 1.
        QTest::newRow("lengths too far apart") << QStringLiteral("map") << QStringLiteral("mapping") << 2 << 3;
    }
    void distance()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, limit);
        QFETCH(int, distance);
        QCOMPARE(SearchRanking::BoundedDistance(a, b, limit), distance);
        // The same pair reversed must give the same number, so the distance does not depend on
        // which word is the query.
        QCOMPARE(SearchRanking::BoundedDistance(b, a, limit), distance);
    }
};

QTEST_GUILESS_MAIN(TestSearchRanking)
#include "tst_searchranking.moc"
