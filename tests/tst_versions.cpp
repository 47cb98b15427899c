/*
 * Exercises the version helpers through data-driven Qt tests: each `_data` slot fills named
 * columns row by row, and the matching slot reads one row at a time with QFETCH.
 * CompareVersionStrings is checked only by the sign of its result, in both argument orders.
 * IsNewerVersion is checked against an expected flag. SortVersionsNewestFirst is checked on a
 * large, repeated feed for size, order of equal entries, and the place of a null version.
 */
#include "Services/Versions/VersionComparer.h"
#include "Services/Versions/VersionSort.h"

#include <QTest>

using namespace Velmora;

namespace {
// Cases write the absent text as "<null>".
QString Arg(const char* text)
{
    // Only the exact text "<null>" becomes a null QString, so a row can tell a null string apart
    // from the empty string "".
    return qstrcmp(text, "<null>") == 0 ? QString() : QString::fromUtf8(text);
}
int Sign(int value)
{
    // Booleans subtract to -1, 0 or 1, so any magnitude the comparer returns is reduced to its
    // sign; for example, 7 gives 1 - 0 = 1.
    return (value > 0) - (value < 0);
}
} // namespace

class TestVersions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void compare_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<int>("sign");
        QTest::newRow("minor as number") << Arg("1.10") << Arg("1.9") << 1;
        QTest::newRow("absent build below zero") << Arg("1.2") << Arg("1.2.0") << -1;
        QTest::newRow("absent revision below zero") << Arg("1.2.0") << Arg("1.2.0.0") << -1;
        QTest::newRow("equal") << Arg("2.0") << Arg("2.0") << 0;
        QTest::newRow("leading zero") << Arg("01.2") << Arg("1.2") << 0;
        QTest::newRow("white space and sign") << Arg(" 1 .+2") << Arg("1.2") << 0;
        QTest::newRow("minus zero reads") << Arg("-0.1") << Arg("0.1") << 0;
        QTest::newRow("null null") << Arg("<null>") << Arg("<null>") << 0;
        QTest::newRow("null first") << Arg("<null>") << Arg("1.0") << -1;
        QTest::newRow("null second") << Arg("1.0") << Arg("<null>") << 1;
        QTest::newRow("suffix segment") << Arg("1.0-beta") << Arg("1.0") << 1;
        QTest::newRow("five parts") << Arg("1.0.0.0.1") << Arg("1.0.0.0.2") << -1;
        QTest::newRow("segments ignore case") << Arg("1.0-beta") << Arg("1.0-BETA") << 0;
        QTest::newRow("segments as text") << Arg("1.10-x") << Arg("1.9-x") << -1;
        QTest::newRow("empty part does not read") << Arg("1..2") << Arg("1.2") << 0;
        QTest::newRow("overflow does not read") << Arg("1.2147483648") << Arg("1.3") << -1;
        QTest::newRow("largest part reads") << Arg("1.2147483647") << Arg("1.3") << 1;
        QTest::newRow("no segments") << Arg("--") << Arg("") << 0;
        QTest::newRow("more segments newer") << Arg("ver1_2") << Arg("ver1") << 1;
    }
    void compare()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(int, sign);
        QCOMPARE(Sign(CompareVersionStrings(first, second)), sign);
        // Swapping the arguments must flip the sign, so every row also checks that the comparison
        // is antisymmetric.
        QCOMPARE(Sign(CompareVersionStrings(second, first)), -sign);
    }

    void isNewer_data()
    {
        QTest::addColumn<QString>("installed");
        QTest::addColumn<QString>("offered");
        QTest::addColumn<bool>("newer");
        QTest::newRow("patch added") << Arg("1.0") << Arg("1.0.1") << true;
        QTest::newRow("older offered") << Arg("1.0.1") << Arg("1.0") << false;
        QTest::newRow("absent build") << Arg("1.2") << Arg("1.2.0") << true;
        QTest::newRow("empty installed") << Arg("") << Arg("0.0.0.0") << true;
        QTest::newRow("default offered") << Arg("1.0") << Arg("0.0.0.0") << false;
        QTest::newRow("text rule") << Arg("ver1.0") << Arg("ver1.1") << true;
        QTest::newRow("text ignores case") << Arg("1.0-Beta") << Arg("1.0-beta") << false;
        QTest::newRow("same") << Arg("3.1") << Arg("3.1") << false;
    }
    void isNewer()
    {
        QFETCH(QString, installed);
        QFETCH(QString, offered);
        QFETCH(bool, newer);
        QCOMPARE(IsNewerVersion(installed, offered), newer);
    }

    // Versions from a feed need not be consistently ordered: 1.10 > 1.9 as numbers, 1.9 > 1.10-x and
    // 1.10-x > 1.10 by segments. The sort must still keep every entry, and keep equal entries in feed order.
    void sortIsStableAndSafe()
    {
        QList<AppVersionInfo> versions;
        const QStringList texts = {QStringLiteral("1.9"), QStringLiteral("1.10-x"), QStringLiteral("1.10"),
                                   QStringLiteral("2.0"), QString(), QStringLiteral("2.0")};
        // Fifty rounds of six texts give 300 entries; each URL "u<round>-<index>" records the
        // entry's feed position, so the order among equal versions can be checked after sorting.
        for (int round = 0; round < 50; ++round) {
            for (int i = 0; i < texts.size(); ++i)
                versions.append({texts[i], QStringLiteral("u%1-%2").arg(round).arg(i)});
        }
        const QList<AppVersionInfo> sorted = SortVersionsNewestFirst(versions);
        QCOMPARE(sorted.size(), versions.size());
        // A hundred entries read "2.0", but the first must be round 0's index 3 and the next its
        // index 5, which holds only if equal entries keep feed order.
        QCOMPARE(sorted.first().Version, QStringLiteral("2.0"));
        QCOMPARE(sorted.first().DownloadUrl, QStringLiteral("u0-3"));
        QCOMPARE(sorted[1].DownloadUrl, QStringLiteral("u0-5"));
        // The null version added in every round must sort after all the others.
        QVERIFY(sorted.last().Version.isNull());
    }
};

// Builds a main that runs the tests without creating a GUI application.
QTEST_GUILESS_MAIN(TestVersions)
#include "tst_versions.moc"
