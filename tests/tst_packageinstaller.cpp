/*
 * Exercises the package installer against a local test server: it derives a file name and download
 * address from an application record, downloads into the packages folder with progress events,
 * hands the file to a launcher and records the installed app. Each test function gets a fresh
 * TestEnvironment and TestServer from init, and cleanup drops them. The launcher is replaced once
 * for the whole run by a recording function whose globals init resets. Each `_data` table feeds
 * the function of the same name, which reads the columns by QFETCH.
 */
#include "Platform/Async.h"
#include "Platform/HttpClient.h"
#include "Platform/Launcher.h"
#include "Platform/LocalFolder.h"
#include "Platform/ResourceLoader.h"
#include "Services/Updates/LocalAppsManager.h"
#include "Services/Packages/PackageInstaller.h"

#include "TestEnvironment.h"
#include "TestServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Velmora;
using namespace Velmora::Platform;

namespace {


// The launcher double: remembers what it was asked to open and answers as told.
QStringList g_launched;
// The answer RecordingLauncher gives; tests of a refused launch set it false, and init sets it
// back to true before every test.
bool g_launchSucceeds = true;

// The path is appended before answering, so a refused launch still leaves one entry, which
// launchFailureRecordsNothing counts.
QCoro::Task<bool> RecordingLauncher(QString filePath)
{
    g_launched.append(filePath);
    co_return g_launchSucceeds;
}

// A package's bytes: a zip archive's first header, then a pattern.
QByteArray Body(qsizetype size)
{
    // The pattern cycles through the 23 letters 'a' to 'w' by index, so Body(5) is the four header
    // bytes followed by 'a' + 4 = 'e'.
    QByteArray body(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        body[i] = char('a' + i % 23);
    // QByteArray::replace inserts all four header bytes even past the end, so the guard keeps a
    // shorter body at exactly `size` bytes.
    if (size >= 4)
        body.replace(0, 4, QByteArray("PK\x03\x04", 4));
    return body;
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file yields an empty array, so a comparison with expected content
    // fails instead of throwing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // QVERIFY returns only from this helper, so the calling test records the failure but keeps
    // running.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QString Text(const char* key)
{
    // Expected messages come from the same resource strings the installer reads, so checks hold
    // whatever the texts say.
    return ResourceLoader::GetString(QString::fromLatin1(key));
}

AppItemPtr App(const QString& downloadUrl)
{
    // Every field except the download address is fixed; installsAndRecords compares several of
    // them with the tracked record.
    auto app = std::make_shared<AppItem>();
    app->Id = QStringLiteral("notes");
    app->Name = QStringLiteral("Pocket Notes");
    app->Icon = QStringLiteral("http://repo/apps/notes/icon.png");
    app->Version = QStringLiteral("1.2");
    app->BaseUrl = QStringLiteral("http://repo");
    app->AppUrl = QStringLiteral("http://repo/apps/notes/");
    app->DownloadUrl = downloadUrl;
    return app;
}

QList<TrackedApp> Tracked()
{
    // Blocks until the stored records are loaded; an empty list means no install was recorded.
    return WaitFor(LocalAppsManager::LoadAppsAsync());
}

// A job whose every change of the progress bar is kept in `events`.
DownloadJob Watched(QList<DownloadProgress>& events)
{
    auto job = std::make_shared<PackageDownload>();
    PackageDownload* raw = job.get();
    // `events` is captured by reference, so the caller's list must outlive the job; the connection
    // uses `raw` as context and ends with the job.
    QObject::connect(raw, &PackageDownload::BarChanged, raw, [raw, &events] { events.append(raw->BarState()); });
    return job;
}

// Runs a task that must fail with a PackageError and returns it.
template <typename T>
std::optional<PackageError> FailureOf(QCoro::Task<T>&& task)
{
    // Returns nullopt when the task succeeds, so callers QVERIFY the result; exceptions other than
    // PackageError propagate.
    try {
        WaitFor(std::move(task));
    } catch (const PackageError& error) {
        return error;
    }
    return std::nullopt;
}

} // namespace

// Each private slot is run as a test by QTest. init and cleanup wrap every one, and the recording
// launcher and timeouts are set once in initTestCase.
class TestPackageInstaller : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Requests that hang fail within two seconds instead of stalling the run; installFailures
        // lowers this and restores it.
        HttpClient::SetDefaultTimeout(std::chrono::milliseconds(2000));
        // A small retry pause unit keeps any retried download quick.
        PackageDownload::SetRetryPauseUnit(std::chrono::milliseconds(10));
        Launcher::SetHandler(RecordingLauncher);
    }

    void init()
    {
        // A fresh environment and server per test keep packages, records and routes from leaking
        // between tests.
        _env = std::make_unique<TestEnvironment>();
        _server = std::make_unique<TestServer>();
        g_launched.clear();
        g_launchSucceeds = true;
    }

    void cleanup()
    {
        // The server and environment are dropped in the reverse of the order init builds them.
        _server.reset();
        _env.reset();
    }

    // The file name a download address gives, and where it may land in the folder.
    void fileNames_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("xap");
        // The columns are checked separately for each row: the decoded name, the xap test on that
        // name, and what the folder accepts.
        QTest::addColumn<QString>("placed"); // empty: refused

        QTest::newRow("plain") << "http://h/dir/App.appx" << "App.appx" << false << "App.appx";
        // An address whose path is empty or ends in a slash has no last segment, so the name falls
        // back to "downloaded_app.appx".
        QTest::newRow("folder") << "http://h/dir/" << "downloaded_app.appx" << false << "downloaded_app.appx";
        QTest::newRow("no path") << "http://h" << "downloaded_app.appx" << false << "downloaded_app.appx";
        QTest::newRow("escaped space") << "http://h/My%20App.appx" << "My App.appx" << false << "My App.appx";
        // The query is ignored, so the name is the last path segment, "get", not the file named in
        // the query.
        QTest::newRow("name in query") << "http://h/get?file=x.appx" << "get" << false << "get";
        QTest::newRow("xap any case") << "http://h/App.XAP" << "App.XAP" << true << "App.XAP";
        QTest::newRow("xap with query") << "http://h/g.xap?v=2" << "g.xap" << true << "g.xap";
        // Percent-decoded separators stay in the name; PlainName keeps only the last part, so
        // "../../evil.appx" lands as "evil.appx".
        QTest::newRow("climbing") << "http://h/a/..%2F..%2Fevil.appx" << "../../evil.appx" << false << "evil.appx";
        QTest::newRow("backslashes") << "http://h/a/..%5C..%5Cevil.appx" << "..\\..\\evil.appx" << false << "evil.appx";
        QTest::newRow("absolute") << "http://h/%2Fetc%2Fevil.appx" << "/etc/evil.appx" << false << "evil.appx";
        // A name of just ".." or one ending in a separator has no usable last part, so PlainName
        // returns empty and the name is refused.
        QTest::newRow("dot dot") << "http://h/a/%2E%2E" << ".." << false << "";
        QTest::newRow("only a separator") << "http://h/a/..%2F" << "../" << false << "";
    }

    void fileNames()
    {
        QFETCH(QString, address);
        QFETCH(QString, name);
        QFETCH(bool, xap);
        QFETCH(QString, placed);

        // FileNameFromAddress decodes percent escapes, as the "escaped space" row shows with "My
        // App.appx".
        QCOMPARE(PackageInstaller::FileNameFromAddress(address), name);
        QCOMPARE(PackageInstaller::IsXapPackage(name), xap);
        QCOMPARE(LocalFolder::PlainName(name), placed);
    }

    void downloadAddress()
    {
        const AppItemPtr app = App(QStringLiteral("http://h/app.appx"));
        const AppVersionInfo chosen{QStringLiteral("1.0"), QStringLiteral("http://h/app-1.0.appx")};
        // A chosen version's own address wins over the application's.
        QCOMPARE(PackageInstaller::DownloadAddress(app.get(), chosen), chosen.DownloadUrl);
        // A chosen version with an empty address falls back to the application's address, as does
        // no chosen version at all.
        QCOMPARE(PackageInstaller::DownloadAddress(app.get(), AppVersionInfo{QStringLiteral("1.0"), QString()}),
                 app->DownloadUrl);
        QCOMPARE(PackageInstaller::DownloadAddress(app.get(), std::nullopt), app->DownloadUrl);

        try {
            // A null application fails as NoApplication before any version is looked at.
            PackageInstaller::DownloadAddress(nullptr, std::nullopt);
            QFAIL("no application must fail");
        } catch (const PackageError& error) {
            QCOMPARE(error.GetKind(), PackageError::Kind::NoApplication);
            QCOMPARE(error.GetNotice().Title, QStringLiteral("(◑_◑)"));
            QCOMPARE(error.Message(), Text("DownloadUrlNotAvailable"));
        }
        // With the application's address cleared and no version chosen there is no address left,
        // so NoDownloadUrl is thrown.
        app->DownloadUrl.clear();
        try {
            PackageInstaller::DownloadAddress(app.get(), std::nullopt);
            QFAIL("no address must fail");
        } catch (const PackageError& error) {
            QCOMPARE(error.GetKind(), PackageError::Kind::NoDownloadUrl);
            QCOMPARE(error.GetNotice().Title, QStringLiteral("(｡╯︵╰｡) "));
        }
    }

    // Downloaded in whole buffers with progress against the declared length, launched, then recorded.
    void installsAndRecords()
    {
        // Exactly two full buffers, so copying reports 0, then 50, then 100 percent.
        const QByteArray package = Body(2 * PackageInstaller::BufferSize);
        TestServer::Response response;
        response.Body = package;
        response.ContentType = "application/octet-stream";
        // The installer must go on reading until a buffer fills, so progress moves once per
        // buffer, not once per 30000-byte chunk.
        response.ChunkSize = 30000; // the body arrives in parts smaller than the buffer
        _server->Route(QStringLiteral("/apps/notes/notes 1.2.appx"), response);

        // The route uses the decoded path and the address the escaped one; the saved file takes
        // the decoded name "notes 1.2.appx".
        const AppItemPtr app = App(_server->BaseUrl() + QStringLiteral("/apps/notes/notes%201.2.appx"));
        // The chosen version text "1.2-beta" differs from the app's "1.2", and the record keeps
        // the chosen text.
        const AppVersionInfo chosen{QStringLiteral("1.2-beta"), app->DownloadUrl};
        QList<DownloadProgress> events;
        const InstallResult result = WaitFor(PackageInstaller::DownloadAndInstallAsync(app, chosen, Watched(events)));

        const QString file = QDir(LocalFolder::PackagesPath()).filePath(QStringLiteral("notes 1.2.appx"));
        QCOMPARE(result.Result, InstallResult::Outcome::Launched);
        QCOMPARE(result.File, file);
        QCOMPARE(ReadFile(file), package);
        // the installer may run as another user: the package must not stay private like a temporary file
        QVERIFY(QFileInfo(file).permissions().testFlag(QFileDevice::ReadOther));
        QCOMPARE(g_launched, QStringList{file});
        QVERIFY(result.Recorded);

        QStringList states;
        QList<double> percents;
        for (const DownloadProgress& event : events) {
            // States are kept as their enum numbers, so the sequence can be compared as one
            // string.
            states.append(QString::number(int(event.CurrentState)));
            if (event.CurrentState == DownloadProgress::State::Copying)
                percents.append(event.Percent());
        }
        // busy, copying from 0 to 100 in two buffers, busy for the launch, idle
        QCOMPARE(states.join(u','), QStringLiteral("1,2,2,2,1,0"));
        // With a total of 2 × BufferSize, copied/total is 0, then 0.5, then 1, giving 0, 50 and
        // 100.
        QCOMPARE(percents, (QList<double>{0.0, 50.0, 100.0}));

        const QList<TrackedApp> tracked = Tracked();
        QCOMPARE(tracked.size(), 1);
        QCOMPARE(tracked[0].Id, app->Id);
        QCOMPARE(tracked[0].Name, app->Name);
        QCOMPARE(tracked[0].Icon, app->Icon);
        QCOMPARE(tracked[0].InstalledVersion, QStringLiteral("1.2-beta"));
        QCOMPARE(tracked[0].RepositoryUrl, app->BaseUrl);
        QCOMPARE(tracked[0].AppUrl, app->AppUrl);
    }

    void progressWithoutDeclaredLength()
    {
        const QByteArray package = Body(100000);
        TestServer::Response response;
        response.Body = package;
        // With no declared length, Total stays empty, so every copying event is indeterminate and
        // reports 0 percent, while Copied still reaches 100000.
        response.OmitLength = true;
        _server->Route(QStringLiteral("/p.appx"), response);

        QList<DownloadProgress> events;
        const InstallResult result = WaitFor(PackageInstaller::DownloadAndInstallAsync(
            App(_server->BaseUrl() + QStringLiteral("/p.appx")), std::nullopt, Watched(events)));
        QList<DownloadProgress> copying;
        for (const DownloadProgress& progress : events) {
            if (progress.CurrentState == DownloadProgress::State::Copying)
                copying.append(progress);
        }

        QCOMPARE(ReadFile(result.File), package);
        QVERIFY(!copying.isEmpty());
        for (const DownloadProgress& progress : copying) {
            QVERIFY(!progress.Total.has_value());
            QVERIFY(progress.Indeterminate());
            QCOMPARE(progress.Percent(), 0.0);
        }
        QCOMPARE(copying.last().Copied, package.size());
    }

    // Failures of the installing path: the page's message, nothing launched or recorded, and a complete file of the
    // same name left as it was.
    void installFailures_data()
    {
        QTest::addColumn<QString>("path");
        // Failure 0 has no route, so the request meets the server's 404; failure 2 passes the path
        // without scheme or host.
        QTest::addColumn<int>("failure"); // 0 status, 1 transfer broken midway, 2 relative address, 3 unusable name

        QTest::newRow("404") << "/pkg.appx" << 0;
        QTest::newRow("broken midway") << "/pkg.appx" << 1;
        QTest::newRow("not absolute") << "pkg.appx" << 2;
        // "/a/..%2F" decodes to the name "../", which PlainName refuses, as in the "only a
        // separator" row of fileNames.
        QTest::newRow("no plain name") << "/a/..%2F" << 3;
    }

    void installFailures()
    {
        QFETCH(QString, path);
        QFETCH(int, failure);

        const QString existing = QDir(LocalFolder::PackagesPath()).filePath(QStringLiteral("pkg.appx"));
        // A complete file of the same name exists first; it must survive every failure unchanged.
        WriteFile(existing, "complete package");
        if (failure == 1) {
            TestServer::Response response;
            response.Body = Body(300000);
            response.ChunkSize = 1000;
            // The server sends 1000 bytes, then waits a minute, so the lowered timeout breaks the
            // transfer midway.
            response.ChunkDelayMs = 60000; // the rest never comes
            _server->Route(path, response);
            HttpClient::SetDefaultTimeout(std::chrono::milliseconds(300));
        }
        const QString address = failure == 2 ? path : _server->BaseUrl() + path;
        const std::optional<PackageError> error =
            FailureOf(PackageInstaller::DownloadAndInstallAsync(App(address), std::nullopt));
        // The shared timeout is restored before any check can return early and leave it lowered
        // for later tests.
        HttpClient::SetDefaultTimeout(std::chrono::milliseconds(2000));

        QVERIFY(error);
        QCOMPARE(error->GetKind(), PackageError::Kind::DownloadFailed);
        QCOMPARE(error->GetNotice().Title, QStringLiteral(">_<"));
        // The message is the localized prefix, a space, then the detail, so it must start with the
        // prefix and end with the non-empty detail.
        QVERIFY(error->Message().startsWith(Text("DownloadErrorMessage") + QLatin1Char(' ')));
        QVERIFY(!error->Detail().isEmpty());
        QVERIFY(error->Message().endsWith(error->Detail()));
        QVERIFY(g_launched.isEmpty());
        QVERIFY(Tracked().isEmpty());
        QCOMPARE(ReadFile(existing), QByteArray("complete package"));
        // Hidden files are listed too, so a leftover partial or temporary download would show up
        // beside "pkg.appx".
        QCOMPARE(QDir(LocalFolder::PackagesPath()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("pkg.appx")});
    }

    void launchFailureRecordsNothing()
    {
        _server->Route(QStringLiteral("/pkg.appx"), TestServer::Answer(200, Body(100)));
        // The download succeeds and only the launch is refused.
        g_launchSucceeds = false;
        const std::optional<PackageError> error = FailureOf(
            PackageInstaller::DownloadAndInstallAsync(App(_server->BaseUrl() + QStringLiteral("/pkg.appx")), std::nullopt));

        QVERIFY(error);
        QCOMPARE(error->GetKind(), PackageError::Kind::LaunchFailed);
        QCOMPARE(error->GetNotice().Title, QStringLiteral("┐( ˘_˘ )┌"));
        QCOMPARE(error->Message(), Text("LaunchInstallErrorMessage"));
        QCOMPARE(g_launched.size(), 1);
        // The error carries the downloaded file's path, and the file stays on disk with its full
        // content.
        QCOMPARE(ReadFile(error->File()), Body(100));
        QVERIFY(Tracked().isEmpty());
    }

    // A ".xap" package is not fetched by the installing path; saving puts it into the chosen folder.
    void xapSaving()
    {
        _server->Route(QStringLiteral("/Game.XAP"), TestServer::Answer(200, "xap package"));
        const AppItemPtr app = App(_server->BaseUrl() + QStringLiteral("/Game.XAP"));
        const InstallResult result = WaitFor(PackageInstaller::DownloadAndInstallAsync(app, std::nullopt));
        QCOMPARE(result.Result, InstallResult::Outcome::XapPackage);
        QCOMPARE(result.FileName, QStringLiteral("Game.XAP"));
        // The installing path returns XapPackage without requesting the file; the count of zero
        // proves nothing was fetched.
        QCOMPARE(_server->RequestCount(QStringLiteral("/Game.XAP")), 0);
        QCOMPARE(PackageInstaller::XapNotice().SecondaryButton, Text("OkButton"));

        QTemporaryDir picked;
        // Saving reuses the address and name the installing path returned.
        const SaveResult saved =
            WaitFor(PackageInstaller::SaveXapFileAsync(result.Address, result.FileName, picked.path()));
        QCOMPARE(saved.File, QDir(picked.path()).filePath(QStringLiteral("Game.XAP")));
        QCOMPARE(ReadFile(saved.File), QByteArray("xap package"));
        QCOMPARE(saved.SavedNotice.Title, QStringLiteral("(＾▽＾)"));
        QCOMPARE(saved.SavedNotice.Text, Text("FileSavedDir") + QLatin1Char(' ') + saved.Folder);
        QVERIFY(g_launched.isEmpty());
        QVERIFY(Tracked().isEmpty());

        // The missing file has no route, so the save fails and must leave no file of that name in
        // the chosen folder.
        const std::optional<PackageError> error = FailureOf(PackageInstaller::SaveXapFileAsync(
            _server->BaseUrl() + QStringLiteral("/missing.xap"), QStringLiteral("missing.xap"), picked.path()));
        QVERIFY(error);
        QCOMPARE(error->GetKind(), PackageError::Kind::SaveFailed);
        QCOMPARE(error->GetNotice().Title, QStringLiteral("(_　_|||)"));
        QVERIFY(error->Message().startsWith(Text("FileSavedDirError") + QLatin1Char(' ')));
        QVERIFY(!QFile::exists(QDir(picked.path()).filePath(QStringLiteral("missing.xap"))));
    }

    // The installed page's single update, from entry.json to the record.
    void singleUpdate_data()
    {
        // An empty entry leaves entry.json without a route, so the request meets the server's 404.
        QTest::addColumn<QByteArray>("entry"); // empty: entry.json answers 404
        QTest::addColumn<QString>("packagePath");
        QTest::addColumn<bool>("launchSucceeds");
        QTest::addColumn<int>("failure"); // -1: launched and recorded
        QTest::addColumn<QString>("fileName");

        const int missing = int(PackageError::Kind::PackagePathMissing);
        const int failed = int(PackageError::Kind::UpdateFailed);
        // Of the two versions, the one equal to NewVersion "1.2" is chosen, so "new 1.2.appx" is
        // fetched and "old.appx" never is.
        QTest::newRow("installed") << J("{'versions':[{'version':'1.1','app_file':'old.appx'},"
                                        "{'version':'1.2','app_file':'new 1.2.appx'}]}")
                                   << "/app/new 1.2.appx" << true << -1 << "new 1.2.appx";
        // An absolute app_file is still requested under the app's folder, and the saved file keeps
        // only its plain name "evil.appx".
        QTest::newRow("outside name kept inside")
            << J("{'versions':[{'version':'1.2','app_file':'/etc/evil.appx'}]}") << "/app//etc/evil.appx" << true
            << -1 << "evil.appx";
        // No matching version, an empty app_file, or a top level that is not an object all fail as
        // PackagePathMissing before any download.
        QTest::newRow("no such version") << J("{'versions':[{'version':'1.1','app_file':'old.appx'}]}") << ""
                                         << true << missing << "";
        QTest::newRow("empty file name") << J("{'versions':[{'version':'1.2','app_file':''}]}") << "" << true
                                         << missing << "";
        QTest::newRow("not an object") << QByteArray("[1,2]") << "" << true << missing << "";
        // A missing entry, mistyped fields or a missing package all fail as UpdateFailed.
        QTest::newRow("entry 404") << QByteArray() << "" << true << failed << "";
        QTest::newRow("versions not an array") << J("{'versions':{'version':'1.2'}}") << "" << true << failed << "";
        QTest::newRow("version not a text") << J("{'versions':[{'version':1.2}]}") << "" << true << failed << "";
        QTest::newRow("package 404") << J("{'versions':[{'version':'1.2','app_file':'gone.appx'}]}") << "" << true
                                     << failed << "";
        // A refused launch fails as UpdateLaunchFailed, and the downloaded file stays.
        QTest::newRow("launch fails") << J("{'versions':[{'version':'1.2','app_file':'new.appx'}]}")
                                      << "/app/new.appx" << false << int(PackageError::Kind::UpdateLaunchFailed)
                                      << "new.appx";
    }

    void singleUpdate()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QString, packagePath);
        QFETCH(bool, launchSucceeds);
        QFETCH(int, failure);
        QFETCH(QString, fileName);

        if (!entry.isEmpty())
            _server->RouteJson(QStringLiteral("/app/entry.json"), entry);
        if (!packagePath.isEmpty())
            _server->Route(packagePath, TestServer::Answer(200, Body(100)));
        g_launchSucceeds = launchSucceeds;

        UpdateableApp update;
        update.Id = QStringLiteral("notes");
        update.Name = QStringLiteral("Pocket Notes");
        update.Icon = QStringLiteral("icon");
        update.InstalledVersion = QStringLiteral("1.1");
        update.NewVersion = QStringLiteral("1.2");
        update.RepositoryUrl = _server->BaseUrl();
        // The doubled trailing slash is still joined to a single "/app/entry.json", which the
        // request count below relies on.
        update.AppUrl = _server->BaseUrl() + QStringLiteral("/app//");

        std::optional<InstallResult> result;
        std::optional<PackageError> error;
        try {
            result = WaitFor(PackageInstaller::InstallUpdateAsync(update));
        } catch (const PackageError& e) {
            error = e;
        }

        // entry.json is always fetched afresh
        QCOMPARE(_server->RequestCount(QStringLiteral("/app/entry.json")), 1);
        // The first request must be the entry, and its query must end in "v=" followed by at least
        // seventeen digits.
        QVERIFY(_server->Requests().first().contains(QRegularExpression(QStringLiteral("\\?v=\\d{17,}$"))));
        // Rows that fail before downloading have no file name and expect no file.
        const QString file = fileName.isEmpty() ? QString() : QDir(LocalFolder::PackagesPath()).filePath(fileName);
        if (failure < 0) {
            QVERIFY(result);
            QCOMPARE(result->Result, InstallResult::Outcome::Launched);
            QCOMPARE(result->File, file);
            QCOMPARE(ReadFile(file), Body(100));
            QCOMPARE(g_launched, QStringList{file});
            const QList<TrackedApp> tracked = Tracked();
            QCOMPARE(tracked.size(), 1);
            QCOMPARE(tracked[0].InstalledVersion, QStringLiteral("1.2"));
            QCOMPARE(tracked[0].AppUrl, update.AppUrl);
            QCOMPARE(tracked[0].RepositoryUrl, update.RepositoryUrl);
            return;
        }
        QVERIFY(error);
        // The expected kind is stored as an int in the table, so it is compared as one.
        QCOMPARE(int(error->GetKind()), failure);
        QVERIFY(Tracked().isEmpty());
        if (failure == int(PackageError::Kind::UpdateFailed)) {
            QCOMPARE(error->GetNotice().Title, QStringLiteral("╮( ˘ ､ ˘ )╭"));
            QCOMPARE(error->GetNotice().PrimaryButton, QStringLiteral("ОК"));
            QCOMPARE(error->Message(), Text("DownloadUpdError") + QLatin1Char('\n') + error->Detail());
        } else if (failure == int(PackageError::Kind::PackagePathMissing)) {
            QCOMPARE(error->GetNotice().Title, QStringLiteral("┐(￣ヘ￣;)┌"));
            // Only the entry request reached the server.
            QCOMPARE(_server->Requests().size(), 1); // no download was tried
        } else {
            QCOMPARE(error->GetNotice().Title, QStringLiteral("(_　_|||)"));
            QCOMPARE(error->Message(), Text("StartPackageError"));
            // After a refused launch the downloaded package is kept in the packages folder.
            QCOMPARE(ReadFile(file), Body(100));
        }
    }

    // A checksum beside the address used is checked before the package is handed over or saved: a wrong one
    // deletes the download and fails with a message naming the checksum; a right one (any letter case) or none
    // installs as before.
    void checksums_data()
    {
        // Paths 0 and 1 expect DownloadFailed on a bad checksum, path 2 SaveFailed and path 3
        // UpdateFailed, chosen below.
        QTest::addColumn<int>("path"); // 0 the application's address, 1 a chosen version's, 2 a ".xap" save, 3 an update
        QTest::addColumn<QString>("sha256");
        QTest::addColumn<bool>("installs");

        // toHex gives lower-case hex, so the upper-case row checks that comparison ignores letter
        // case.
        const QString right = QString::fromLatin1(QCryptographicHash::hash(Body(1000), QCryptographicHash::Sha256).toHex());
        const QString wrong(64, QLatin1Char('0'));
        const char* paths[] = {"application", "version", "xap", "update"};
        for (int path = 0; path < 4; ++path) {
            QTest::addRow("%s, right", paths[path]) << path << right << true;
            QTest::addRow("%s, upper case", paths[path]) << path << right.toUpper() << true;
            QTest::addRow("%s, wrong", paths[path]) << path << wrong << false;
            QTest::addRow("%s, none", paths[path]) << path << QString() << true;
        }
    }

    void checksums()
    {
        QFETCH(int, path);
        QFETCH(QString, sha256);
        QFETCH(bool, installs);

        // Only a ".xap" name takes the saving path, so path 2 serves a different file name.
        const QString name = path == 2 ? QStringLiteral("pkg.xap") : QStringLiteral("pkg.appx");
        _server->Route(QStringLiteral("/app/") + name, TestServer::Answer(200, Body(1000)));
        const QString address = _server->BaseUrl() + QStringLiteral("/app/") + name;
        QTemporaryDir picked;
        // Where the file should land: the picked folder for a save, the packages folder otherwise;
        // on failure it must end up empty.
        const QString folder = path == 2 ? picked.path() : LocalFolder::PackagesPath();
        const PackageError::Kind failure = path == 2 ? PackageError::Kind::SaveFailed
                                           : path == 3 ? PackageError::Kind::UpdateFailed
                                                       : PackageError::Kind::DownloadFailed;
        std::optional<PackageError> error;
        try {
            if (path == 0 || path == 1) {
                const AppItemPtr app = App(path == 0 ? address : _server->BaseUrl() + QStringLiteral("/other.appx"));
                // the checksum beside the other address is not the one of the package used
                app->Sha256 = path == 0 ? sha256.toLower() : QString(64, QLatin1Char('f'));
                std::optional<AppVersionInfo> chosen;
                if (path == 1)
                    chosen = AppVersionInfo{QStringLiteral("1.3"), address, sha256.toLower()};
                WaitFor(PackageInstaller::DownloadAndInstallAsync(app, chosen));
            } else if (path == 2) {
                WaitFor(PackageInstaller::SaveXapFileAsync(address, name, folder, {}, sha256));
            } else {
                QByteArray entry = J("{'versions':[{'version':'1.2','app_file':'pkg.appx','sha256':'SHA'}]}");
                // For the none row the entry has no sha256 key at all, so an absent key is tested
                // rather than an empty value.
                if (sha256.isEmpty())
                    entry = J("{'versions':[{'version':'1.2','app_file':'pkg.appx'}]}");
                // Otherwise "SHA" in the entry text is replaced by the row's checksum.
                _server->RouteJson(QStringLiteral("/app/entry.json"), entry.replace("SHA", sha256.toLatin1()));
                UpdateableApp update;
                update.Id = QStringLiteral("notes");
                update.NewVersion = QStringLiteral("1.2");
                update.RepositoryUrl = _server->BaseUrl();
                update.AppUrl = _server->BaseUrl() + QStringLiteral("/app/");
                WaitFor(PackageInstaller::InstallUpdateAsync(update));
            }
        } catch (const PackageError& e) {
            error = e;
        }

        // Hidden files are listed too, so a deleted download cannot hide as a temporary file.
        const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        if (installs) {
            QVERIFY2(!error, error ? qPrintable(error->Message()) : "");
            QCOMPARE(left, QStringList{name});
            QCOMPARE(ReadFile(QDir(folder).filePath(name)), Body(1000));
            // A ".xap" save neither launches nor records; the other paths do both once.
            QCOMPARE(g_launched.size(), path == 2 ? 0 : 1);
            QCOMPARE(Tracked().size(), path == 2 ? 0 : 1);
            return;
        }
        QVERIFY(error);
        QCOMPARE(error->GetKind(), failure);
        // A bad checksum's message must name the checksum, whatever the failure kind.
        QVERIFY2(error->Message().contains(QStringLiteral("SHA-256 checksum")), qPrintable(error->Message()));
        QVERIFY(left.isEmpty());
        QVERIFY(g_launched.isEmpty());
        QVERIFY(Tracked().isEmpty());
    }

    // With no repository or app address, the update returns NotStarted and emits no progress.
    void updateWithoutAddressDoesNothing()
    {
        UpdateableApp update;
        update.Id = QStringLiteral("notes");
        update.NewVersion = QStringLiteral("1.2");
        QList<DownloadProgress> events;
        const InstallResult result = WaitFor(PackageInstaller::InstallUpdateAsync(update, Watched(events)));
        QCOMPARE(result.Result, InstallResult::Outcome::NotStarted);
        QVERIFY(events.isEmpty());
        // No request of any kind reaches the server.
        QVERIFY(_server->Requests().isEmpty());
    }

private:
    // Rebuilt by init and dropped by cleanup for each test.
    std::unique_ptr<TestEnvironment> _env;
    std::unique_ptr<TestServer> _server;
};

// Creates a QCoreApplication instead of a GUI application and runs every private slot as a test.
QTEST_GUILESS_MAIN(TestPackageInstaller)
#include "tst_packageinstaller.moc"
