// A signed repository's index is the root of trust for what is reached from it: an entry.json, even one with a
// valid signature, never chooses which package of which application is installed unless the index names its digest,
// and a checksum the index gives for an address holds whichever list names the address. Each row is an attack a web
// host without the key can make, run through velmora-cli's install and update against a repository on 127.0.0.1,
// signed with a throw-away key by the minisign tool when the test starts (its addresses name the server's port).

#include "Platform/Json.h"

#include "CliProcess.h"
#include "TestServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Velmora;

namespace {

// A missing file reads as empty; the install rows rely on this, since no handed.bin must compare
// equal to an empty expected package.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    // Creates the parent folders first, so nested repository paths such as apps/a/entry.json can
    // be written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // Truncate, so writing over an existing file leaves no trailing bytes from the longer old
    // content.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Lowercase hex of the SHA-256 digest, the form written into the index's sha256 and entry_sha256
// fields.
QByteArray Sha256(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Succeeds only when the program finishes within 30 seconds, exits normally and returns status 0;
// a program that cannot be started fails too.
bool Run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Packages are handed over only when they look like zip archives: each starts with a local file header.
const QByteArray AlphaOne = QByteArrayLiteral("PK\x03\x04 alpha package 1.0");
// Swapped has the same leading bytes as the real packages, so it passes the zip-archive check and
// only the index's checksum can refuse it.
const QByteArray AlphaTwo = QByteArrayLiteral("PK\x03\x04 alpha package 2.0");
const QByteArray BravoOne = QByteArrayLiteral("PK\x03\x04 bravo package 1.0");
const QByteArray Swapped = QByteArrayLiteral("PK\x03\x04 a package the author never published");

} // namespace

class TestSignedEntries : public QObject
{
    Q_OBJECT

    QTemporaryDir _root;
    // Created in initTestCase, after _root exists, and kept for the whole test case; cleanup
    // clears it after each test.
    std::unique_ptr<TestServer> _server;
    QString _base;
    // The folder holding the key pair; Sign uses the secret key, Index embeds the public key.
    QString _keys;

    QString RepoPath(const QString& name) const { return _root.filePath(QStringLiteral("repo/") + name); }

    // Signs the file with the trusted comment timestamp:<t>, file:<name>, hashed, separated by
    // tabs, where <name> is the file's name without its folder.
    bool Sign(const QString& file, const QString& signature, qint64 timestamp)
    {
        return Run(QStringLiteral("minisign"),
                   {QStringLiteral("-S"), QStringLiteral("-s"), _keys + QStringLiteral("/key"), QStringLiteral("-m"),
                    file, QStringLiteral("-x"), signature, QStringLiteral("-t"),
                    QStringLiteral("timestamp:%1\tfile:%2\thashed").arg(timestamp).arg(QFileInfo(file).fileName())});
    }

    // Writes a document of the repository and signs it beside itself.
    bool Publish(const QString& name, const QByteArray& bytes, qint64 timestamp = 1765500000)
    {
        // Fails if either the write or the signing fails; the signature goes beside the file with
        // .minisig appended to its name.
        return WriteFile(RepoPath(name), bytes) && Sign(RepoPath(name), RepoPath(name) + QStringLiteral(".minisig"),
                                                        timestamp);
    }

    // The index: two applications whose packages it names with their checksums; with `digests`, also the digest of
    // each entry.json.
    QByteArray Index(bool digests) const
    {
        // The public key file's second line, the key itself, becomes the index's public_key, so
        // the index names the key that signs everything here.
        const QByteArray key = ReadFile(_keys + QStringLiteral("/key.pub")).split('\n').value(1);
        const QByteArray base = _base.toUtf8();
        // Every address is built from the server's base URL, so the index is only valid for this
        // run's port.
        auto app = [&](const char* id, const char* title, const char* version, const QByteArray& package) {
            const QByteArray folder = base + "/apps/" + id;
            QByteArray entry = QByteArray("{\"id\":\"") + id + "\",\"title\":\"" + title + "\",\"app_url\":\"" + folder
                               + "\",\"category\":\"tools\",\"app_type\":\"uwp\",\"version\":\"" + version
                               + "\",\"download_url\":\"" + folder + "/" + id + "_" + version + ".appx\",\"sha256\":\""
                               + Sha256(package) + "\"";
            // The digest is of the entry.json bytes on disk, so each entry must be published
            // before Index(true) is called; initTestCase keeps that order.
            if (digests)
                entry += ",\"entry_sha256\":\"" + Sha256(ReadFile(RepoPath(QStringLiteral("apps/%1/entry.json")
                                                                             .arg(QLatin1String(id))))) + "\"";
            return entry + "}";
        };
        // The index offers Alpha only at 2.0 and Bravo only at 1.0, each with the checksum of its
        // real package.
        return "{\"repo_name\":\"Bound\",\"creator\":\"Tests\",\"last_updated\":\"2026-12-10\",\"public_key\":\"" + key
               + "\",\"apps\":[" + app("a", "Alpha", "2.0", AlphaTwo) + "," + app("b", "Bravo", "1.0", BravoOne)
               + "]}";
    }

    CliResult Cli(const QString& data, const QStringList& arguments)
    {
        // Every run gets its own data folder, the system repository on this server and the en-US
        // language ahead of the test's arguments.
        return RunCli(QStringLiteral(VELMORA_CLI),
                      QStringList{QStringLiteral("--data-dir"), data, QStringLiteral("--system-repo"),
                                  _base + QStringLiteral("/system"), QStringLiteral("--lang"), QStringLiteral("en-US")}
                          + arguments);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(_root.isValid());
        _server = std::make_unique<TestServer>();
        _base = _server->BaseUrl();
        _keys = _root.filePath(QStringLiteral("keys"));
        QVERIFY(QDir().mkpath(_keys));
        // A fresh key pair without a password, so Sign can run unattended; the test stops here if
        // minisign cannot be run.
        QVERIFY(Run(QStringLiteral("minisign"), {QStringLiteral("-G"), QStringLiteral("-W"), QStringLiteral("-p"),
                                                 _keys + QStringLiteral("/key.pub"), QStringLiteral("-s"),
                                                 _keys + QStringLiteral("/key"), QStringLiteral("-f")}));

        // Alpha's entry lists its versions without checksums, as the bundled sample does; its older entry, signed a
        // release before, offers only 1.0.
        QVERIFY(Publish(QStringLiteral("apps/a/entry.json"),
                        "{\"id\":\"a\",\"title\":\"Alpha\",\"description\":\"Alpha, second release.\",\"versions\":["
                        "{\"version\":\"2.0\",\"app_file\":\"a_2.0.appx\"},"
                        "{\"version\":\"1.0\",\"app_file\":\"a_1.0.appx\"}]}\n"));
        // Alpha's older entry, signed with an earlier timestamp, offers only 1.0; the older-entry
        // attack serves it in place of the current one.
        QVERIFY(Publish(QStringLiteral("apps/a/entry-1.0.json"),
                        "{\"id\":\"a\",\"title\":\"Alpha\",\"description\":\"Alpha, first release.\",\"version\":"
                        "\"1.0\",\"download_url\":\"a_1.0.appx\",\"versions\":["
                        "{\"version\":\"1.0\",\"app_file\":\"a_1.0.appx\"}]}\n",
                        1764500000));
        QVERIFY(Publish(QStringLiteral("apps/b/entry.json"),
                        "{\"id\":\"b\",\"title\":\"Bravo\",\"description\":\"Bravo.\",\"screenshots\":[\"shot.png\"],"
                        "\"versions\":[{\"version\":\"1.0\",\"app_file\":\"b_1.0.appx\"}]}\n"));
        // The packages themselves are not signed; only the index's sha256 values vouch for them.
        QVERIFY(WriteFile(RepoPath(QStringLiteral("apps/a/a_1.0.appx")), AlphaOne));
        QVERIFY(WriteFile(RepoPath(QStringLiteral("apps/a/a_2.0.appx")), AlphaTwo));
        QVERIFY(WriteFile(RepoPath(QStringLiteral("apps/b/b_1.0.appx")), BravoOne));
        // Published after the entries, since Index(true) hashes the entries' files on disk.
        QVERIFY(Publish(QStringLiteral("index-digests.json"), Index(true)));
        QVERIFY(Publish(QStringLiteral("index-alone.json"), Index(false)));
        // From here the server hands out files from the repo folder; routes added by a test stand
        // in for particular paths.
        _server->SetRoot(_root.filePath(QStringLiteral("repo")));

        // The launcher keeps the bytes it was handed.
        const QString launcher = _root.filePath(QStringLiteral("launch.sh"));
        // The launcher copies the package whose path it is given to handed.bin beside itself, in
        // _root, so the test can see exactly which bytes were handed over.
        QVERIFY(WriteFile(launcher, "#!/bin/sh\ncat \"$1\" > \"$(dirname \"$0\")/handed.bin\"\n"));
        // Owner-only read, write and execute permissions, so the CLI can run the script.
        QVERIFY(QFile::setPermissions(launcher, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    void cleanup() { _server->Clear(); }

    void packageChosenByTheIndex_data()
    {
        QTest::addColumn<bool>("digests");       // the index names each entry.json's digest
        QTest::addColumn<QString>("attack");     // "", "a's entry as b's", "older entry", "swapped package"
        QTest::addColumn<QString>("command");    // "install" or "update" (from 1.0)
        QTest::addColumn<QString>("app");
        QTest::addColumn<QByteArray>("handed");  // the package handed over; empty: none, and status 1
        QTest::addColumn<QString>("said");       // a part of standard error, or empty

        // Each row runs twice, once with an index that names entry digests and once with one that
        // does not.
        for (const bool digests : {false, true}) {
            const QString shape = digests ? QStringLiteral("digests: ") : QStringLiteral("index alone: ");
            auto row = [&](const char* name) -> QTestData& {
                return QTest::newRow(qPrintable(shape + QLatin1String(name)));
            };
            // Only an index with digests can tell that an entry is not the one it vouched for, so
            // only then is a refusal expected in standard error.
            const QString refused = digests ? QStringLiteral("not the entry_sha256") : QString();
            row("install") << digests << QString() << "install" << "a" << AlphaTwo << "";
            row("update") << digests << "" << "update" << "a" << AlphaTwo << "";
            // b's entry is replaced by a's signed entry; still the index's Bravo 1.0 package must
            // be handed and recorded as b.
            row("a's signed entry served as b's") << digests << "a's entry as b's" << "install" << "b" << BravoOne
                                                   << refused;
            // With the older entry served, install must still hand over 2.0, the version the index
            // names.
            row("a's older signed entry") << digests << "older entry" << "install" << "a" << AlphaTwo << refused;
            row("older signed entry, update") << digests << "older entry" << "update" << "a" << AlphaTwo << "";
            // The swapped package fails the checksum: nothing is handed over, status 1, and
            // standard error mentions the checksum.
            row("swapped package") << digests << "swapped package" << "install" << "a" << QByteArray() << "checksum";
            row("swapped package, update") << digests << "swapped package" << "update" << "a" << QByteArray()
                                           << "checksum";
        }
    }
    void packageChosenByTheIndex()
    {
        QFETCH(bool, digests);
        QFETCH(QString, attack);
        QFETCH(QString, command);
        QFETCH(QString, app);
        QFETCH(QByteArray, handed);
        QFETCH(QString, said);

        const QString index = digests ? QStringLiteral("index-digests.json") : QStringLiteral("index-alone.json");
        // The chosen index and its signature are served at the repository root, the names the CLI
        // asks for.
        _server->Route(QStringLiteral("/index.json"), TestServer::Answer(200, ReadFile(RepoPath(index))));
        _server->Route(QStringLiteral("/index.json.minisig"),
                       TestServer::Answer(200, ReadFile(RepoPath(index + QStringLiteral(".minisig")))));
        QTemporaryDir data;
        QVERIFY(data.isValid());
        // Adds the repository to this row's own, empty data folder.
        QCOMPARE(Cli(data.path(), {QStringLiteral("repo"), QStringLiteral("add"), _base}).Exit, 0);
        if (command == QLatin1String("update")) {
            // For update, Alpha 1.0 from this repository is written in as already installed, so
            // update has an older version to move from.
            const QByteArray installed = "[{\"id\":\"a\",\"name\":\"Alpha\",\"icon\":\"\",\"version\":\"1.0\",\"repoUrl\":\""
                                         + _base.toUtf8() + "\",\"appUrl\":\"" + _base.toUtf8()
                                         + "/apps/a\",\"installDate\":\"2026-12-01T00:00:00Z\"}]";
            QVERIFY(WriteFile(data.filePath(QStringLiteral("installed_apps.json")), installed));
        }

        if (attack == QLatin1String("a's entry as b's")) {
            for (const QString& suffix : {QString(), QStringLiteral(".minisig")})
                _server->Route(QStringLiteral("/apps/b/entry.json") + suffix,
                               TestServer::Answer(200, ReadFile(RepoPath(QStringLiteral("apps/a/entry.json") + suffix))));
            // a's entry names its package by a relative file name, so the package is also served
            // under b's folder, where it would be found if the entry were believed.
            _server->Route(QStringLiteral("/apps/b/a_2.0.appx"), TestServer::Answer(200, AlphaTwo));
        } else if (attack == QLatin1String("older entry")) {
            for (const QString& suffix : {QString(), QStringLiteral(".minisig")})
                _server->Route(QStringLiteral("/apps/a/entry.json") + suffix,
                               TestServer::Answer(200, ReadFile(RepoPath(QStringLiteral("apps/a/entry-1.0.json") + suffix))));
        } else if (attack == QLatin1String("swapped package")) {
            _server->Route(QStringLiteral("/apps/a/a_2.0.appx"), TestServer::Answer(200, Swapped));
        }

        const QString handedFile = _root.filePath(QStringLiteral("handed.bin"));
        // Removes any earlier row's copy, so an absent file means nothing was handed over in this
        // row.
        QFile::remove(handedFile);
        const CliResult result = Cli(data.path(), {command, app, QStringLiteral("--launcher"),
                                                _root.filePath(QStringLiteral("launch.sh"))});
        // Status 1 is expected exactly when nothing is handed over, 0 otherwise; the message shows
        // the status and standard error.
        QVERIFY2(result.Exit == (handed.isEmpty() ? 1 : 0), qPrintable(QString::number(result.Exit) + result.Err));
        QCOMPARE(ReadFile(handedFile), handed);
        if (!said.isEmpty())
            QVERIFY2(result.Err.contains(said), qPrintable(result.Err));

        // What is recorded is the application asked for, at the version the index names.
        const std::optional<Json::Value> recorded =
            Json::TryParse(ReadFile(data.filePath(QStringLiteral("installed_apps.json"))));
        // Only when a package was handed over must exactly one record exist, naming the
        // application asked for at the index's version: 2.0 for a, 1.0 for b.
        if (!handed.isEmpty()) {
            QVERIFY(recorded && recorded->IsArray() && recorded->GetArray().Size() == 1);
            const Json::Object first = (*recorded->GetArray().begin()).GetObject();
            QCOMPARE(first.Get(std::string_view("id")).GetString(), app);
            QCOMPARE(first.Get(std::string_view("version")).GetString(),
                     app == QLatin1String("a") ? QStringLiteral("2.0") : QStringLiteral("1.0"));
        }
    }

    // What an entry.json adds without a digest in the index: its description and screenshots are shown.
    void unvouchedEntryStillDescribes()
    {
        // The index without digests, so b's entry is vouched for by no digest.
        _server->Route(QStringLiteral("/index.json"),
                       TestServer::Answer(200, ReadFile(RepoPath(QStringLiteral("index-alone.json")))));
        _server->Route(QStringLiteral("/index.json.minisig"),
                       TestServer::Answer(200, ReadFile(RepoPath(QStringLiteral("index-alone.json.minisig")))));
        QTemporaryDir data;
        QCOMPARE(Cli(data.path(), {QStringLiteral("repo"), QStringLiteral("add"), _base}).Exit, 0);
        // --json before the command asks for the details in a machine-readable form on standard
        // output.
        const CliResult shown = Cli(data.path(), {QStringLiteral("--json"), QStringLiteral("show"), QStringLiteral("b")});
        QCOMPARE(shown.Exit, 0);
        const QString text = QString::fromUtf8(shown.Out);
        QVERIFY2(text.contains(QStringLiteral("Bravo.")), qPrintable(text));
        // The entry's relative screenshot name is shown resolved against the application's folder
        // on the server.
        QVERIFY2(text.contains(_base + QStringLiteral("/apps/b/shot.png")), qPrintable(text));
    }
};

QTEST_GUILESS_MAIN(TestSignedEntries)
#include "tst_signedentries.moc"
