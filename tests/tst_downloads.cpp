// Downloads that survive a dropped connection, that a person can cancel, and that a later run continues, against a
// real server on 127.0.0.1.

#include "Platform/Async.h"
#include "Platform/HttpClient.h"
#include "Platform/Launcher.h"
#include "Platform/LocalFolder.h"
#include "Services/Packages/PackageDownload.h"
#include "Services/Packages/PackageInstaller.h"
#include "Services/Updates/LocalAppsManager.h"

#include "FileSizeLimit.h"
#include "TestEnvironment.h"
#include "TestServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTest>

#include <cerrno>
#include <cstring>

using namespace Velmora;
using namespace Velmora::Platform;

Q_DECLARE_METATYPE(TestServer::Response)

namespace {

constexpr qint64 Size = 300000;

QStringList g_launched;

QCoro::Task<bool> RecordingLauncher(QString filePath)
{
    g_launched.append(filePath);
    co_return true;
}

QByteArray Body(qsizetype size, char seed = 'a')
{
    QByteArray body(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        body[i] = char(seed + i % 23);
    return body.replace(0, 4, QByteArray("PK\x03\x04", 4)); // a zip archive's start: only packages are handed over
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The package as a server that offers ranges and names it with an ETag sends it; `dropAfter` closes the connection
// after that many bytes of a body.
TestServer::Response Package(const QByteArray& body, const QByteArray& etag = "\"v1\"", qint64 dropAfter = -1,
                             bool ranges = true)
{
    TestServer::Response response = TestServer::Answer(200, body);
    response.ContentType = "application/octet-stream";
    response.ETag = etag;
    response.AcceptRanges = ranges;
    response.DropAfter = dropAfter;
    return response;
}

AppItemPtr App(const QString& downloadUrl)
{
    auto app = std::make_shared<AppItem>();
    app->Id = QStringLiteral("notes");
    app->Name = QStringLiteral("Pocket Notes");
    app->Version = QStringLiteral("1.2");
    app->BaseUrl = QStringLiteral("http://repo");
    app->AppUrl = QStringLiteral("http://repo/apps/notes/");
    app->DownloadUrl = downloadUrl;
    return app;
}

QStringList FilesInPackages()
{
    return QDir(LocalFolder::PackagesPath()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

QStringList VisibleFilesInPackages()
{
    return QDir(LocalFolder::PackagesPath()).entryList(QDir::Files, QDir::Name);
}

int Tracked()
{
    return int(WaitFor(LocalAppsManager::LoadAppsAsync()).size());
}

// The outcome of a run: the failure's message, "cancelled", or an empty text on success.
QString Outcome(QCoro::Task<InstallResult>&& task)
{
    try {
        WaitFor(std::move(task));
    } catch (const DownloadCancelled&) {
        return QStringLiteral("cancelled");
    } catch (const Error& error) {
        return error.Message().isEmpty() ? QStringLiteral("(empty message)") : error.Message();
    }
    return QString();
}

} // namespace

class TestDownloads : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        HttpClient::SetDefaultTimeout(std::chrono::milliseconds(2000));
        PackageDownload::SetRetryPauseUnit(std::chrono::milliseconds(10));
        Launcher::SetHandler(RecordingLauncher);
    }

    void init()
    {
        _env = std::make_unique<TestEnvironment>();
        _server = std::make_unique<TestServer>();
        g_launched.clear();
    }

    void cleanup()
    {
        _server.reset();
        _env.reset();
        PackageDownload::SetRetryPauseUnit(std::chrono::milliseconds(10));
    }

    // A download whose connection fails along the way: the ranges each request asked for, and what came of it.
    void resume_data()
    {
        QTest::addColumn<QList<TestServer::Response>>("answers"); // in turn; the last answers every request after
        QTest::addColumn<QStringList>("ranges");   // the Range of each request made ("" for none)
        QTest::addColumn<QByteArray>("expected");  // the installed file; empty: the run fails
        QTest::addColumn<QString>("failure");      // a part of the failure's message
        QTest::addColumn<qint64>("sent");          // body bytes the server sent in all; -1: not checked
        QTest::addColumn<bool>("partialKept");     // a hidden partial and its validator stay after a failure

        const QByteArray body = Body(Size);
        const QByteArray changed = Body(Size, 'A');
        using L = QList<TestServer::Response>;
        const QString none;
        QTest::newRow("drop at 0 %") << L{Package(body, "\"v1\"", 0), Package(body)} << QStringList{none, none}
                                     << body << QString() << Size << false;
        QTest::newRow("drop at 50 %") << L{Package(body, "\"v1\"", Size / 2), Package(body)}
                                      << QStringList{none, QStringLiteral("bytes=150000-")} << body << QString()
                                      << Size << false;
        QTest::newRow("drop at 99 %") << L{Package(body, "\"v1\"", 297000), Package(body)}
                                      << QStringList{none, QStringLiteral("bytes=297000-")} << body << QString()
                                      << Size << false;
        QTest::newRow("range ignored") << L{Package(body, "\"v1\"", Size / 2, false), Package(body, "\"v1\"", -1, false)}
                                       << QStringList{none, QStringLiteral("bytes=150000-")} << body << QString()
                                       << Size * 3 / 2 << false;
        TestServer::Response byDate = Package(body, QByteArray(), Size / 2);
        byDate.LastModified = "Tue, 15 Dec 2026 06:00:00 GMT";
        TestServer::Response byDateWhole = byDate;
        byDateWhole.DropAfter = -1;
        QTest::newRow("validator is the date") << L{byDate, byDateWhole}
                                               << QStringList{none, QStringLiteral("bytes=150000-")} << body
                                               << QString() << Size << false;
        QTest::newRow("validator changed") << L{Package(body, "\"v1\"", Size / 2), Package(changed, "\"v2\"")}
                                           << QStringList{none, QStringLiteral("bytes=150000-")} << changed
                                           << QString() << Size * 3 / 2 << false;
        QTest::newRow("no validator") << L{Package(body, QByteArray(), Size / 2), Package(body, QByteArray())}
                                      << QStringList{none, none} << body << QString() << Size * 3 / 2 << false;
        QTest::newRow("validator not sendable") << L{Package(body, "\"a\x01b\"", Size / 2), Package(body, "\"a\x01b\"")}
                                                << QStringList{none, none} << body << QString() << Size * 3 / 2 << false;
        // The answers below go by whether the request asks for a range (the list then has the one ranged answer
        // last), so that a request Qt repeats on its own cannot take the answer meant for the client's range.
        QTest::newRow("416") << L{Package(body, "\"v1\"", Size / 2), Package(body), TestServer::Answer(416, QByteArray())}
                             << QStringList{none, QStringLiteral("bytes=150000-"), none} << body << QString()
                             << Size * 3 / 2 << false;
        TestServer::Response wrongRange = Package(body);
        wrongRange.ContentRange = "bytes 100000-299999/300000";
        QTest::newRow("content range does not match")
            << L{Package(body, "\"v1\"", Size / 2), Package(body), wrongRange}
            << QStringList{none, QStringLiteral("bytes=150000-"), none} << body << QString() << -1LL << false;
        // A body longer than the length declared for it: the file is that length or the download fails.
        TestServer::Response longerRange = Package(body + Body(5000, 'z'));
        longerRange.ContentRange = "bytes 150000-299999/300000";
        QTest::newRow("range runs past its end")
            << L{Package(body, "\"v1\"", Size / 2), Package(body), longerRange}
            << QStringList{none, QStringLiteral("bytes=150000-")} << QByteArray()
            << QStringLiteral("sent more than the 300000 bytes it declared") << -1LL << false;
        TestServer::Response longerWhole = Package(body + Body(5000, 'z'), "\"v1\"", -1, false);
        longerWhole.DeclaredLength = Size;
        QTest::newRow("whole body runs past its length") << L{longerWhole} << QStringList{none} << body << QString()
                                                         << -1LL << false;
        QTest::newRow("503, then success") << L{TestServer::Answer(503, "busy"), Package(body)}
                                           << QStringList{none, none} << body << QString() << -1LL << false;
        QTest::newRow("404 is not retried") << L{TestServer::Answer(404, "gone")} << QStringList{none} << QByteArray()
                                            << QStringLiteral("404") << -1LL << false;
        QTest::newRow("500 is not retried") << L{TestServer::Answer(500, "broken"), Package(body)}
                                            << QStringList{none} << QByteArray() << QStringLiteral("500") << -1LL
                                            << false;
        QTest::newRow("drop on every attempt")
            << L{Package(body, "\"v1\"", 50000)}
            << QStringList{none, QStringLiteral("bytes=50000-"), QStringLiteral("bytes=100000-"),
                           QStringLiteral("bytes=150000-")}
            << QByteArray() << QString() << 200000LL << true;
    }

    void resume()
    {
        QFETCH(QList<TestServer::Response>, answers);
        QFETCH(QStringList, ranges);
        QFETCH(QByteArray, expected);
        QFETCH(QString, failure);
        QFETCH(qint64, sent);
        QFETCH(bool, partialKept);

        const QString path = QStringLiteral("/pkg.appx");
        if (QTest::currentDataTag() == QLatin1String("416")
            || QTest::currentDataTag() == QLatin1String("content range does not match")
            || QTest::currentDataTag() == QLatin1String("range runs past its end")) {
            _server->RouteRanged(path, answers.takeLast());
        }
        _server->RouteSequence(path, answers);
        const AppItemPtr app = App(_server->BaseUrl() + path);
        const QString outcome = Outcome(PackageInstaller::DownloadAndInstallAsync(app, std::nullopt));

        QStringList asked;
        for (int i = 0; i < _server->Requests().size(); ++i)
            asked.append(QString::fromLatin1(_server->RequestHeader(i, "Range")));
        for (int i = 1; i < asked.size(); ++i) {
            if (!asked.at(i).isEmpty()) // a range always names the first answer's version
                QVERIFY(!_server->RequestHeader(i, "If-Range").isEmpty());
        }
        // Qt itself now and then sends a request again, the same, on a connection that closed midway: such a
        // repeat is not ours, and it may take the next scripted answer. The ranges asked for are compared (each
        // once, in order); the whole count of requests and bytes only when no request came twice.
        QStringList rangesAsked;
        for (const QString& range : asked) {
            if (!range.isEmpty() && !rangesAsked.contains(range))
                rangesAsked.append(range);
        }
        QStringList rangesExpected = ranges;
        rangesExpected.removeAll(QString());
        QVERIFY2(rangesAsked == rangesExpected, qPrintable(asked.join(u',') + QLatin1String(" / ") + outcome));
        if (asked.size() == ranges.size()) {
            QCOMPARE(asked, ranges);
            if (sent >= 0)
                QCOMPARE(_server->BodyBytesSent(), sent);
        }
        const QString file = QDir(LocalFolder::PackagesPath()).filePath(QStringLiteral("pkg.appx"));
        if (!expected.isEmpty()) {
            QVERIFY2(outcome.isEmpty(), qPrintable(outcome));
            QCOMPARE(ReadFile(file), expected);
            QCOMPARE(g_launched, QStringList{file});
            QCOMPARE(FilesInPackages(), QStringList{QStringLiteral("pkg.appx")});
            QCOMPARE(Tracked(), 1);
            return;
        }
        QVERIFY(!outcome.isEmpty());
        QVERIFY2(outcome.contains(failure), qPrintable(outcome));
        QVERIFY(g_launched.isEmpty());
        QCOMPARE(Tracked(), 0);
        QCOMPARE(VisibleFilesInPackages(), QStringList());
        const QString partial = PackageDownload::PartialPath(LocalFolder::PackagesPath(), app->DownloadUrl);
        QCOMPARE(QFile::exists(partial), partialKept);
        QCOMPARE(QFile::exists(PackageDownload::ValidatorPath(partial)), partialKept);
        if (partialKept)
            QCOMPARE(ReadFile(partial), Body(Size).left(QFileInfo(partial).size()));
    }

    // A disk that fills up during a download: the failure says what the system said of the write that failed, and
    // leaves nothing behind.
    void fullDiskIsSaid()
    {
        const QString path = QStringLiteral("/pkg.appx");
        _server->Route(path, Package(Body(Size)));
        const AppItemPtr app = App(_server->BaseUrl() + path);
        QString outcome;
        {
            const FileSizeLimit limit(Size / 2);
            outcome = Outcome(PackageInstaller::DownloadAndInstallAsync(app, std::nullopt));
        }
        QVERIFY2(outcome.contains(QString::fromLocal8Bit(std::strerror(EFBIG))), qPrintable(outcome));
        QVERIFY2(!outcome.contains(QLatin1String("Unknown error")), qPrintable(outcome));
        QVERIFY(g_launched.isEmpty());
        QCOMPARE(FilesInPackages(), QStringList());
    }

    // A server that keeps dropping the connection after a few bytes is too slow in the end, counted over every
    // attempt and the pauses between them (each attempt alone is too short to be judged), before its retries run
    // out (which would end in the drop's own message); the part it sent is kept.
    void droppingServerIsTooSlow()
    {
        const QString path = QStringLiteral("/pkg.appx");
        _server->Route(path, Package(Body(Size), "\"v1\"", 1000));
        PackageDownload::SetRetryPauseUnit(std::chrono::milliseconds(150));
        HttpClient::SetMinimumDownloadRate(100000, std::chrono::milliseconds(200));
        const AppItemPtr app = App(_server->BaseUrl() + path);
        const QString outcome = Outcome(PackageInstaller::DownloadAndInstallAsync(app, std::nullopt));
        HttpClient::SetMinimumDownloadRate(HttpClient::DefaultMinimumRate, HttpClient::DefaultRateWindow);
        QVERIFY2(outcome.contains(QLatin1String("was too slow")), qPrintable(outcome));
        QVERIFY(g_launched.isEmpty());
        const QString partial = PackageDownload::PartialPath(LocalFolder::PackagesPath(), app->DownloadUrl);
        QCOMPARE(ReadFile(partial), Body(Size).left(QFileInfo(partial).size()));
        QVERIFY(QFileInfo(partial).size() >= 1000);
    }

    // A run that failed after its retries leaves its partial; the next run continues it while the server still
    // has the same version, and starts over otherwise.
    void laterRun_data()
    {
        QTest::addColumn<bool>("sameVersion");
        QTest::newRow("resumed") << true;
        QTest::newRow("validator changed") << false;
    }

    void laterRun()
    {
        QFETCH(bool, sameVersion);
        const QByteArray body = Body(Size);
        const QString path = QStringLiteral("/pkg.appx");
        const AppItemPtr app = App(_server->BaseUrl() + path);
        // Every attempt of the first run starts from the beginning and breaks at the middle.
        _server->Route(path, Package(body, "\"v1\"", Size / 2, false));
        QVERIFY(!Outcome(PackageInstaller::DownloadAndInstallAsync(app, std::nullopt)).isEmpty());
        const QString partial = PackageDownload::PartialPath(LocalFolder::PackagesPath(), app->DownloadUrl);
        QCOMPARE(QFileInfo(partial).size(), Size / 2);
        QVERIFY(QFileInfo(partial).fileName().startsWith(QLatin1Char('.')));
        QCOMPARE(Tracked(), 0);

        const QByteArray now = sameVersion ? body : Body(Size, 'A');
        // A request Qt may still send again on its own for the broken connection of the first run arrives first.
        QTest::qWait(300);
        _server->Clear();
        _server->Route(path, Package(now, sameVersion ? "\"v1\"" : "\"v2\""));
        const QString outcome = Outcome(PackageInstaller::DownloadAndInstallAsync(app, std::nullopt));
        QVERIFY2(outcome.isEmpty(), qPrintable(outcome));
        QCOMPARE(_server->Requests().size(), 1);
        QCOMPARE(_server->RequestHeader(0, "Range"), QByteArray("bytes=150000-"));
        QCOMPARE(_server->RequestHeader(0, "If-Range"), QByteArray("\"v1\""));
        QCOMPARE(_server->BodyBytesSent(), sameVersion ? Size / 2 : Size);
        const QString file = QDir(LocalFolder::PackagesPath()).filePath(QStringLiteral("pkg.appx"));
        QCOMPARE(ReadFile(file), now);
        QCOMPARE(FilesInPackages(), QStringList{QStringLiteral("pkg.appx")});
        QCOMPARE(Tracked(), 1);
    }

    // A cancel stops the run wherever it is: nothing is launched or recorded, no file stays, no failure is made.
    void cancel_data()
    {
        QTest::addColumn<int>("when"); // 0 waiting for the answer, 1 downloading, 2 pausing before a retry
        QTest::newRow("while waiting") << 0;
        QTest::newRow("while downloading") << 1;
        QTest::newRow("while resuming") << 2;
    }

    void cancel()
    {
        QFETCH(int, when);
        const QByteArray body = Body(Size);
        const QString path = QStringLiteral("/pkg.appx");
        TestServer::Response response = Package(body);
        if (when == 0) {
            response.DelayMs = 10000;
        } else if (when == 1) {
            response.ChunkSize = 1000;
            response.ChunkDelayMs = 20;
        } else {
            response.DropAfter = Size / 2;
            PackageDownload::SetRetryPauseUnit(std::chrono::milliseconds(60000));
        }
        _server->Route(path, response);

        const DownloadJob job = std::make_shared<PackageDownload>();
        QList<PackageDownload::Status> statuses;
        QObject::connect(job.get(), &PackageDownload::StatusChanged, job.get(),
                         [&statuses, raw = job.get()] { statuses.append(raw->GetStatus()); });
        QCoro::Task<InstallResult> run =
            PackageInstaller::DownloadAndInstallAsync(App(_server->BaseUrl() + path), std::nullopt, job);
        const PackageDownload::Status awaited = when == 0   ? PackageDownload::Status::Waiting
                                                : when == 1 ? PackageDownload::Status::Downloading
                                                            : PackageDownload::Status::Resuming;
        QTRY_VERIFY(_server->RequestCount(path) == 1 && job->GetStatus() == awaited
                    && (when != 1 || job->Received() > 0));
        QVERIFY(job->IsCancellable());
        job->cancel();
        QCOMPARE(Outcome(std::move(run)), QStringLiteral("cancelled"));

        QCOMPARE(job->GetStatus(), PackageDownload::Status::Cancelled);
        QVERIFY(!job->IsActive());
        QVERIFY(job->ErrorMessage().isEmpty());
        QVERIFY(!statuses.contains(PackageDownload::Status::Failed));
        QCOMPARE(_server->RequestCount(path), 1);
        QVERIFY(g_launched.isEmpty());
        QCOMPARE(Tracked(), 0);
        QCOMPARE(FilesInPackages(), QStringList());
    }

    // The package's SHA-256, when the run is given one, is checked as the body streams (across a resume too).
    void checksum_data()
    {
        QTest::addColumn<bool>("matches");
        QTest::addColumn<qint64>("dropAfter");
        QTest::newRow("matches") << true << -1LL;
        QTest::newRow("matches after a resume") << true << Size / 2;
        QTest::newRow("does not match") << false << -1LL;
    }

    void checksum()
    {
        QFETCH(bool, matches);
        QFETCH(qint64, dropAfter);
        const QByteArray body = Body(Size);
        const QString path = QStringLiteral("/pkg.appx");
        _server->RouteSequence(path, {Package(body, "\"v1\"", dropAfter), Package(body)});
        const QByteArray sum = QCryptographicHash::hash(matches ? body : Body(Size, 'A'), QCryptographicHash::Sha256);

        const DownloadJob job = std::make_shared<PackageDownload>();
        job->SetExpectedSha256(sum.toHex().toUpper());
        bool verified = false;
        QObject::connect(job.get(), &PackageDownload::StatusChanged, job.get(), [&verified, raw = job.get()] {
            verified = verified || raw->GetStatus() == PackageDownload::Status::Verifying;
        });
        const QString outcome =
            Outcome(PackageInstaller::DownloadAndInstallAsync(App(_server->BaseUrl() + path), std::nullopt, job));
        QVERIFY(verified);
        if (matches) {
            QVERIFY2(outcome.isEmpty(), qPrintable(outcome));
            QCOMPARE(ReadFile(QDir(LocalFolder::PackagesPath()).filePath(QStringLiteral("pkg.appx"))), body);
            QCOMPARE(job->GetStatus(), PackageDownload::Status::Done);
            QCOMPARE(Tracked(), 1);
            return;
        }
        QVERIFY2(outcome.contains(QLatin1String("SHA-256")), qPrintable(outcome));
        QCOMPARE(job->GetStatus(), PackageDownload::Status::Failed);
        QVERIFY(job->ErrorMessage().contains(QLatin1String("SHA-256")));
        QVERIFY(g_launched.isEmpty());
        QCOMPARE(Tracked(), 0);
        QCOMPARE(FilesInPackages(), QStringList());
    }

    // Two downloads of one address at once (a second window, or the command line beside the application): each goes
    // its own way into a file of its own (only one holds the partial a later run may continue), and the package is
    // whole whichever finishes last. A cancel of either leaves the other to finish.
    void sameAddressAtOnce_data()
    {
        QTest::addColumn<int>("cancelled"); // -1 neither, else which of the two
        QTest::newRow("both finish") << -1;
        QTest::newRow("first cancelled") << 0;
        QTest::newRow("second cancelled") << 1;
    }

    void sameAddressAtOnce()
    {
        QFETCH(int, cancelled);
        const QByteArray body = Body(Size);
        const QString path = QStringLiteral("/pkg.appx");
        TestServer::Response response = Package(body);
        response.HoldUntilWaiting = 2; // neither is answered before both asked
        response.ChunkSize = 10000;
        response.ChunkDelayMs = 5;
        _server->Route(path, response);
        const QByteArray sum = QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex();

        std::vector<DownloadJob> jobs;
        std::vector<QCoro::Task<InstallResult>> runs;
        for (int i = 0; i < 2; ++i) {
            jobs.push_back(std::make_shared<PackageDownload>());
            jobs.back()->SetExpectedSha256(sum);
            runs.push_back(PackageInstaller::DownloadAndInstallAsync(App(_server->BaseUrl() + path), std::nullopt,
                                                                     jobs.back()));
        }
        QTRY_VERIFY(jobs[0]->Received() > 0 && jobs[1]->Received() > 0);
        QVERIFY(jobs[0]->Received() < Size && jobs[1]->Received() < Size);
        if (cancelled >= 0)
            jobs[size_t(cancelled)]->cancel();
        const QString first = Outcome(std::move(runs[0]));
        const QString second = Outcome(std::move(runs[1]));

        const QString file = QDir(LocalFolder::PackagesPath()).filePath(QStringLiteral("pkg.appx"));
        QCOMPARE(first, cancelled == 0 ? QStringLiteral("cancelled") : QString());
        QCOMPARE(second, cancelled == 1 ? QStringLiteral("cancelled") : QString());
        QCOMPARE(_server->RequestCount(path), 2);
        QCOMPARE(ReadFile(file), body);
        QCOMPARE(g_launched, QStringList(cancelled >= 0 ? 1 : 2, file));
        QCOMPARE(FilesInPackages(), QStringList{QStringLiteral("pkg.appx")});
        QCOMPARE(Tracked(), 1);
    }

    // At start, partials older than a week go, then the oldest until the rest fit in 1 GiB; nothing else is touched,
    // and a link is removed without following it.
    void stalePartials()
    {
        const QDir packages(LocalFolder::PackagesPath());
        const QDateTime now = QDateTime::currentDateTimeUtc();
        auto make = [&packages](const QString& name, qint64 size, const QDateTime& modified) {
            QFile file(packages.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(size)); // sparse: no real space is taken
            QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
        };
        make(QStringLiteral(".velmora-old.partial"), 1000, now.addDays(-8));
        make(QStringLiteral(".velmora-old.partial.json"), 10, now.addDays(-8));
        make(QStringLiteral(".velmora-older-big.partial"), 700LL * 1024 * 1024, now.addDays(-2));
        make(QStringLiteral(".velmora-newer-big.partial"), 700LL * 1024 * 1024, now.addDays(-1));
        make(QStringLiteral(".velmora-newer-big.partial.json"), 10, now.addDays(-1));
        make(QStringLiteral("app.appx"), 1000, now.addDays(-30));
        make(QStringLiteral(".hidden-other"), 1000, now.addDays(-30));
        const QString outside = _env->FilePath(QStringLiteral("outside"));
        QFile(outside).open(QIODevice::WriteOnly);
        QVERIFY(QFile::link(outside, packages.filePath(QStringLiteral(".velmora-link.partial"))));

        PackageDownload::RemoveStalePartials();
        QCOMPARE(FilesInPackages(), (QStringList{QStringLiteral(".hidden-other"), QStringLiteral(".velmora-newer-big.partial"),
                                                 QStringLiteral(".velmora-newer-big.partial.json"),
                                                 QStringLiteral("app.appx")}));
        QVERIFY(QFile::exists(outside));
    }

private:
    std::unique_ptr<TestEnvironment> _env;
    std::unique_ptr<TestServer> _server;
};

QTEST_GUILESS_MAIN(TestDownloads)
#include "tst_downloads.moc"
