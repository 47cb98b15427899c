// The repository checker: each small fixture repository under fixtures/lint/ breaks one rule (its folder is named
// after the rule), and the checker must find that rule and nothing it does not expect; the bundled samples carry no
// error, read from their folders and served.

#include "Platform/Async.h"
#include "Platform/HttpClient.h"
#include "Services/Catalog/DataService.h"
#include "Services/Lint/RepositoryLint.h"
#include "TestEnvironment.h"
#include "TestServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

using namespace Velmora;
using namespace Velmora::Lint;
using Platform::WaitFor;

namespace {

QString Fixture(const QString& name)
{
    // Only joins the compiled-in fixture root, "/lint/" and the name; it does not check that the
    // folder exists, so callers test isDir themselves.
    return QStringLiteral(VELMORA_FIXTURES "/lint/") + name;
}

// A fixture copied for serving at `base`: its addresses on this machine's port 8080 moved to the server's.
QString ServedCopy(const QTemporaryDir& into, const QString& fixture, const QString& base)
{
    // Walks every file in every subfolder and mirrors its relative path under the temporary
    // folder, creating parent folders first.
    const QString source = Fixture(fixture);
    QDirIterator files(source, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        const QString target = into.filePath(QDir(source).relativeFilePath(file));
        QDir().mkpath(QFileInfo(target).path());
        QFile in(file);
        QFile out(target);
        // One file that cannot be opened ends the copy with an empty path; files copied before it
        // stay in the temporary folder.
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
            return QString();
        // The replacement is done on raw bytes in every file, binary ones included; a file without
        // the address is copied unchanged.
        out.write(in.readAll().replace("http://127.0.0.1:8080", base.toUtf8()));
    }
    // The copy lives only as long as `into`, so the caller must keep that QTemporaryDir alive
    // while the server serves it.
    return into.path();
}

QSet<QString> RulesOf(const LintReport& report)
{
    // A set drops repeats, so a rule reported many times counts once and order is lost; tests that
    // care about order or counts use report.Findings directly.
    QSet<QString> rules;
    for (const Finding& finding : report.Findings)
        rules.insert(finding.Rule);
    return rules;
}

QString Describe(const LintReport& report)
{
    // Builds the failure text shown by QVERIFY2, one "rule @ where: message" line per finding.
    QStringList lines;
    for (const Finding& finding : report.Findings)
        lines << finding.Rule + QStringLiteral(" @ ") + finding.Where + QStringLiteral(": ") + finding.Message;
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// The _environment member lives as long as the test object, so it spans every slot below.
class TestLint : public QObject
{
    Q_OBJECT

    TestEnvironment _environment;

private Q_SLOTS:
    void rulesHaveUniqueIdsAndMessages()
    {
        // A set of string_views compares the ids by content, so two rules spelling the same id
        // fail here even if their storage differs.
        QSet<std::string_view> ids;
        for (const LintRule& rule : Rules()) {
            QVERIFY2(!ids.contains(rule.Id), rule.Id.data());
            ids.insert(rule.Id);
            QVERIFY(!rule.Message.empty());
        }
    }

    void fixtureBreaksItsRule_data()
    {
        // Each row is named after a rule whose folder exists under fixtures/lint/.
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QStringList>("alsoAllowed"); // what breaking that rule brings along

        for (const LintRule& rule : Rules()) {
            // A string_view need not end in a null, so its length is passed explicitly instead of
            // relying on data() alone.
            const QString id = QString::fromLatin1(rule.Id.data(), qsizetype(rule.Id.size()));
            // Rules without a folder are covered by the named tests listed in
            // everyRuleHasAFixtureOrATest.
            if (!QFileInfo(Fixture(id)).isDir())
                continue; // the size limits are tested below
            QStringList also;
            if (id == u"address-outside")
                also << QStringLiteral("dot-segments");
            else if (id == u"app-url-elsewhere")
                also << QStringLiteral("entry-unreadable"); // its entry.json lies elsewhere too
            else if (id == u"file-name-refused")
                also << QStringLiteral("address-missing");
            QTest::newRow(rule.Id.data()) << id << also;
        }
    }

    void fixtureBreaksItsRule()
    {
        QFETCH(QString, fixture);
        QFETCH(QStringList, alsoAllowed);
        // WaitFor blocks until the asynchronous lint finishes and yields its report.
        const LintReport report = WaitFor(RepositoryLinter::LintAsync(Fixture(fixture)));
        QSet<QString> found = RulesOf(report);
        // The fixture's own rule must be found. For address-outside, found {address-outside,
        // dot-segments} passes both this check and the next.
        QVERIFY2(found.contains(fixture), qPrintable(Describe(report)));
        QSet<QString> allowed(alsoAllowed.begin(), alsoAllowed.end());
        allowed.insert(fixture);
        // subtract changes found in place, which is why the contains check comes first; whatever
        // remains is a rule nobody expected.
        QVERIFY2(found.subtract(allowed).isEmpty(), qPrintable(Describe(report)));
        for (const Finding& finding : report.Findings) {
            QVERIFY(!finding.Where.isEmpty());
            QVERIFY(!finding.Message.isEmpty());
        }
        // HasErrors must follow the rule's level: a fixture for a warning-level rule fails here if
        // anything it triggers is an error.
        QCOMPARE(report.HasErrors(), RuleById(fixture.toStdString()).Level == Severity::Error);
    }

    void everyRuleHasAFixtureOrATest()
    {
        // Each id here names a rule exercised by a test further down: the size and entry limits,
        // the signature rows, the bounded served index and the missing entry digest.
        const QSet<QString> testedBelow = {QStringLiteral("index-too-large"), QStringLiteral("too-many-entries"),
                                           QStringLiteral("public-key-unreadable"), QStringLiteral("signature-missing"),
                                           QStringLiteral("signature-invalid"), QStringLiteral("signature-no-timestamp"),
                                           QStringLiteral("entries-not-fetched"), QStringLiteral("entry-digest-missing")};
        for (const LintRule& rule : Rules()) {
            const QString id = QString::fromLatin1(rule.Id.data(), qsizetype(rule.Id.size()));
            // A new rule with neither a folder under fixtures/lint/ nor an entry in the set above
            // fails here, naming the rule.
            QVERIFY2(QFileInfo(Fixture(id)).isDir() || testedBelow.contains(id), rule.Id.data());
        }
    }

    void cleanFixtureAndSamplesHaveNoError_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("warnings"); // the warnings a sample shows on purpose
        // The clean fixture allows no finding at all, not even a warning.
        QTest::newRow("clean") << Fixture(QStringLiteral("clean")) << QStringList();
        // The "packages" sample files some applications under "other" and shows a link that opens nothing, to show
        // how Velmora treats them. The samples' packages carry no checksum.
        QTest::newRow("sample-repo") << QStringLiteral(VELMORA_SOURCE_DIR "/examples/sample-repo")
                                     << QStringList{QStringLiteral("unknown-category"), QStringLiteral("link-without-target"),
                                                    QStringLiteral("checksum-missing")};
        QTest::newRow("sample-repo-apps") << QStringLiteral(VELMORA_SOURCE_DIR "/examples/sample-repo-apps")
                                          << QStringList{QStringLiteral("checksum-missing")};
    }

    void cleanFixtureAndSamplesHaveNoError()
    {
        QFETCH(QString, folder);
        QFETCH(QStringList, warnings);
        const LintReport report = WaitFor(RepositoryLinter::LintAsync(folder));
        QVERIFY2(!report.HasErrors(), qPrintable(Describe(report)));
        for (const Finding& finding : report.Findings)
            QVERIFY2(warnings.contains(finding.Rule), qPrintable(Describe(report)));
        // A folder that lints to zero entries would pass the checks above without exercising
        // anything, so at least one entry is required.
        QVERIFY(report.Entries > 0);
    }

    void servedRepositoryIsAskedOverHttp()
    {
        // One server is reused for three phases; SetRoot swaps what it serves, and separate
        // temporary folders keep the two copies from mixing.
        TestServer server;
        QTemporaryDir clean;
        QTemporaryDir missing;
        server.SetRoot(ServedCopy(clean, QStringLiteral("clean"), server.BaseUrl()));
        // The first phase names index.json explicitly and the later ones pass only the base
        // address, so both forms of target are exercised.
        LintReport report = WaitFor(RepositoryLinter::LintAsync(server.BaseUrl() + QStringLiteral("/index.json")));
        QVERIFY2(report.Findings.isEmpty(), qPrintable(Describe(report)));
        QCOMPARE(report.ListShape, QStringLiteral("packages"));
        // Proves the checker fetches the assets an entry names over HTTP rather than only reading
        // the index.
        QVERIFY(server.RequestCount(QStringLiteral("/apps/a/icon.png")) > 0);

        server.SetRoot(ServedCopy(missing, QStringLiteral("address-missing"), server.BaseUrl()));
        report = WaitFor(RepositoryLinter::LintAsync(server.BaseUrl()));
        QCOMPARE(RulesOf(report), QSet<QString>{QStringLiteral("address-missing")});
        // The HTTP status has to reach the finding's message, so a served missing file is told
        // apart from a local one.
        QVERIFY2(report.Findings.constFirst().Message.contains(QStringLiteral("404")), qPrintable(Describe(report)));

        // This fixture is served directly, without ServedCopy, so none of its content is
        // rewritten.
        server.SetRoot(Fixture(QStringLiteral("index-unreadable")));
        report = WaitFor(RepositoryLinter::LintAsync(server.BaseUrl()));
        QCOMPARE(RulesOf(report), QSet<QString>{QStringLiteral("index-unreadable")});
    }

    // A repository whose index names its key: every signature is checked (the signed fixture is made by the
    // minisign tool, see fixtures/signed/make.sh), from a folder and served.
    void signaturesAreChecked_data()
    {
        // Format is "path:action", where action is remove, append, badkey, or the name of another
        // file in the copy whose bytes replace the target.
        QTest::addColumn<QString>("change"); // file: what is done to it
        QTest::addColumn<QStringList>("rules"); // the signature rules found, with where
        // An empty change lints the untouched signed copy, which must yield no signature or key
        // finding.
        QTest::newRow("signed") << "" << QStringList();
        QTest::newRow("entry changed") << "apps/notes/entry.json:append"
                                       << QStringList{QStringLiteral("signature-invalid @ apps/notes/entry.json (com.example.notes)")};
        QTest::newRow("entry unsigned") << "apps/notes/entry.json.minisig:remove"
                                        << QStringList{QStringLiteral("signature-missing @ apps/notes/entry.json (com.example.notes)")};
        QTest::newRow("index unsigned") << "index.json.minisig:remove"
                                        << QStringList{QStringLiteral("signature-missing @ index.json")};
        QTest::newRow("index by another key") << "index.json.minisig:index.json.other.minisig"
                                              << QStringList{QStringLiteral("signature-invalid @ index.json")};
        QTest::newRow("no timestamp") << "index.json.minisig:index.json.untimed.minisig"
                                      << QStringList{QStringLiteral("signature-no-timestamp @ index.json")};
        QTest::newRow("unreadable key") << "index.json:badkey"
                                        << QStringList{QStringLiteral("public-key-unreadable @ index.json: public_key")};
    }
    void signaturesAreChecked()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, rules);
        QTemporaryDir copy;
        // The copy is made anew for each row, so a change never leaks into another row or into the
        // source tree.
        const QString source = QStringLiteral(VELMORA_FIXTURES "/signed/repo");
        QDirIterator files(source, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            const QString target = copy.filePath(QDir(source).relativeFilePath(file));
            QDir().mkpath(QFileInfo(target).path());
            QVERIFY(QFile::copy(file, target));
            // QFile::copy carries over the source's permissions, so owner write is granted for the
            // truncating rewrite below to open.
            QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        }
        if (!change.isEmpty()) {
            // section splits at the first colon: "index.json.minisig:index.json.other.minisig"
            // gives the file index.json.minisig and the action index.json.other.minisig.
            const QString file = copy.filePath(change.section(QLatin1Char(':'), 0, 0));
            const QString what = change.section(QLatin1Char(':'), 1);
            QFile in(file);
            QVERIFY(in.open(QIODevice::ReadOnly));
            QByteArray bytes = in.readAll();
            in.close();
            if (what == u"remove") {
                QVERIFY(QFile::remove(file));
            } else {
                // One added space changes the content without changing its meaning, so only the
                // signature check can notice.
                if (what == u"append")
                    bytes += ' ';
                else if (what == u"badkey")
                    bytes.replace(bytes.indexOf("\"public_key\": \"") + 15, 4, "!!!!");
                else { // another signature file of the fixture
                    // Swapping in another signature file of the fixture keeps a well-formed
                    // signature that does not match, from another key or without a timestamp.
                    QFile other(copy.filePath(what));
                    QVERIFY(other.open(QIODevice::ReadOnly));
                    bytes = other.readAll();
                }
                // The same QFile object is reopened, truncating the file so no trailing bytes of
                // the old content remain.
                QVERIFY(in.open(QIODevice::WriteOnly | QIODevice::Truncate));
                in.write(bytes);
            }
        }
        TestServer server;
        server.SetRoot(copy.path());
        // Every row is checked twice, from the folder and over HTTP, and both must give the same
        // list.
        for (const QString& target : {copy.path(), server.BaseUrl()}) {
            const LintReport report = WaitFor(RepositoryLinter::LintAsync(target));
            QStringList found;
            for (const Finding& finding : report.Findings) {
                // Only signature and key rules are compared; other findings of the signed fixture
                // are ignored here.
                if (finding.Rule.startsWith(u"signature") || finding.Rule.startsWith(u"public-key"))
                    found << finding.Rule + QStringLiteral(" @ ")
                                 + QString(finding.Where).remove(server.BaseUrl() + QLatin1Char('/'));
            }
            // Lists are compared in order, so the rules must also arrive in the expected sequence.
            QVERIFY2(found == rules, qPrintable(Describe(report)));
        }
    }

    // A signed repository whose index names no digest for an entry.json is told the one to copy.
    void signedIndexWithoutEntryDigest()
    {
        // The digest is computed from the fixture's own entry.json, so the test follows the file
        // if the fixture is regenerated.
        const QString repo = QStringLiteral(VELMORA_FIXTURES "/signed/repo");
        QFile entry(repo + QStringLiteral("/apps/notes/entry.json"));
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QString digest =
            QString::fromLatin1(QCryptographicHash::hash(entry.readAll(), QCryptographicHash::Sha256).toHex());
        const LintReport report = WaitFor(RepositoryLinter::LintAsync(repo));
        // Only the first entry-digest-missing finding is examined.
        const auto found = std::find_if(report.Findings.begin(), report.Findings.end(),
                                        [](const Finding& finding) { return finding.Rule == u"entry-digest-missing"; });
        QVERIFY2(found != report.Findings.end(), qPrintable(Describe(report)));
        QVERIFY2(found->Message.contains(digest), qPrintable(found->Message));
    }

    // A signature that never ends, beside the index or an entry: read no further than a signature file can be long
    // (Velmora reads it so), and reported as no signature file.
    void endlessSignatureIsNotReadOn_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("where");
        // path is the route overridden with the endless answer; where is the place its finding
        // must name.
        QTest::newRow("index") << "/index.json.minisig" << "index.json";
        QTest::newRow("entry") << "/apps/notes/entry.json.minisig" << "apps/notes/entry.json (com.example.notes)";
    }
    void endlessSignatureIsNotReadOn()
    {
        QFETCH(QString, path);
        QFETCH(QString, where);
        TestServer server;
        server.SetRoot(QStringLiteral(VELMORA_FIXTURES "/signed/repo"));
        // The rest of the signed repository is served as usual; only the one route answers with
        // the repeated block of 64 * 1024 newline bytes.
        TestServer::Response endless = TestServer::Answer(200, QByteArray(64 * 1024, '\n'));
        endless.ContentType = "application/octet-stream";
        endless.Endless = true;
        server.Route(path, endless);
        const LintReport report = WaitFor(RepositoryLinter::LintAsync(server.BaseUrl()));
        QStringList found;
        for (const Finding& finding : report.Findings) {
            if (finding.Rule.startsWith(u"signature"))
                found << finding.Rule + QStringLiteral(" @ ") + QString(finding.Where).remove(server.BaseUrl() + QLatin1Char('/'));
        }
        // Exactly one signature finding is expected: the endless file reads as an invalid
        // signature at that place, and nothing else about signatures changes.
        QVERIFY2(found == QStringList{QStringLiteral("signature-invalid @ ") + where}, qPrintable(Describe(report)));
        // What the connection took before the checker hung up: its buffers, not hundreds of megabytes.
        QVERIFY2(server.BodyBytesSent() < 16 * 1024 * 1024, qPrintable(QString::number(server.BodyBytesSent())));
    }

    void indexPastTheEntryLimitIsReported()
    {
        QTemporaryDir folder;
        QFile index(folder.filePath(QStringLiteral("index.json")));
        QVERIFY(index.open(QIODevice::WriteOnly));
        QByteArray json = "{\"apps\":[";
        // The loop runs from 0 to MaxIndexEntries inclusive, writing MaxIndexEntries + 1 elements:
        // with a limit of 3 it writes "[0,0,0,0]", one past the limit.
        for (qsizetype i = 0; i <= DataService::MaxIndexEntries; ++i)
            json += i == 0 ? "0" : ",0";
        json += "]}";
        index.write(json);
        index.close();
        const LintReport report = WaitFor(RepositoryLinter::LintAsync(folder.path()));
        QVERIFY(RulesOf(report).contains(QStringLiteral("too-many-entries")));
        // Only the entries Velmora reads are checked: each is skipped, as it is not an object.
        QCOMPARE(report.Count(Severity::Error), DataService::MaxIndexEntries + 1);
    }

    // Every finding about an entry of an "apps" list names the entry's id beside its place.
    void findingsNameTheEntry()
    {
        QTemporaryDir folder;
        QFile index(folder.filePath(QStringLiteral("index.json")));
        QVERIFY(index.open(QIODevice::WriteOnly));
        // One entry named escape breaks two things at once: author is a number, and download_url
        // points at a file not in the folder; this is why at least two findings are required.
        index.write("{\"apps\":[{\"id\":\"escape\",\"title\":\"T\",\"summary\":\"s\",\"version\":\"1\","
                    "\"category\":\"games\",\"author\":5,\"download_url\":\"apps/escape/missing.appx\"}]}");
        index.close();
        const LintReport report = WaitFor(RepositoryLinter::LintAsync(folder.path()));
        QVERIFY2(report.Findings.size() >= 2, qPrintable(Describe(report)));
        QStringList places;
        for (const Finding& finding : report.Findings)
            places << finding.Where;
        // Shows the full place format: file, list index, the id in parentheses, then the member.
        QVERIFY2(places.contains(QStringLiteral("index.json: apps[0] (escape).download_url")), qPrintable(Describe(report)));
        for (const QString& place : places)
            QVERIFY2(place.contains(QLatin1String("(escape)")), qPrintable(Describe(report)));
    }

    // A served index larger than the checker asks for: the first entries are checked whole, in index order, the
    // others from the index alone, and a warning says so.
    void servedIndexIsBounded()
    {
        // Five entries past the fetch limit; only index.json is routed, so every entry.json the
        // checker does fetch fails and reports entry-unreadable.
        const qsizetype entries = RepositoryLinter::MaxFetchedEntries + 5;
        QByteArray json = "{\"repo_name\":\"R\",\"creator\":\"c\",\"last_updated\":\"u\",\"apps\":[";
        for (qsizetype i = 0; i < entries; ++i) {
            json += i == 0 ? "" : ",";
            json += "{\"id\":\"a" + QByteArray::number(i) + "\",\"title\":\"T\",\"summary\":\"s\",\"version\":\"1\","
                    "\"category\":\"games\",\"app_url\":\"apps/a" + QByteArray::number(i) + "/\"}";
        }
        json += "]}";
        TestServer server;
        server.RouteJson(QStringLiteral("/index.json"), json);
        const LintReport report = WaitFor(RepositoryLinter::LintAsync(server.BaseUrl()));
        // Entries counts every entry in the index, fetched or not.
        QCOMPARE(report.Entries, entries);
        QStringList unreadable;
        for (const Finding& finding : report.Findings) {
            if (finding.Rule == u"entry-unreadable")
                unreadable << finding.Where;
        }
        // One entry-unreadable per fetched entry shows exactly MaxFetchedEntries entries were
        // asked for.
        QCOMPARE(unreadable.size(), RepositoryLinter::MaxFetchedEntries);
        QCOMPARE(unreadable.first(), QStringLiteral("index.json: apps[0] (a0)"));
        // First at apps[0] and last at apps[MaxFetchedEntries - 1] shows the fetched entries are
        // the leading ones, in index order.
        QCOMPARE(unreadable.last(), QStringLiteral("index.json: apps[%1] (a%1)").arg(RepositoryLinter::MaxFetchedEntries - 1));
        // The entries-not-fetched warning comes after every per-entry finding.
        QCOMPARE(report.Findings.constLast().Rule, QStringLiteral("entries-not-fetched"));
        // The first entry past the limit is never requested, so the limit bounds traffic, not just
        // what is reported.
        QCOMPARE(server.RequestCount(QStringLiteral("/apps/a%1/entry.json").arg(RepositoryLinter::MaxFetchedEntries)), 0);
    }

    void indexPastTheSizeLimitIsReported()
    {
        QTemporaryDir folder;
        QFile index(folder.filePath(QStringLiteral("index.json")));
        QVERIFY(index.open(QIODevice::WriteOnly));
        // One byte past the limit is the smallest size that must trip it.
        QVERIFY(index.resize(Platform::HttpClient::DefaultMaxTextBytes + 1)); // sparse: nothing is written
        index.close();
        const LintReport report = WaitFor(RepositoryLinter::LintAsync(folder.path()));
        // Set equality means no other rule may fire once the size limit is reached.
        QCOMPARE(RulesOf(report), QSet<QString>{QStringLiteral("index-too-large")});
    }

    void targetThatIsNeitherFolderNorAddressFails()
    {
        // A path that is neither an existing folder nor an address makes the lint fail with an
        // Error thrown through WaitFor, rather than return a report.
        QVERIFY_THROWS_EXCEPTION(Error, WaitFor(RepositoryLinter::LintAsync(Fixture(QStringLiteral("no-such-folder")))));
    }
};

// GUI-less main runs the slots without a GUI application; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestLint)
#include "tst_lint.moc"
