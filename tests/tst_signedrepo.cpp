// Signed repositories: the key is pinned when a repository is added, and from then on every index.json and
// entry.json of it must verify, and an index must not be older than one already accepted. The repository and its
// signatures are made by the minisign tool (fixtures/signed/make.sh).

#include "Platform/Async.h"
#include "Platform/HttpClient.h"
#include "Platform/LocalFolder.h"
#include "Platform/Signature.h"
#include "Services/Catalog/DataService.h"
#include "Services/Feeds/EntryDetails.h"
#include "Services/Feeds/SignedDocuments.h"
#include "Services/Updates/UpdateChecker.h"

#include "RegistryFixture.h"
#include "TestEnvironment.h"
#include "TestServer.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QThread>

#include <sys/stat.h>

using namespace Velmora;
using Feed::SignedDocuments;
using Platform::WaitFor;

namespace {

QByteArray Fixture(const QString& name)
{
    QFile file(QStringLiteral(VELMORA_FIXTURES "/signed/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString KeyLine(const QString& file)
{
    return QString::fromLatin1(Fixture(file).split('\n').at(1));
}

QByteArray RegistryFile()
{
    QFile file(Platform::LocalFolder::Path() + QStringLiteral("/repositories.json"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The failure of an addition, or an empty text when it succeeded.
QString AddFailure(const QString& url, const QString& key)
{
    try {
        WaitFor(DataService::GetInstance().AddRepositoryAsync(url, key));
    } catch (const Error& error) {
        return error.Message();
    }
    return QString();
}

RepositoryPtr Registered(const QString& url)
{
    for (const RepositoryPtr& repository : DataService::GetInstance().Repositories().Items()) {
        if (repository->Url == url)
            return repository;
    }
    return nullptr;
}

constexpr qint64 NewIndexTime = 1765500000; // the trusted timestamps make.sh signs with
constexpr qint64 OldIndexTime = 1764500000;

QString KeyIdOf(const QString& publicKeyFile)
{
    return Platform::Signature::PublicKey::Parse(KeyLine(publicKeyFile).toLatin1())->KeyIdText();
}

// The catalog's memory and the web cache cleared, the saved catalogs left: as when the application starts again.
void ForgetAllButSavedCatalogs(DataService& service)
{
    const QString saved = Platform::LocalFolder::Path() + QStringLiteral("/saved-indexes");
    QVERIFY(QDir().rename(saved, saved + QStringLiteral(".aside")));
    service.ClearCache();
    QDir(saved).removeRecursively();
    QVERIFY(QDir().rename(saved + QStringLiteral(".aside"), saved));
}

// Serves the older signed index in place of the newer one.
void ServeOlderIndex(TestServer& server)
{
    server.Route(QStringLiteral("/index.json"), TestServer::Answer(200, Fixture(QStringLiteral("repo/index-old.json"))));
    server.Route(QStringLiteral("/index.json.minisig"),
                 TestServer::Answer(200, Fixture(QStringLiteral("repo/index-old.json.minisig"))));
}

} // namespace

class TestSignedRepo : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { Platform::HttpClient::SetDefaultTimeout(std::chrono::milliseconds(5000)); }

    void init()
    {
        _env = std::make_unique<TestEnvironment>();
        _server = std::make_unique<TestServer>();
        _server->SetRoot(QStringLiteral(VELMORA_FIXTURES "/signed/repo"));
        UseRegistry({QStringLiteral("http://system.invalid")});
        SignedDocuments::TakeRefusals();
    }

    void cleanup()
    {
        _server.reset();
        _env.reset();
    }

    // Adding: a repository that names its key is pinned to it when its index verifies; a given key is pinned
    // instead and must have signed the index; anything else adds nothing.
    void addition_data()
    {
        QTest::addColumn<QString>("indexRoute");    // what /index.json answers instead of the file, or empty
        QTest::addColumn<QString>("signatureRoute"); // what /index.json.minisig answers: "", "missing" or a fixture
        QTest::addColumn<QString>("key");            // given with the addition: "", "key", "other", or a text
        QTest::addColumn<QString>("failure");        // empty: added and pinned to the key of key.pub
        QTest::newRow("named key") << "" << "" << "" << "";
        QTest::newRow("given key") << "" << "" << "key" << "";
        QTest::newRow("given other key") << "" << "" << "other" << "another key";
        QTest::newRow("given other key, signed by it")
            << "" << "repo/index.json.other.minisig" << "other" << "";
        QTest::newRow("named key, signed by another") << "" << "repo/index.json.other.minisig" << "" << "another key";
        QTest::newRow("named key, no signature") << "" << "missing" << "" << "no signature";
        QTest::newRow("named key, changed index") << "changed" << "" << "" << "does not match";
        QTest::newRow("unreadable named key") << "badkey" << "" << "" << "public key cannot be read";
        QTest::newRow("given text that is no key") << "" << "" << "RWQ-not-a-key" << "is not a public key";
    }
    void addition()
    {
        QFETCH(QString, indexRoute);
        QFETCH(QString, signatureRoute);
        QFETCH(QString, key);
        QFETCH(QString, failure);
        QByteArray index = Fixture(QStringLiteral("repo/index.json"));
        if (indexRoute == u"changed")
            index.replace("Signed repository", "Signed repositorY");
        else if (indexRoute == u"badkey")
            index.replace(index.indexOf("\"public_key\": \"") + 15, 4, "!!!!");
        if (!indexRoute.isEmpty())
            _server->Route(QStringLiteral("/index.json"), TestServer::Answer(200, index));
        if (signatureRoute == u"missing")
            _server->Route(QStringLiteral("/index.json.minisig"), TestServer::Answer(404, "no such file"));
        else if (!signatureRoute.isEmpty())
            _server->Route(QStringLiteral("/index.json.minisig"), TestServer::Answer(200, Fixture(signatureRoute)));
        const QString given = key == u"key" || key == u"other" ? KeyLine(key + QStringLiteral(".pub")) : key;
        const QByteArray before = RegistryFile();

        const QString message = AddFailure(_server->BaseUrl(), given);

        if (!failure.isEmpty()) {
            QVERIFY2(message.startsWith(QStringLiteral("Could not add the repository: ")), qPrintable(message));
            QVERIFY2(message.contains(failure), qPrintable(message));
            QVERIFY(!Registered(_server->BaseUrl()));
            QCOMPARE(RegistryFile(), before);
            QVERIFY(SignedDocuments::TakeRefusals().isEmpty()); // said once, as the addition's failure
            return;
        }
        QVERIFY2(message.isEmpty(), qPrintable(message));
        const RepositoryPtr added = Registered(_server->BaseUrl());
        QVERIFY(added);
        const QString pinned = KeyLine(key == u"other" ? QStringLiteral("other.pub") : QStringLiteral("key.pub"));
        QCOMPARE(added->PublicKey, pinned);
        QVERIFY(RegistryFile().contains(QByteArray("\"publicKey\":\"") + pinned.toLatin1() + '"'));
        // read back as it was written
        WaitFor(DataService::GetInstance().LoadRepositoriesAsync());
        QCOMPARE(Registered(_server->BaseUrl())->PublicKey, pinned);
        QCOMPARE(SignedDocuments::PinnedKey(_server->BaseUrl()), pinned);
    }

    // An unsigned repository is added and written exactly as before; given a key, it is refused.
    void unsignedRepository()
    {
        TestServer plain;
        plain.SetRoot(QStringLiteral(VELMORA_FIXTURES "/repo-basic"));
        QVERIFY(AddFailure(plain.BaseUrl(), KeyLine(QStringLiteral("key.pub"))).contains(QStringLiteral("no signature")));
        QVERIFY(!Registered(plain.BaseUrl()));
        QCOMPARE(AddFailure(plain.BaseUrl(), QString()), QString());
        QVERIFY(Registered(plain.BaseUrl())->PublicKey.isEmpty());
        QVERIFY(RegistryFile().endsWith(
            ",{\"url\":\"" + plain.BaseUrl().toUtf8()
            + "\",\"name\":\"Basic test repository\",\"creator\":\"Tests\",\"lastUpdated\":\"2026-12-01\"}]"));
        QCOMPARE(SignedDocuments::PinnedKey(plain.BaseUrl()), QString());
    }

    // Once pinned, each document is checked where it is read: a refused one contributes nothing and is said.
    void pinnedDocuments_data()
    {
        QTest::addColumn<QString>("path");    // the document changed
        QTest::addColumn<QString>("change");  // "byte", "unsigned", "older", "foreign", or "" for none
        QTest::addColumn<QString>("refusal"); // in the refusal's text; empty: nothing refused
        QTest::newRow("as signed") << "/index.json" << "" << "";
        QTest::newRow("changed index") << "/index.json" << "byte" << "does not match";
        QTest::newRow("removed index signature") << "/index.json" << "unsigned" << "no signature";
        QTest::newRow("older index") << "/index.json" << "older" << "before the index signed at";
        QTest::newRow("index by another key") << "/index.json" << "foreign" << "another key";
        QTest::newRow("changed entry") << "/apps/notes/entry.json" << "byte" << "does not match";
        QTest::newRow("removed entry signature") << "/apps/notes/entry.json" << "unsigned" << "no signature";
    }
    void pinnedDocuments()
    {
        QFETCH(QString, path);
        QFETCH(QString, change);
        QFETCH(QString, refusal);
        const QString base = _server->BaseUrl();
        QCOMPARE(AddFailure(base, QString()), QString());
        QCOMPARE(SignedDocuments::NewestAccepted(base, Platform::Signature::PublicKey::Parse(
                                                           KeyLine(QStringLiteral("key.pub")).toLatin1())
                                                           ->KeyIdText()),
                 std::optional<qint64>(NewIndexTime));

        const QString file = QStringLiteral("repo") + path;
        if (change == u"byte")
            _server->Route(path, TestServer::Answer(200, Fixture(file).replace("Notes", "Nötes")));
        else if (change == u"unsigned")
            _server->Route(path + QStringLiteral(".minisig"), TestServer::Answer(404, "no such file"));
        else if (change == u"older") {
            _server->Route(path, TestServer::Answer(200, Fixture(QStringLiteral("repo/index-old.json"))));
            _server->Route(path + QStringLiteral(".minisig"),
                           TestServer::Answer(200, Fixture(QStringLiteral("repo/index-old.json.minisig"))));
        } else if (change == u"foreign")
            _server->Route(path + QStringLiteral(".minisig"),
                           TestServer::Answer(200, Fixture(QStringLiteral("repo/index.json.other.minisig"))));

        DataService& service = DataService::GetInstance();
        const QList<AppItemPtr> apps = WaitFor(service.GetAppsFromRepositoryAsync(base));
        const bool indexRefused = !refusal.isEmpty() && path == u"/index.json";
        QCOMPARE(apps.size(), indexRefused ? 0 : 1);
        if (!indexRefused) {
            QCOMPARE(apps.first()->Name, QStringLiteral("Notes"));
            const QString said = WaitFor(EntryDetails::LoadEntryJsonAsync(apps.first())).Refusal;
            if (refusal.isEmpty()) {
                QCOMPARE(said, QString());
                QCOMPARE(apps.first()->Description, QStringLiteral("Signed notes."));
            } else {
                QVERIFY2(said.contains(refusal) && said.contains(base + path), qPrintable(said));
                QVERIFY(apps.first()->Description.isEmpty()); // nothing of the refused entry is shown
            }
        }
        // the catalog's refusals are said by whoever shows the catalog; the details page says its own
        const QStringList refusals = SignedDocuments::TakeRefusals();
        if (!indexRefused) {
            QVERIFY2(refusals.isEmpty(), qPrintable(refusals.join(QLatin1Char('\n'))));
            return;
        }
        QCOMPARE(refusals.size(), 1);
        QVERIFY2(refusals.first().startsWith(base + path + QStringLiteral(" was refused: ")), qPrintable(refusals.first()));
        QVERIFY2(refusals.first().contains(refusal), qPrintable(refusals.first()));
        // A refused index is not kept: once the repository serves what it signed, it is read again.
        _server->Clear();
        QCOMPARE(WaitFor(service.GetAppsFromRepositoryAsync(base)).size(), 1);
    }

    // The newest signing time accepted is remembered on disk, per repository and key: it only moves forward.
    void rollbackMark()
    {
        const QString base = _server->BaseUrl();
        const QString keyId =
            Platform::Signature::PublicKey::Parse(KeyLine(QStringLiteral("key.pub")).toLatin1())->KeyIdText();
        // pinned while the older index was current
        _server->Route(QStringLiteral("/index.json"), TestServer::Answer(200, Fixture(QStringLiteral("repo/index-old.json"))));
        _server->Route(QStringLiteral("/index.json.minisig"),
                       TestServer::Answer(200, Fixture(QStringLiteral("repo/index-old.json.minisig"))));
        QCOMPARE(AddFailure(base, QString()), QString());
        QCOMPARE(SignedDocuments::NewestAccepted(base, keyId), std::optional<qint64>(OldIndexTime));
        DataService& service = DataService::GetInstance();
        QCOMPARE(WaitFor(service.GetAppsFromRepositoryAsync(base)).first()->Version, QStringLiteral("1.0"));

        // the repository moves on
        _server->Clear();
        service.ClearCache();
        QCOMPARE(WaitFor(service.GetAppsFromRepositoryAsync(base)).first()->Version, QStringLiteral("1.1"));
        QCOMPARE(SignedDocuments::NewestAccepted(base, keyId), std::optional<qint64>(NewIndexTime));
        QVERIFY(SignedDocuments::TakeRefusals().isEmpty());

        // and the older one is not taken back, nor re-added past the mark
        _server->Route(QStringLiteral("/index.json"), TestServer::Answer(200, Fixture(QStringLiteral("repo/index-old.json"))));
        _server->Route(QStringLiteral("/index.json.minisig"),
                       TestServer::Answer(200, Fixture(QStringLiteral("repo/index-old.json.minisig"))));
        service.ClearCache();
        QVERIFY(WaitFor(service.GetAppsFromRepositoryAsync(base)).isEmpty());
        QCOMPARE(SignedDocuments::TakeRefusals().size(), 1);
        WaitFor(service.RemoveRepositoryAsync(base));
        QVERIFY(AddFailure(base, QString()).contains(QStringLiteral("before the index signed at")));
        QCOMPARE(SignedDocuments::NewestAccepted(base, keyId), std::optional<qint64>(NewIndexTime));
        // another key starts its own mark
        QCOMPARE(SignedDocuments::NewestAccepted(base, QStringLiteral("0000000000000000")), std::nullopt);
    }

    // A pinned repository whose server fails (a 5xx, or no answer at all) for its index or the index's signature
    // is out of service, as an unsigned one would be: its saved catalog, verified when it was saved, is shown and
    // said. A signature the server says it does not have (a 4xx) for an index it serves is a refusal still.
    void outageShowsSavedCatalog_data()
    {
        QTest::addColumn<QString>("path");  // what fails: "/index.json", "/index.json.minisig" or "both"
        QTest::addColumn<int>("status");    // what it answers; 0: the connection is closed without an answer
        QTest::addColumn<QString>("refusal"); // empty: an outage, shown from the saved catalog
        QTest::newRow("index 503") << "/index.json" << 503 << "";
        QTest::newRow("signature 503") << "/index.json.minisig" << 503 << "";
        QTest::newRow("signature 500") << "/index.json.minisig" << 500 << "";
        QTest::newRow("signature 502") << "/index.json.minisig" << 502 << "";
        QTest::newRow("both 503") << "both" << 503 << "";
        QTest::newRow("signature not answered") << "/index.json.minisig" << 0 << "";
        QTest::newRow("signature 404") << "/index.json.minisig" << 404 << "no signature (";
        QTest::newRow("signature 403") << "/index.json.minisig" << 403 << "no signature (";
    }
    void outageShowsSavedCatalog()
    {
        using Outcome = DataService::ReadStatus::Outcome;
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QString, refusal);
        const QString base = _server->BaseUrl();
        QCOMPARE(AddFailure(base, QString()), QString());
        DataService& service = DataService::GetInstance();
        QCOMPARE(WaitFor(service.GetAppsFromRepositoryAsync(base)).size(), 1); // read online and saved
        QCOMPARE(service.RepositoryStatus(base).Result, Outcome::Read);
        QVERIFY(QFileInfo::exists(Platform::LocalFolder::Path() + QStringLiteral("/saved-indexes")));

        const TestServer::Response failure = TestServer::Answer(status, "server trouble", status == 0);
        for (const QString& failing : {QStringLiteral("/index.json"), QStringLiteral("/index.json.minisig")}) {
            if (path == failing || path == u"both")
                _server->Route(failing, failure);
        }
        // Only the memory is cleared: the saved catalog stays, as when the application starts again.
        ForgetAllButSavedCatalogs(service);
        const QList<AppItemPtr> apps = WaitFor(service.GetAppsFromRepositoryAsync(base));
        const DataService::ReadStatus read = service.RepositoryStatus(base);
        const QStringList refusals = SignedDocuments::TakeRefusals();
        if (refusal.isEmpty()) {
            QCOMPARE(apps.size(), 1);
            QCOMPARE(apps.first()->Version, QStringLiteral("1.1"));
            QCOMPARE(read.Result, Outcome::Saved);
            QVERIFY(read.SavedAt.isValid());
            QVERIFY2(refusals.isEmpty(), qPrintable(refusals.join(QLatin1Char('\n'))));
        } else {
            QVERIFY(apps.isEmpty());
            QCOMPARE(read.Result, Outcome::Refused);
            QCOMPARE(refusals.size(), 1);
            QVERIFY2(refusals.first().contains(refusal), qPrintable(refusals.first()));
        }

        // The update check treats the outage as it treats an unsigned repository's: nothing found, nothing refused.
        TrackedApp notes;
        notes.Id = QStringLiteral("com.example.notes");
        notes.InstalledVersion = QStringLiteral("1.0");
        notes.RepositoryUrl = base;
        notes.AppUrl = base + QStringLiteral("/apps/notes");
        QVERIFY(WaitFor(UpdateChecker::CheckForUpdatesAsync({notes})).isEmpty());
        const QStringList checkRefusals = SignedDocuments::TakeRefusals();
        QCOMPARE(checkRefusals.size(), refusal.isEmpty() ? 0 : 1);
    }

    // The newest signing time accepted survives a damaged or lost signed_timestamps.json: the damaged file is kept
    // aside and said, the copy kept with the repository's saved data still refuses the older index, and the file is
    // written again whole.
    void rollbackMarkSurvivesDamage_data()
    {
        QTest::addColumn<QString>("damage"); // "file" (with the content), "folder", "fifo" or "deleted"
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("one byte") << "file" << QByteArray("{");
        QTest::newRow("empty") << "file" << QByteArray();
        QTest::newRow("a list") << "file" << QByteArray("[]");
        QTest::newRow("truncated") << "file" << QByteArray("cut"); // the file's first half, made below
        QTest::newRow("a record that is no record") << "file" << QByteArray("{\"http://x\":{\"keyId\":5}}");
        QTest::newRow("a folder") << "folder" << QByteArray();
        QTest::newRow("a FIFO") << "fifo" << QByteArray();
        QTest::newRow("deleted") << "deleted" << QByteArray();
    }
    void rollbackMarkSurvivesDamage()
    {
        QFETCH(QString, damage);
        QFETCH(QByteArray, content);
        const QString base = _server->BaseUrl();
        const QString keyId = KeyIdOf(QStringLiteral("key.pub"));
        QCOMPARE(AddFailure(base, QString()), QString());
        QCOMPARE(SignedDocuments::NewestAccepted(base, keyId), std::optional<qint64>(NewIndexTime));
        DataService& service = DataService::GetInstance();
        QCOMPARE(WaitFor(service.GetAppsFromRepositoryAsync(base)).first()->Version, QStringLiteral("1.1"));
        Platform::LocalFolder::TakeKeptAsideReports();

        const QString file = Platform::LocalFolder::Path() + QStringLiteral("/signed_timestamps.json");
        const QByteArray sound = [&file] {
            QFile read(file);
            return read.open(QIODevice::ReadOnly) ? read.readAll() : QByteArray();
        }();
        QVERIFY(sound.contains(QByteArray::number(NewIndexTime)));
        QVERIFY(QFile::remove(file));
        if (damage == u"file") {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(content == "cut" ? sound.left(sound.size() / 2) : content);
        } else if (damage == u"folder") {
            QVERIFY(QDir().mkpath(file + QStringLiteral("/inside")));
        } else if (damage == u"fifo") {
            QCOMPARE(mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        }

        // the older index is served again: still refused
        ServeOlderIndex(*_server);
        service.ClearCache();
        QVERIFY(WaitFor(service.GetAppsFromRepositoryAsync(base)).isEmpty());
        const QStringList refusals = SignedDocuments::TakeRefusals();
        QCOMPARE(refusals.size(), 1);
        QVERIFY2(refusals.first().contains(QStringLiteral("before the index signed at 2025-12-12T00:40:00Z")),
                 qPrintable(refusals.first()));

        // the damaged file was kept aside and said once; a lost one has nothing to keep
        const QStringList kept = QDir(Platform::LocalFolder::Path())
                                     .entryList({QStringLiteral("signed_timestamps.unreadable-*.json")},
                                                QDir::AllEntries | QDir::System | QDir::Hidden);
        const QStringList reports = Platform::LocalFolder::TakeKeptAsideReports();
        QCOMPARE(kept.size(), damage == u"deleted" ? 0 : 1);
        QCOMPARE(reports.size(), kept.size());
        if (!reports.isEmpty())
            QVERIFY2(reports.first().startsWith(QStringLiteral("signed_timestamps.json could not be read")),
                     qPrintable(reports.first()));
        // and the mark is whole again in the file itself
        QVERIFY(QFileInfo(file).isFile());
        QCOMPARE(SignedDocuments::NewestAccepted(base, keyId), std::optional<qint64>(NewIndexTime));
        // removing and adding the repository again does not take the older index either
        WaitFor(service.RemoveRepositoryAsync(base));
        QVERIFY(QFile::remove(file));
        QVERIFY(AddFailure(base, QString()).contains(QStringLiteral("before the index signed at")));
    }

    // Signing times are whole numbers read exactly, and one far past this device's clock is used but never
    // remembered: it cannot hold back the indexes signed after it.
    void signingTimesAtTheEdges_data()
    {
        QTest::addColumn<QString>("signature");  // the signature of the index the repository is added with
        QTest::addColumn<QByteArray>("earlier"); // a mark of this key already on disk, or empty
        QTest::newRow("usual time") << "now" << QByteArray();
        QTest::newRow("17 digits") << "digits17" << QByteArray();
        QTest::newRow("18 digits") << "digits18" << QByteArray();
        QTest::newRow("year 2100") << "year2100" << QByteArray();
        QTest::newRow("17 digits remembered by an earlier release") << "now" << QByteArray("12345678901234567");
        QTest::newRow("year 2100 remembered by an earlier release") << "now" << QByteArray("4102444800");
    }
    void signingTimesAtTheEdges()
    {
        QFETCH(QString, signature);
        QFETCH(QByteArray, earlier);
        TestServer times;
        times.SetRoot(QStringLiteral(VELMORA_FIXTURES "/signed/times"));
        auto serve = [&times](const QString& name) {
            times.Route(QStringLiteral("/index.json.minisig"),
                        TestServer::Answer(200, Fixture(QStringLiteral("times/index.json.%1.minisig").arg(name))));
        };
        const QString base = times.BaseUrl();
        const QString keyId = KeyIdOf(QStringLiteral("times/key.pub"));
        if (!earlier.isEmpty())
            Platform::LocalFolder::WriteText(QStringLiteral("signed_timestamps.json"),
                                             "{\"" + base.toUtf8() + "\":{\"keyId\":\"" + keyId.toLatin1()
                                                 + "\",\"timestamp\":" + earlier + "}}");
        DataService& service = DataService::GetInstance();
        auto read = [&service, &base] {
            service.ClearCache();
            const qsizetype shown = WaitFor(service.GetAppsFromRepositoryAsync(base)).size();
            const QStringList refusals = SignedDocuments::TakeRefusals();
            return refusals.isEmpty() ? QString::number(shown) : refusals.join(QLatin1Char('\n'));
        };

        serve(signature);
        QCOMPARE(AddFailure(base, QString()), QString());
        // the same index is read again and again
        QCOMPARE(read(), QStringLiteral("1"));
        QCOMPARE(read(), QStringLiteral("1"));
        // an index signed at a usual time after it is taken, and from then on guards against an older one
        serve(QStringLiteral("now"));
        QCOMPARE(read(), QStringLiteral("1"));
        QCOMPARE(SignedDocuments::NewestAccepted(base, keyId), std::optional<qint64>(NewIndexTime));
        serve(QStringLiteral("earlier"));
        QCOMPARE(read(), base + QStringLiteral("/index.json was refused: it was signed at 2025-11-30T10:53:20Z, before "
                                               "the index signed at 2025-12-12T00:40:00Z that was accepted already (an "
                                               "older index is never taken back)."));
    }

    // The update check reads the same pinned index: a changed one offers nothing and is said, on the check's
    // own thread too.
    void updateCheckReadsOnlyVerifiedIndexes_data()
    {
        QTest::addColumn<bool>("changed");
        QTest::addColumn<bool>("onWorkerThread");
        QTest::newRow("as signed") << false << false;
        QTest::newRow("changed") << true << false;
        QTest::newRow("changed, background check") << true << true;
    }
    void updateCheckReadsOnlyVerifiedIndexes()
    {
        QFETCH(bool, changed);
        QFETCH(bool, onWorkerThread);
        const QString base = _server->BaseUrl();
        QCOMPARE(AddFailure(base, QString()), QString());
        if (changed)
            _server->Route(QStringLiteral("/index.json"),
                           TestServer::Answer(200, Fixture(QStringLiteral("repo/index.json")).replace("1.1", "9.9")));
        TrackedApp notes;
        notes.Id = QStringLiteral("com.example.notes");
        notes.InstalledVersion = QStringLiteral("1.0");
        notes.RepositoryUrl = base;
        notes.AppUrl = base + QStringLiteral("/apps/notes");
        UpdateChecker::UpdateList updates;
        if (onWorkerThread) {
            QThread* worker = QThread::create([&updates, notes] {
                updates = WaitFor(UpdateChecker::CheckForUpdatesAsync({notes}));
            });
            worker->start();
            QVERIFY(QTest::qWaitFor([worker] { return worker->isFinished(); }, 30000));
            delete worker;
        } else {
            updates = WaitFor(UpdateChecker::CheckForUpdatesAsync({notes}));
        }
        QCOMPARE(updates.size(), changed ? 0 : 1);
        if (!changed)
            QCOMPARE(updates.first().NewVersion, QStringLiteral("1.1"));
        const QStringList refusals = SignedDocuments::TakeRefusals();
        QCOMPARE(refusals.size(), changed ? 1 : 0);
        if (changed)
            QVERIFY2(refusals.first().contains(QStringLiteral("does not match")), qPrintable(refusals.first()));
    }

private:
    std::unique_ptr<TestEnvironment> _env;
    std::unique_ptr<TestServer> _server;
};

QTEST_GUILESS_MAIN(TestSignedRepo)
#include "tst_signedrepo.moc"
