// Reading an index while it arrives must give exactly what reading the whole document gives, whatever the
// document and however its body is cut into pieces; and the usual catalogs must really be read as they arrive.

#include "Platform/Json.h"
#include "Services/Feeds/FeedReader.h"
#include "Services/Feeds/IndexStream.h"

#include <QTest>
#include <QThreadPool>

#include <optional>

using namespace Velmora;

namespace {

// Both the whole reading and every stream get the same base and language, so any difference in the
// records comes from how the body was read.
const QString Base = QStringLiteral("https://repo.example/r");
const QByteArray Language = QByteArrayLiteral("de");

// Filter handed to both readers: rejects a record whose AppType starts with a lowercase u, and
// keeps one whose AppType is null or empty.
bool Keep(const AppItem& app)
{
    return !app.AppType.startsWith(u'u');
}

// Every field of every record, an unset text told apart from an empty one.
QStringList Fields(const QList<AppItemPtr>& apps)
{
    QStringList fields;
    const auto add = [&fields](const QString& text) {
        // A set text is prefixed with a double quote, so an empty text becomes a lone quote and an
        // unset one becomes <null>. A text that reads <null> therefore stays distinct from an
        // unset one.
        fields << (text.isNull() ? QStringLiteral("<null>") : u'"' + text);
    };
    for (const AppItemPtr& app : apps) {
        fields << QStringLiteral("<record>");
        for (const QString* text : {&app->Id, &app->Name, &app->Summary, &app->Description, &app->Icon, &app->Banner,
                                    &app->Publisher, &app->DownloadUrl, &app->CertificateUrl, &app->Size,
                                    &app->Version, &app->MinVersion, &app->Category, &app->BaseUrl, &app->AppUrl,
                                    &app->EntryJsonUrl, &app->OS, &app->AppType})
            add(*text);
        for (const AppVersionInfo& version : app->Versions) {
            add(version.Version);
            add(version.DownloadUrl);
        }
        // Screenshots and capabilities go in unmarked, so their joined contents and order are
        // compared, but not where one list ends and the next begins.
        fields << app->Screenshots << app->Capabilities;
    }
    return fields;
}

std::optional<QStringList> ReadWhole(const QByteArray& document)
{
    try {
        // Reference result: any JsonError, from parsing or from reading the entries, counts as no
        // result, which the stream's Finish must match with an empty optional.
        return Fields(Feed::ReadIndexEntries(Json::ParseReceived(document), Base, Language, Keep));
    } catch (const Json::JsonError&) {
        return std::nullopt;
    }
}

// Single quotes stand for double ones, to keep the table readable.
QByteArray J(const char* text)
{
    // Example: J("{'a':1}") gives {"a":1}; a table text therefore can't hold a literal single
    // quote.
    return QByteArray(text).replace('\'', '"');
}

QByteArray Entry(int i)
{
    return J("{'title':'App ") + QByteArray::number(i)
           + J("','summary':{'en':'Short','de':'Kurz \\u00e4'},'description':{'en':'Long text\\n\\n- one'},"
               "'author':'','creator':'Labs','app_url':'apps/a") + QByteArray::number(i)
           + J("','icon':'icon.png','version':'1.0','category':'games','app_type':'")
           + (i % 3 == 0 ? "uwp" : "silverlight")
           + J("','os':'8.1','size':'1 MB','min_ver':'8.0','cer_url':'c.cer',"
               "'versions':[{'version':'1.0','app_file':'a_1.0.xap'},{'version':'1.2','download_url':'//cdn/x.xap'}],"
               "'screenshots':['s/1.png','/s/2.png']}");
}

QByteArray Catalog(bool packages, int count)
{
    // The root carries members before the list, so a reader has to pass over them before the
    // entries start.
    QByteArray document = J("{\n  'repo_name': 'Example',\n  'creator': 'Someone',\n  'last_updated': 1700000000,\n  '")
                          + J(packages ? "packages': {" : "apps': [");
    for (int i = 0; i < count; ++i) {
        // The first entry follows a newline and indent, each later one a comma first; for count 2
        // in the apps shape the list reads [\n    {…},\n    {…}\n  ].
        document += i ? ",\n    " : "\n    ";
        if (packages)
            document += J("'app") + QByteArray::number(i) + J("': ");
        document += Entry(i);
    }
    return document + (packages ? "\n  }\n}\n" : "\n  ]\n}\n");
}

// Texts with brackets and runs of backslashes before a quote (escaped or closing) at every offset of a 64-byte
// block: the scan for an entry's end must tell the texts' brackets and quotes from the document's.
QByteArray Backslashes()
{
    QByteArray document = "{\"apps\":[";
    // Five runs times seventy pads gives 350 entries; ids are run * 100 + pad, so run 3 with pad 5
    // is 305.
    for (int run = 1; run <= 5; ++run) {
        for (int pad = 0; pad < 70; ++pad) {
            QByteArray text = QByteArray(pad, 'a') + "}]{[" + QByteArray(run, '\\');
            // With an even run the backslashes pair off and the next quote closes the text; with
            // an odd one the last backslash escapes the added quote, so ]} is still text.
            if (run % 2 == 1)
                text += "\"]}"; // the quote is escaped: the text goes on
            // Every entry but the first (run 1, pad 0) is preceded by a comma, and each ends with
            // an x member whose only text is one escaped backslash right before its closing quote.
            document += (run > 1 || pad > 0 ? "," : "") + QByteArray("{\"id\":\"") + QByteArray::number(run * 100 + pad)
                        + "\",\"summary\":\"" + text + "\",\"x\":[{\"y\":\"\\\\\"}]}";
        }
    }
    return document + "]}";
}

} // namespace

class TestIndexStream : public QObject
{
    Q_OBJECT

    QThreadPool _pool;

    // Batches prepared on threads of their own, as the catalog has them prepared.
    Feed::IndexStream::Runner Threads()
    {
        // At most four workers, so several batches can be in flight at once.
        _pool.setMaxThreadCount(4);
        // Each piece of work is started on the member pool, and the lambda captures this, so the
        // runner relies on the test object being alive.
        return [this](std::function<void()> work) { _pool.start(std::move(work)); };
    }

private Q_SLOTS:
    void readsAsTheWholeDocument_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<bool>("asItArrives"); // read entry by entry, not again at the end

        // deep nests 999 levels inside an entry and is expected to be read as it arrives; deeper
        // nests 1030, and its row expects reading whole at the end, with ReadWhole's outcome.
        const QByteArray deep = QByteArray(999, '[') + QByteArray(999, ']');
        const QByteArray deeper = QByteArray(1030, '[') + QByteArray(1030, ']');

        // What catalogs look like: read as they arrive.
        QTest::newRow("packages") << Catalog(true, 40) << true;
        QTest::newRow("apps") << Catalog(false, 40) << true;
        QTest::newRow("byte-order mark") << "\xEF\xBB\xBF" + Catalog(true, 3) << true;
        QTest::newRow("escaped and non-ASCII names")
            << J("{'packages':{'a\\u0062c':{},'caf\xC3\xA9':{'title':'x'},'q\\\"uote':{},'s\\/l':{'id':'own'}}}") << true;
        QTest::newRow("escaped root keys") << J("{'p\\u0061ckages':{'a':{}},'apps\\u0000':[{'id':'no'}]}") << true;
        QTest::newRow("entries of every kind")
            << J("{'apps':[5,'x',[],null,true,{'id':'a'},-1.5e3,{},{'id':'b','screenshots':{}}]}") << true;
        QTest::newRow("members around the list")
            << J("{'a':[1,{'b':[true,false,null]}],'apps':[{'id':'x'}],'z':'\\u00e4','n':-0.0,'e':{}}") << true;
        QTest::newRow("later lists only checked")
            << J("{'apps':[{'id':'a'}],'packages':{'p':{}},'apps':[{'id':'b'}]}") << true;
        QTest::newRow("second packages only checked") << J("{'packages':{'p':{}},'packages':{'q':{}}}") << true;
        QTest::newRow("empty lists") << J("{'apps':[],'x':{}}") << true;
        QTest::newRow("empty packages") << J("{'packages':{}}") << true;
        QTest::newRow("neither list") << J("{'repo_name':'x'}") << true;
        QTest::newRow("empty object") << J(" \t\r\n{ } \n") << true;
        QTest::newRow("texts with brackets and backslashes") << Backslashes() << true;
        QTest::newRow("deep inside an entry") << J("{'apps':[{'id':'a','x':") + deep + J("}]}") << true;

        // Whatever else: read whole at the end, with the same outcome.
        QTest::newRow("apps after packages") << J("{'packages':{'p':{}},'apps':[{'id':'a'}]}") << false;
        QTest::newRow("apps not a list") << J("{'apps':{'a':{}}}") << false;
        QTest::newRow("packages not an object") << J("{'packages':[{}]}") << false;
        QTest::newRow("packages not an object, then apps") << J("{'packages':[],'apps':[{'id':'a'}]}") << false;
        QTest::newRow("not an object") << J("[{'id':'a'}]") << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("only space") << QByteArray("  \n") << false;
        // Chopping five bytes off "\n  }\n}\n" removes both closing braces, leaving the packages
        // object and the root unclosed.
        QTest::newRow("truncated") << Catalog(true, 2).chopped(5) << false;
        QTest::newRow("trailing text") << J("{'apps':[{'id':'a'}]} x") << false;
        QTest::newRow("two documents") << J("{'apps':[]}{}") << false;
        QTest::newRow("trailing comma in list") << J("{'apps':[{'id':'a'},]}") << false;
        QTest::newRow("trailing comma in root") << J("{'apps':[],}") << false;
        QTest::newRow("missing colon") << J("{'packages' {'a':{}}}") << false;
        QTest::newRow("missing comma") << J("{'packages':{'a':{}'b':{}}}") << false;
        QTest::newRow("bad number") << J("{'n':01,'apps':[{'id':'a'}]}") << false;
        QTest::newRow("bad literal") << J("{'apps':[tru]}") << false;
        QTest::newRow("control character in a name") << J("{'packages':{'a\tb':{}}}") << false;
        QTest::newRow("damaged text") << J("{'apps':[{'id':'caf\xE9'},{'id':'b'}]}") << false;
        QTest::newRow("damaged name") << J("{'packages':{'\xFF':{'title':'t'}}}") << false;
        QTest::newRow("mismatched brackets") << J("{'apps':[{'id':'a']}]}") << false;
        QTest::newRow("unusual white space") << QByteArray("{\f}") << false;
        QTest::newRow("nested past the parser") << J("{'apps':[{'x':") + deeper + J("}]}") << false;
    }
    void readsAsTheWholeDocument()
    {
        QFETCH(QByteArray, document);
        QFETCH(bool, asItArrives);
        // The whole reading is the yardstick for all eight combinations of runner and piece size
        // below.
        const std::optional<QStringList> whole = ReadWhole(document);
        for (const bool threads : {false, true}) {
            // Piece sizes from single bytes up to whole blocks cut the body at every kind of
            // place; an empty document gets no Append at all, only Finish.
            for (const qsizetype piece : {qsizetype(1), qsizetype(7), qsizetype(100), qsizetype(4096)}) {
                Feed::IndexStream stream(Base, Language, Keep, threads ? Threads() : Feed::IndexStream::Runner());
                for (qsizetype at = 0; at < document.size(); at += piece)
                    stream.Append(document.mid(at, piece), piece == 7 ? document.size() : -1);
                const std::optional<QList<AppItemPtr>> read = stream.Finish();
                QCOMPARE(read.has_value(), whole.has_value());
                if (read)
                    QCOMPARE(Fields(*read), *whole);
                // Besides the result, each row fixes whether the stream read entry by entry or
                // fell back to reading the whole document.
                QCOMPARE(!stream.ReadsWholeAtEnd(), asItArrives);
            }
        }
    }

    // Batches finish in any order and the body's buffer moves under them, while the records keep the feed's order.
    void batchesOnOtherThreadsKeepTheOrder()
    {
        QByteArray document = "{\"packages\":{";
        // 3000 packages with descriptions of 0 to 499 bytes, so entries differ widely in size;
        // every third one, i = 0 included, has app_type appx.
        for (int i = 0; i < 3000; ++i)
            document += QByteArray(i ? "," : "") + "\"p" + QByteArray::number(i) + "\":{\"description\":\""
                        + QByteArray(i % 500, 'd') + "\",\"app_type\":\"" + (i % 3 ? "xap" : "appx") + "\"}";
        document += "}}";
        const std::optional<QStringList> whole = ReadWhole(document);
        QVERIFY(whole);
        for (int round = 0; round < 5; ++round) {
            Feed::IndexStream stream(Base, Language, Keep, Threads());
            // The piece size grows by 7919 each round, 50000, then 57919, up to 81676, so the cuts
            // land at different offsets.
            for (qsizetype at = 0; at < document.size(); at += 50000 + round * 7919)
                stream.Append(document.mid(at, 50000 + round * 7919));
            const std::optional<QList<AppItemPtr>> read = stream.Finish();
            QVERIFY(read);
            QVERIFY(!stream.ReadsWholeAtEnd());
            QCOMPARE(Fields(*read), *whole);
        }
    }

    // Only the first entries up to the limit become records, in either shape, read as they arrive; those past it
    // are still checked, as the whole reading checks them.
    void entriesAreBounded()
    {
        for (const bool packages : {false, true}) {
            for (const bool damagedPastTheLimit : {false, true}) {
                QByteArray document = packages ? QByteArray("{\"packages\":{") : QByteArray("{\"apps\":[");
                // Five entries past the limit; when damaged, the one at MaxIndexEntries + 2 is {],
                // which no reading may accept.
                for (qsizetype i = 0; i < Feed::MaxIndexEntries + 5; ++i) {
                    const QByteArray entry = damagedPastTheLimit && i == Feed::MaxIndexEntries + 2 ? "{]" : "{}";
                    document += (i ? "," : "") + (packages ? "\"p" + QByteArray::number(i) + "\":" + entry : entry);
                }
                document += packages ? "}}" : "]}";
                Feed::IndexStream stream(Base, Language, Keep, Threads());
                for (qsizetype at = 0; at < document.size(); at += 65536)
                    stream.Append(document.mid(at, 65536));
                const std::optional<QList<AppItemPtr>> read = stream.Finish();
                if (damagedPastTheLimit) {
                    // A damaged entry past the limit must still fail the whole stream, as it fails
                    // ReadWhole.
                    QVERIFY(!read);
                    continue;
                }
                QVERIFY(read);
                QVERIFY(!stream.ReadsWholeAtEnd());
                // Exactly MaxIndexEntries records. In the packages shape the last one's Id is the
                // name of the last entry within the limit: p followed by MaxIndexEntries - 1.
                QCOMPARE(read->size(), Feed::MaxIndexEntries);
                if (packages)
                    QCOMPARE(read->last()->Id, QStringLiteral("p%1").arg(Feed::MaxIndexEntries - 1));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestIndexStream)
#include "tst_indexstream.moc"
