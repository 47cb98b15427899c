/*
 * Exercises the Json layer: parsing keeps members in document order with duplicates, typed getters
 * throw JsonError on a wrong kind or a missing member while Try forms return nothing, and whole
 * numbers read exactly up to the 64-bit limit. Borrowed Ref handles and Pick are checked against
 * the owning Value, Object and Array handles. Malformed and over-deep texts must fail both
 * TryParse and Parse, and received bytes with damaged UTF-8 must read as their lossy text does.
 * The Writer's escaping and order are checked by reading its bytes back.
 */
#include "Platform/Json.h"
#include "Platform/Text.h"

#include <QTest>

#include <limits>

using namespace Velmora;

class TestJson : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void membersInDocumentOrder()
    {
        const Json::Value root = Json::Parse(QByteArrayLiteral(R"({"zeta":1,"alpha":"a","mid":[true,null]})"));
        QStringList keys;
        // Keys come out in the order written, zeta before alpha, not sorted.
        for (const auto& member : root.GetObject())
            keys << member.KeyString();
        QCOMPARE(keys, (QStringList{QStringLiteral("zeta"), QStringLiteral("alpha"), QStringLiteral("mid")}));
        QCOMPARE(root.GetObject().Size(), std::size_t(3));
    }

    void kindsAndTypedAccess()
    {
        const Json::Object o =
            Json::Parse(QByteArrayLiteral(R"({"s":"x","n":12.5,"i":-3,"b":false,"z":null,"a":[1,2],"o":{}})")).GetObject();
        QCOMPARE(o.Get("s").GetKind(), Json::Kind::String);
        QCOMPARE(o.Get("n").GetKind(), Json::Kind::Number);
        // A whole number is still read through GetNumber as a double, so -3 compares as -3.0.
        QCOMPARE(o.Get("i").GetNumber(), -3.0);
        QCOMPARE(o.Get("b").GetKind(), Json::Kind::Boolean);
        QCOMPARE(o.Get("z").GetKind(), Json::Kind::Null);
        QCOMPARE(o.Get("a").GetArray().Size(), std::size_t(2));
        QCOMPARE(o.Get("o").GetKind(), Json::Kind::Object);
        QCOMPARE(o.Get("s").GetString(), QStringLiteral("x"));
        QVERIFY_THROWS_EXCEPTION(Json::JsonError, o.Get("n").GetString());
        QVERIFY_THROWS_EXCEPTION(Json::JsonError, o.Get("s").GetObject());
        QVERIFY_THROWS_EXCEPTION(Json::JsonError, o.Get("a").GetBoolean());
        // Get on a missing name throws, while TryGet answers with an empty result.
        QVERIFY_THROWS_EXCEPTION(Json::JsonError, o.Get("missing"));
        QVERIFY(!o.TryGet(std::string_view("missing")));
        // A present empty string is empty, not unset.
        QVERIFY(!Json::Parse(QByteArrayLiteral(R"({"e":""})")).GetObject().Get("e").GetString().isNull());
    }

    // Whole numbers are read exactly, past the 53 bits of a double; anything else is not an integer.
    void integers_data()
    {
        QTest::addColumn<QByteArray>("number");
        QTest::addColumn<bool>("whole");
        // The value column only matters for whole rows; the others carry 0.
        QTest::addColumn<qint64>("value");
        QTest::newRow("small") << QByteArray("1765500000") << true << qint64(1765500000);
        QTest::newRow("negative") << QByteArray("-3") << true << qint64(-3);
        QTest::newRow("17 digits") << QByteArray("12345678901234567") << true << qint64(12345678901234567);
        QTest::newRow("18 digits") << QByteArray("999999999999999999") << true << qint64(999999999999999999);
        // Largest is the top of qint64; one more, as in the next row, must be refused, not wrapped
        // or rounded.
        QTest::newRow("largest") << QByteArray("9223372036854775807") << true << std::numeric_limits<qint64>::max();
        QTest::newRow("past 64 bits") << QByteArray("9223372036854775808") << false << qint64(0);
        QTest::newRow("fraction") << QByteArray("1.5") << false << qint64(0);
        // 2.0 has a whole value but a fraction part in its text, so it is not taken as an integer;
        // neither is the exponent form 1e3.
        QTest::newRow("whole fraction") << QByteArray("2.0") << false << qint64(0);
        QTest::newRow("exponent") << QByteArray("1e3") << false << qint64(0);
        QTest::newRow("text") << QByteArray("\"7\"") << false << qint64(0);
        QTest::newRow("null") << QByteArray("null") << false << qint64(0);
    }
    void integers()
    {
        QFETCH(QByteArray, number);
        QFETCH(bool, whole);
        QFETCH(qint64, value);
        // Each number is embedded as the n member of a small object rather than parsed as a bare
        // scalar.
        const Json::Value read = Json::Parse("{\"n\":" + number + "}").GetObject().Get("n");
        const std::optional<std::int64_t> integer = read.TryInteger();
        QCOMPARE(integer.has_value(), whole);
        if (whole)
            QCOMPARE(qint64(*integer), value);
        // and what the writer writes reads back the same
        if (whole) {
            Json::Writer writer;
            // Writing the same value and parsing it back must give the same integer, so the
            // writer's output for the largest value is exact too.
            writer.BeginObject().Key(std::string_view("n")).Integer(value).EndObject();
            QCOMPARE(Json::Parse(writer.Bytes()).GetObject().Get("n").TryInteger(), std::optional<std::int64_t>(value));
        }
    }

    void valuesOutliveTheirDocumentHandle()
    {
        Json::Value inner;
        {
            const Json::Value root = Json::Parse(QByteArrayLiteral(R"({"a":{"b":"deep"}})"));
            // inner is taken through a chain of handles rooted in root, which is destroyed at the
            // closing brace; the string must still read afterwards.
            inner = root.GetObject().Get("a").GetObject().Get("b");
        }
        QCOMPARE(inner.GetString(), QStringLiteral("deep"));
    }

    void blankObjectsAndArraysAreEmpty()
    {
        int visited = 0;
        for (const auto& member : Json::Object()) {
            Q_UNUSED(member);
            ++visited;
        }
        for (const Json::Value element : Json::Array()) {
            Q_UNUSED(element);
            ++visited;
        }
        QCOMPARE(visited, 0);
        // A default-constructed Value reads as Null through its Ref rather than failing.
        QCOMPARE(Json::Value().AsRef().GetKind(), Json::Kind::Null);
    }

    // Borrowed handles read what the owning handles read, in the same order.
    void refsReadTheDocument()
    {
        const Json::Value root = Json::Parse(QByteArrayLiteral(
            R"({"b":"first","n":1,"a":[1,"x",{}],"b":"second","o":{"k":null}})"));
        const Json::Ref ref = root.AsRef();
        QStringList keys;
        // Members walks every member, the duplicate b twice, and its keys are byte views turned
        // into text with their explicit length.
        for (const Json::Ref::Member member : ref.Members())
            keys << QString::fromUtf8(member.Key.data(), qsizetype(member.Key.size()));
        QCOMPARE(keys, (QStringList{"b", "n", "a", "b", "o"}));
        // Size counts the duplicate too, giving 5, while TryGet below finds the first b.
        QCOMPARE(ref.Size(), std::size_t(5));
        QCOMPARE(ref.TryGet("b")->GetString(), QStringLiteral("first"));
        QVERIFY(!ref.TryGet("missing"));
        // TryStringView on a number gives nothing, while GetString on it throws.
        QVERIFY(!ref.TryGet("n")->TryStringView());
        QVERIFY_THROWS_EXCEPTION(Json::JsonError, ref.TryGet("n")->GetString());

        QList<Json::Kind> kinds;
        for (const Json::Ref element : ref.TryGet("a")->Elements())
            kinds << element.GetKind();
        QCOMPARE(kinds, (QList<Json::Kind>{Json::Kind::Number, Json::Kind::String, Json::Kind::Object}));
        // Walking a value of another kind finds nothing instead of failing.
        QCOMPARE(ref.TryGet("n")->Members().begin(), ref.TryGet("n")->Members().end());
        QCOMPARE(ref.Elements().begin(), ref.Elements().end());
    }

    void pickTakesTheFirstOfEachName()
    {
        // Names of one length, with one first letter, long ones and the empty one are told apart by the whole name.
        const Json::Value root = Json::Parse(QByteArrayLiteral(
            R"({"b":"first","n":1,"b":"second","o":{},"a_rather_long_membes":"near","a_rather_long_member":"long",)"
            R"("ac":"AC","":"empty","ab":"AB","zz":"none"})"));
        static constexpr std::string_view names[] = {"b", "missing", "o", "n", "a_rather_long_member", "", "ab", "ac"};
        // One slot per name, filled in name order; a name not found leaves its slot Null.
        Json::Ref values[8];
        // Seven of the eight names are present, so Pick reports 7; missing is the one absent.
        QCOMPARE(root.AsRef().Pick(names, values), std::size_t(7));
        QCOMPARE(values[0].GetString(), QStringLiteral("first"));
        QCOMPARE(values[1].GetKind(), Json::Kind::Null);
        QCOMPARE(values[2].GetKind(), Json::Kind::Object);
        QCOMPARE(values[3].GetKind(), Json::Kind::Number);
        // a_rather_long_membes differs from the picked name only in its last byte and must not be
        // taken for it.
        QCOMPARE(values[4].GetString(), QStringLiteral("long"));
        QCOMPARE(values[5].GetString(), QStringLiteral("empty"));
        QCOMPARE(values[6].GetString(), QStringLiteral("AB"));
        QCOMPARE(values[7].GetString(), QStringLiteral("AC"));
        // Not an object: nothing found, every value null.
        const Json::Ref text = values[0];
        // Pick on a string ref finds nothing and resets every slot, so values[2], an Object
        // before, now reads Null.
        QCOMPARE(text.Pick(names, values), std::size_t(0));
        QCOMPARE(values[2].GetKind(), Json::Kind::Null);
    }

    void malformed_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("truncated") << QByteArray(R"({"a":[1,2)");
        QTest::newRow("trailing comma") << QByteArray(R"({"a":1,})");
        QTest::newRow("bare word") << QByteArray("hello");
        QTest::newRow("two documents") << QByteArray("{} {}");
        QTest::newRow("invalid utf-8 in string") << QByteArray("{\"a\":\"\xC3\x28\"}");
        // One hundred thousand unclosed brackets. The next row closes all 5000 levels and must
        // still be refused, so its depth alone makes that text fail.
        QTest::newRow("deep nesting") << QByteArray(100000, '[');
        QTest::newRow("very deep closed") << (QByteArray(5000, '[') + QByteArray(5000, ']'));
    }
    void malformed()
    {
        QFETCH(QByteArray, text);
        // Every row must fail both ways: TryParse with an empty optional and Parse with a
        // JsonError.
        QVERIFY(!Json::TryParse(text));
        QVERIFY_THROWS_EXCEPTION(Json::JsonError, Json::Parse(text));
    }

    void lossyTextMakesDamagedDocumentsReadable()
    {
        // A lone 0xE9 byte after caf is not valid UTF-8, and the document starts with a byte-order
        // mark.
        const QByteArray damaged = QByteArray("\xEF\xBB\xBF{\"name\":\"caf\xE9\"}");
        const QByteArray text = Text::FromUtf8Lossy(damaged);
        QVERIFY(Text::IsValidUtf8(text.constData(), text.size()));
        // The damaged byte becomes U+FFFD, and the result must pass the UTF-8 check and parse.
        QCOMPARE(Json::Parse(text).GetObject().Get("name").GetString(), QStringLiteral("caf\uFFFD"));
    }

    // A received document reads as its lossy text would: the parser's own check of the encoding stands in for a
    // pass over the bytes beforehand.
    void receivedDocumentsReadAsTheirLossyText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("plain") << QByteArray(R"({"name":"café"})");
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF{\"name\":\"x\"}");
        QTest::newRow("mark then damage") << QByteArray("\xEF\xBB\xBF{\"name\":\"caf\xE9\"}");
        QTest::newRow("damaged key and value") << QByteArray("{\"n\xFF\":\"\xC3\x28\xF0\x9F\"}");
        QTest::newRow("damage in a long text") << (QByteArray("{\"name\":\"") + QByteArray(200, 'a') + "\x80\"}");
        QTest::newRow("two marks") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF{\"name\":\"\xE9\"}");
        QTest::newRow("not JSON") << QByteArray(R"({"name":)");
        QTest::newRow("damaged and not JSON") << QByteArray("{\"name\":\"\xE9\"");
        QTest::newRow("empty") << QByteArray();
    }
    void receivedDocumentsReadAsTheirLossyText()
    {
        QFETCH(QByteArray, bytes);
        // The lossy text parsed by TryParse is the reference: if it fails, ParseReceived must
        // throw; otherwise both must stringify to the same bytes.
        const std::optional<Json::Value> expected = Json::TryParse(Text::FromUtf8Lossy(bytes));
        if (!expected) {
            QVERIFY_THROWS_EXCEPTION(Json::JsonError, Json::ParseReceived(bytes));
            return;
        }
        QCOMPARE(Json::ParseReceived(bytes).Stringify(), expected->Stringify());
    }

    void writerEscapesAndKeepsOrder()
    {
        Json::Writer w;
        w.BeginObject()
            .Key(std::string_view("b")).String(QStringLiteral("q\"\\\n\x01 é"))
            .Key(std::string_view("a")).BeginArray().Bool(true).Null().Integer(-4).EndArray()
            .Key(std::string_view("n")).StringOrNull(QString())
            .EndObject();
        QCOMPARE(w.Bytes(), QByteArray("{\"b\":\"q\\\"\\\\\\n\\u0001 \xC3\xA9\",\"a\":[true,null,-4],\"n\":null}"));
        const Json::Object back = Json::Parse(w.Bytes()).GetObject();
        QCOMPARE(back.Get("b").GetString(), QStringLiteral("q\"\\\n\x01 é"));
        // Stringify of the parsed bytes reproduces them exactly, so it writes the same compact
        // form in the same member order.
        QCOMPARE(Json::Parse(w.Bytes()).Stringify(), w.Bytes());
    }
};

QTEST_GUILESS_MAIN(TestJson)
#include "tst_json.moc"
