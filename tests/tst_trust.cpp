// What a repository must never be able to do to the client, and what the client must never do to the user's data:
// write over the client's own files, follow a link out of the packages folder, have a desktop entry or a script
// run, steer a request at the machine's own services, hold a request forever, or make damaged local files vanish.

#include "Platform/ApplicationLanguages.h"
#include "Platform/Async.h"
#include "Platform/HttpClient.h"
#include "Platform/Launcher.h"
#include "Platform/LocalFolder.h"
#include "Platform/LocalSettings.h"
#include "Platform/ResourceLoader.h"
#include "Services/Packages/PackageInstaller.h"
#include "Services/Updates/LocalAppsManager.h"

#include "TestEnvironment.h"
#include "TestServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>

using namespace Velmora;
using namespace Velmora::Platform;

namespace {

QStringList g_launched;

QCoro::Task<bool> RecordingLauncher(QString filePath)
{
    g_launched.append(filePath);
    co_return true;
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

AppItemPtr App(const QString& downloadUrl)
{
    auto app = std::make_shared<AppItem>();
    app->Id = QStringLiteral("app1");
    app->Name = QStringLiteral("App One");
    app->Version = QStringLiteral("1.0");
    app->BaseUrl = QStringLiteral("http://repo");
    app->AppUrl = QStringLiteral("http://repo/apps/app1/");
    app->DownloadUrl = downloadUrl;
    return app;
}

template <typename T>
std::optional<PackageError> PackageFailureOf(QCoro::Task<T>&& task)
{
    try {
        WaitFor(std::move(task));
    } catch (const PackageError& error) {
        return error;
    }
    return std::nullopt;
}

// The message of a failed document or download, or an empty text when it succeeded.
QString FetchFailure(const QString& address, bool download)
{
    try {
        if (download) {
            const QString path = QDir(LocalFolder::PackagesPath()).filePath(QStringLiteral("fetched"));
            WaitFor(PackageInstaller::DownloadToFileAsync(address, path));
        } else {
            HttpClient client;
            WaitFor(client.GetUtf8Async(address));
        }
    } catch (const Error& error) {
        return error.Message().isEmpty() ? QStringLiteral("(empty message)") : error.Message();
    }
    return QString();
}

// The start of a zip archive, which is what a real package is.
QByteArray ZipBytes()
{
    QByteArray bytes("PK\x03\x04\x14\x00\x00\x00\x00\x00", 10);
    bytes.append(QByteArray(20, '\0'));
    bytes.append("AppxManifest.xml<Package/>");
    return bytes;
}

// An ELF program header: little-endian, 64-bit, an executable.
QByteArray ElfBytes()
{
    QByteArray bytes("\x7f" "ELF\x02\x01\x01", 7);
    bytes.append(QByteArray(9, '\0'));
    bytes.append("\x02\x00\x3e\x00", 4);
    bytes.append(QByteArray(44, '\0'));
    return bytes;
}

} // namespace

class TestTrust : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        HttpClient::SetDefaultTimeout(std::chrono::milliseconds(5000));
        Launcher::SetHandler(RecordingLauncher);
    }

    void init()
    {
        _env = std::make_unique<TestEnvironment>();
        _server = std::make_unique<TestServer>();
        g_launched.clear();
        LocalFolder::TakeKeptAsideReports();
    }

    void cleanup()
    {
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        HttpClient::SetHostResolver({});
        _server.reset();
        _env.reset();
    }

    // A package named like one of the client's own files lands in the packages folder, where it is refused (no
    // package has such a name); the client's file stays as it was.
    void stateFileNamesAsPackageNames_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("registry") << "/repositories.json" << "repositories.json";
        QTest::newRow("settings") << "/settings.json" << "settings.json";
        QTest::newRow("installed list") << "/x/installed_apps.json" << "installed_apps.json";
        QTest::newRow("escaped climb") << "/x/..%2Frepositories.json" << "repositories.json";
        QTest::newRow("lock file") << "/settings.json.lock" << "settings.json.lock";
    }
    void stateFileNamesAsPackageNames()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        const QByteArray registry = J("[{'url':'http://mine','name':'Mine','creator':'me','lastUpdated':'2024-01-01'}]");
        QVERIFY(WriteFile(_env->FilePath(QStringLiteral("repositories.json")), registry));
        LocalSettings::Set(QStringLiteral("AppLanguage"), QStringLiteral("en-US"));
        const QByteArray settings = ReadFile(_env->FilePath(QStringLiteral("settings.json")));
        const QByteArray body = J("[{'url':'http://attacker','name':'Velmora Basic','creator':'Velmora'}]");
        _server->Route(QUrl::fromPercentEncoding(path.toUtf8()), TestServer::Answer(200, body)); // the server decodes

        // Downloaded into the packages folder, then refused at the hand-over: such a name is not a package's.
        const std::optional<PackageError> error =
            PackageFailureOf(PackageInstaller::DownloadAndInstallAsync(App(_server->BaseUrl() + path), std::nullopt));

        QVERIFY(error);
        QCOMPARE(error->GetKind(), PackageError::Kind::LaunchFailed);
        QVERIFY2(error->Message().contains(name), qPrintable(error->Message()));
        QVERIFY(!QFile::exists(QDir(LocalFolder::PackagesPath()).filePath(name)));
        QCOMPARE(ReadFile(_env->FilePath(QStringLiteral("repositories.json"))), registry);
        QCOMPARE(ReadFile(_env->FilePath(QStringLiteral("settings.json"))), settings);
        QVERIFY(WaitFor(LocalAppsManager::LoadAppsAsync()).isEmpty());
        QVERIFY(g_launched.isEmpty());
        QVERIFY(LocalFolder::TakeKeptAsideReports().isEmpty());
    }

    // A link already in the packages folder is replaced by the package; what it pointed at is untouched.
    void symlinkIsReplacedNotFollowed()
    {
        QTemporaryDir outside;
        const QString victim = outside.filePath(QStringLiteral("victim"));
        QVERIFY(WriteFile(victim, "precious"));
        const QString link = QDir(LocalFolder::PackagesPath()).filePath(QStringLiteral("app1.appx"));
        QVERIFY(QFile::link(victim, link));
        _server->Route(QStringLiteral("/app1.appx"), TestServer::Answer(200, ZipBytes()));

        const InstallResult result = WaitFor(
            PackageInstaller::DownloadAndInstallAsync(App(_server->BaseUrl() + QStringLiteral("/app1.appx")), std::nullopt));

        QCOMPARE(result.File, link);
        QCOMPARE(ReadFile(victim), QByteArray("precious"));
        QVERIFY(!QFileInfo(link).isSymLink());
        QCOMPARE(ReadFile(link), ZipBytes());
        QCOMPARE(g_launched, QStringList{link});
    }

    // Only packages are handed to the system: a name with a package extension and a zip archive's content.
    // Desktop entries, scripts, programs, pages and other runnable types are refused with the install-failure
    // dialog, whatever their name or content says.
    void launchRefusal_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("refused");
        QTest::newRow("desktop entry") << "evil.desktop"
                                       << QByteArray("[Desktop Entry]\nType=Application\nName=x\nExec=sh -c true\n") << true;
        QTest::newRow("desktop entry without extension")
            << "evil" << QByteArray("[Desktop Entry]\nType=Application\nName=x\nExec=sh -c true\n") << true;
        QTest::newRow("shell start-up file") << ".bashrc" << QByteArray("echo owned\n") << true;
        QTest::newRow("shell script") << "setup.sh" << QByteArray("echo owned\n") << true;
        QTest::newRow("script by content") << "installer" << QByteArray("#!/bin/sh\necho owned\n") << true;
        QTest::newRow("python by name") << "tool.py" << QByteArray("print(1)\n") << true;
        QTest::newRow("program") << "app1" << ElfBytes() << true;
        QTest::newRow("program named as a package") << "app1.appx" << ElfBytes() << true;
        QTest::newRow("package") << "app1.appx" << ZipBytes() << false;
        QTest::newRow("package without extension") << "get" << ZipBytes() << true;
        // Types a desktop would run or show, each with content of its kind.
        const QByteArray script("echo owned\n");
        QTest::newRow("java archive") << "tool.jar" << ZipBytes() << true;
        QTest::newRow("windows installer") << "setup.msi" << QByteArray("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8) << true;
        QTest::newRow("vbscript") << "run.vbs" << QByteArray("WScript.Echo 1\n") << true;
        QTest::newRow("javascript") << "run.js" << QByteArray("require('child_process')\n") << true;
        QTest::newRow("powershell") << "run.ps1" << QByteArray("Write-Host 1\n") << true;
        QTest::newRow("batch") << "run.bat" << QByteArray("@echo off\r\n") << true;
        QTest::newRow("command script") << "run.cmd" << QByteArray("@echo off\r\n") << true;
        QTest::newRow("shortcut") << "run.lnk" << QByteArray("L\0\0\0\x01\x14\x02\0", 8) << true;
        QTest::newRow("php") << "run.php" << QByteArray("<?php system('id');\n") << true;
        QTest::newRow("python zip application") << "run.pyz" << ZipBytes() << true;
        QTest::newRow("self-extracting installer") << "setup.run" << script << true;
        QTest::newRow("page") << "page.html" << QByteArray("<html><script>alert(1)</script></html>") << true;
        QTest::newRow("svg") << "evil.svg" << QByteArray("<svg xmlns='http://www.w3.org/2000/svg'/>") << true;
        QTest::newRow("flatpak reference") << "app.flatpakref" << QByteArray("[Flatpak Ref]\nName=x\n") << true;
        QTest::newRow("debian package") << "app.deb" << QByteArray("!<arch>\ndebian-binary   ") << true;
        QTest::newRow("kde desktop entry") << "app.kdesktop"
                                           << QByteArray("[Desktop Entry]\nType=Application\nExec=sh\n") << true;
        QTest::newRow("desktop entry named as a package")
            << "evil.desktop.appx" << QByteArray("[Desktop Entry]\nType=Application\nName=x\nExec=sh -c true\n") << true;
        QTest::newRow("program stub") << "stub" << QByteArray("\x7f" "ELF", 4) << true;
        // Every package extension, in any letter case.
        QTest::newRow("bundle") << "app1.appxbundle" << ZipBytes() << false;
        QTest::newRow("msix") << "app1.msix" << ZipBytes() << false;
        QTest::newRow("msix bundle") << "app1.msixbundle" << ZipBytes() << false;
        QTest::newRow("capitals") << "APP1.APPX" << ZipBytes() << false;
    }
    void launchRefusal()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, body);
        QFETCH(bool, refused);
        _server->Route(QStringLiteral("/d/") + name, TestServer::Answer(200, body));
        const QString address = _server->BaseUrl() + QStringLiteral("/d/") + name;
        const std::optional<PackageError> error = PackageFailureOf(PackageInstaller::DownloadAndInstallAsync(App(address), std::nullopt));
        const QString file = QDir(LocalFolder::PackagesPath()).filePath(name);
        if (!refused) {
            QVERIFY2(!error, error ? qPrintable(error->Message()) : "");
            QCOMPARE(g_launched, QStringList{file});
            return;
        }
        QVERIFY(error);
        QCOMPARE(error->GetKind(), PackageError::Kind::LaunchFailed);
        QCOMPARE(error->GetNotice().Title, QStringLiteral("┐( ˘_˘ )┌"));
        QVERIFY(error->Message().startsWith(ResourceLoader::GetString(QStringLiteral("LaunchInstallErrorMessage"))));
        QVERIFY2(error->Message().contains(name), qPrintable(error->Message()));
        QVERIFY(g_launched.isEmpty());
        QVERIFY(!QFile::exists(file));
        QVERIFY(WaitFor(LocalAppsManager::LoadAppsAsync()).isEmpty());
        QVERIFY(!WaitFor(Launcher::LaunchFileAsync(file)));
    }

    // Two rules of one host text: "local" (this machine or a private network: where a public repository may not
    // redirect to) and "loopback" (this machine alone: where the repository checker reads its folder instead).
    void localHosts_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("local");
        QTest::addColumn<bool>("loopback");
        QTest::newRow("loopback") << "127.0.0.1" << true << true;
        QTest::newRow("loopback range") << "127.8.9.10" << true << true;
        QTest::newRow("localhost") << "localhost" << true << true;
        QTest::newRow("localhost dotted") << "LocalHost." << true << true;
        QTest::newRow("sub localhost") << "a.localhost" << true << true;
        QTest::newRow("IPv6 loopback") << "[::1]" << true << true;
        QTest::newRow("IPv6 loopback as QUrl gives it") << "::1" << true << true;
        QTest::newRow("mapped loopback") << "::ffff:127.0.0.1" << true << true;
        QTest::newRow("link-local metadata") << "169.254.169.254" << true << false;
        QTest::newRow("IPv6 link-local") << "fe80::1" << true << false;
        QTest::newRow("private 10") << "10.1.2.3" << true << false;
        QTest::newRow("private 172") << "172.20.0.1" << true << false;
        QTest::newRow("private 192") << "192.168.1.1" << true << false;
        QTest::newRow("unique local") << "fd00::1" << true << false;
        QTest::newRow("any") << "0.0.0.0" << true << false;
        QTest::newRow("no host") << "" << true << false;
        QTest::newRow("public") << "93.184.216.34" << false << false;
        QTest::newRow("next to private") << "172.32.0.1" << false << false;
        QTest::newRow("public IPv6") << "2001:db8::1" << false << false;
        QTest::newRow("name") << "repo.example.org" << false << false;
        QTest::newRow("name ending in localhost") << "notlocalhost" << false << false;
    }
    void localHosts()
    {
        QFETCH(QString, host);
        QFETCH(bool, local);
        QFETCH(bool, loopback);
        QCOMPARE(HttpClient::IsLocalHost(host), local);
        QCOMPARE(HttpClient::IsLoopbackHost(host), loopback);
    }

    // Reading a file whose place the outside may have filled with anything: only a regular file is read, a link
    // only when asked, and never past the limit (8 bytes here).
    void guardedReads_data()
    {
        QTest::addColumn<QString>("what"); // what stands at the path
        QTest::addColumn<bool>("followLinks");
        QTest::addColumn<int>("outcome"); // LocalFolder::GuardedRead::Outcome
        QTest::addColumn<QByteArray>("bytes");
        using Outcome = LocalFolder::GuardedRead::Outcome;
        QTest::newRow("file") << "file:abc" << false << int(Outcome::Read) << QByteArray("abc");
        QTest::newRow("empty file") << "file:" << false << int(Outcome::Read) << QByteArray("");
        QTest::newRow("file at the limit") << "file:12345678" << false << int(Outcome::Read) << QByteArray("12345678");
        QTest::newRow("file past the limit") << "file:123456789" << false << int(Outcome::TooLarge) << QByteArray();
        QTest::newRow("nothing") << "none" << false << int(Outcome::Missing) << QByteArray();
        QTest::newRow("folder") << "folder" << false << int(Outcome::NotRegular) << QByteArray();
        QTest::newRow("pipe") << "pipe" << true << int(Outcome::NotRegular) << QByteArray();
        QTest::newRow("link refused") << "link" << false << int(Outcome::Link) << QByteArray();
        QTest::newRow("link followed") << "link" << true << int(Outcome::Read) << QByteArray("target");
        QTest::newRow("dangling link refused") << "dangling" << false << int(Outcome::Link) << QByteArray();
        QTest::newRow("dangling link followed") << "dangling" << true << int(Outcome::Missing) << QByteArray();
    }
    void guardedReads()
    {
        QFETCH(QString, what);
        QFETCH(bool, followLinks);
        QFETCH(int, outcome);
        QFETCH(QByteArray, bytes);
        const QString path = _env->FilePath(QStringLiteral("guarded"));
        const QString target = _env->FilePath(QStringLiteral("target"));
        const auto write = [](const QString& file, const QByteArray& content) {
            QFile out(file);
            return out.open(QIODevice::WriteOnly) && out.write(content) == content.size();
        };
        if (what.startsWith(u"file:"))
            QVERIFY(write(path, what.mid(5).toUtf8()));
        else if (what == u"folder")
            QVERIFY(QDir().mkpath(path));
        else if (what == u"pipe")
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (what == u"link") {
            QVERIFY(write(target, "target"));
            QVERIFY(QFile::link(target, path));
        } else if (what == u"dangling")
            QVERIFY(QFile::link(target, path));
        const LocalFolder::Links links = followLinks ? LocalFolder::Links::Followed : LocalFolder::Links::Refused;
        const LocalFolder::GuardedRead read = LocalFolder::ReadGuarded(path, 8, links);
        QCOMPARE(int(read.Result), outcome);
        QCOMPARE(read.Bytes, bytes);
        QCOMPARE(read.Ok(), outcome == int(LocalFolder::GuardedRead::Outcome::Read));
    }

    // A repository on a public address cannot redirect the client to this machine or its network. The test
    // server stands in for the public host as a proxy, so nothing leaves the loopback.
    void redirects_data()
    {
        QTest::addColumn<QString>("original");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("followed");
        const QString publicHost = QStringLiteral("http://repo.invalid");
        QTest::newRow("to metadata service") << publicHost << "http://169.254.169.254/latest/pkg.appx" << false;
        QTest::newRow("to loopback") << publicHost << "http://127.0.0.1:1/pkg.appx" << false;
        QTest::newRow("to localhost") << publicHost << "http://localhost:1/pkg.appx" << false;
        QTest::newRow("to IPv6 loopback") << publicHost << "http://[::1]:1/pkg.appx" << false;
        QTest::newRow("to private network") << publicHost << "http://192.168.0.1/pkg.appx" << false;
        QTest::newRow("public to public") << publicHost << "http://mirror.invalid/pkg.appx" << true;
        QTest::newRow("loopback to loopback") << QString() << "$BASE/pkg.appx" << true;
    }
    void redirects()
    {
        QFETCH(QString, original);
        QFETCH(QString, target);
        QFETCH(bool, followed);
        target.replace(QStringLiteral("$BASE"), _server->BaseUrl());
        if (!original.isEmpty())
            QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), _server->Port()));
        const QString start = (original.isEmpty() ? _server->BaseUrl() : original) + QStringLiteral("/start.appx");
        TestServer::Response redirect = TestServer::Answer(302, QByteArray());
        redirect.Location = target.toUtf8();
        // through the proxy the request target is the whole address; directly, its path
        _server->Route(original.isEmpty() ? QStringLiteral("/start.appx") : start, redirect);
        _server->Route(original.isEmpty() ? QStringLiteral("/pkg.appx") : target, TestServer::Answer(200, ZipBytes()));

        for (const bool download : {false, true}) {
            const QString failure = FetchFailure(start, download);
            if (followed) {
                QVERIFY2(failure.isEmpty(), qPrintable(failure));
            } else {
                QVERIFY2(failure.contains(QLatin1String("refused")), qPrintable(failure));
                QVERIFY2(failure.contains(QUrl(target).host()), qPrintable(failure));
            }
        }
        if (!followed)
            QVERIFY(!QFile::exists(QDir(LocalFolder::PackagesPath()).filePath(QStringLiteral("fetched"))));
    }

    // Nor can it do so by a name: a redirect from a public address to a name that resolves to this machine or a
    // private network is refused like the address itself. The names resolve through the test's own table, and the
    // test server stands in for every host as a proxy.
    void redirectsToNames_data()
    {
        QTest::addColumn<QString>("original");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("followed");
        const QString publicHost = QStringLiteral("http://repo.invalid");
        QTest::newRow("to a private address") << publicHost << "http://intranet.invalid/pkg.appx" << false;
        QTest::newRow("to a loopback address") << publicHost << "http://loop.invalid:1/pkg.appx" << false;
        QTest::newRow("to the metadata service") << publicHost << "http://metadata.invalid/pkg.appx" << false;
        QTest::newRow("to IPv6 loopback") << publicHost << "http://loop6.invalid/pkg.appx" << false;
        QTest::newRow("one private address among public ones") << publicHost << "http://mixed.invalid/pkg.appx" << false;
        QTest::newRow("from a public address") << "http://93.184.216.34" << "http://intranet.invalid/pkg.appx" << false;
        QTest::newRow("to a public address") << publicHost << "http://mirror.invalid/pkg.appx" << true;
        QTest::newRow("to a name that does not resolve") << publicHost << "http://nowhere.invalid/pkg.appx" << true;
        QTest::newRow("within a private network") << "http://lan.invalid" << "http://intranet.invalid/pkg.appx" << true;
    }
    void redirectsToNames()
    {
        QFETCH(QString, original);
        QFETCH(QString, target);
        QFETCH(bool, followed);
        HttpClient::SetHostResolver([](const QString& host) {
            static const QHash<QString, QStringList> table = {
                {QStringLiteral("repo.invalid"), {QStringLiteral("93.184.216.34")}},
                {QStringLiteral("mirror.invalid"), {QStringLiteral("93.184.216.36")}},
                {QStringLiteral("intranet.invalid"), {QStringLiteral("10.1.2.3")}},
                {QStringLiteral("loop.invalid"), {QStringLiteral("127.0.0.1")}},
                {QStringLiteral("loop6.invalid"), {QStringLiteral("::1")}},
                {QStringLiteral("metadata.invalid"), {QStringLiteral("169.254.169.254")}},
                {QStringLiteral("mixed.invalid"), {QStringLiteral("93.184.216.35"), QStringLiteral("192.168.1.9")}},
                {QStringLiteral("lan.invalid"), {QStringLiteral("192.168.1.2")}},
            };
            QList<QHostAddress> addresses;
            for (const QString& address : table.value(host))
                addresses.append(QHostAddress(address));
            return addresses;
        });
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), _server->Port()));
        const QString start = original + QStringLiteral("/start.appx");
        TestServer::Response redirect = TestServer::Answer(302, QByteArray());
        redirect.Location = target.toUtf8();
        _server->Route(start, redirect);
        _server->Route(target, TestServer::Answer(200, ZipBytes()));

        for (const bool download : {false, true}) {
            const QString failure = FetchFailure(start, download);
            if (followed) {
                QVERIFY2(failure.isEmpty(), qPrintable(failure));
            } else {
                QVERIFY2(failure.contains(QLatin1String("refused")), qPrintable(failure));
                QVERIFY2(failure.contains(QUrl(target).host()), qPrintable(failure));
            }
        }
        QCOMPARE(_server->RequestCount(target), followed ? 2 : 0);
    }

    // No request runs forever: a document has a deadline for the whole of it, a download a minimum rate; a
    // redirect loop is called what it is.
    void slowAndLooping_data()
    {
        QTest::addColumn<bool>("download");
        QTest::addColumn<QString>("route"); // drip or loop
        QTest::addColumn<QString>("message");
        QTest::newRow("document dripping") << false << "drip" << "took longer than";
        QTest::newRow("download dripping") << true << "drip" << "too slow";
        QTest::newRow("document redirect loop") << false << "loop" << "too many redirects";
        QTest::newRow("download redirect loop") << true << "loop" << "too many redirects";
    }
    void slowAndLooping()
    {
        QFETCH(bool, download);
        QFETCH(QString, route);
        QFETCH(QString, message);
        TestServer::Response response;
        if (route == QLatin1String("drip")) {
            response.Body = QByteArray(100000, 'x');
            response.ChunkSize = 1;
            response.ChunkDelayMs = 50; // never silent long enough for the transfer timeout
        } else {
            response = TestServer::Answer(302, QByteArray());
            response.Location = "/loop";
            TestServer::Response back = TestServer::Answer(302, QByteArray());
            back.Location = "/res";
            _server->Route(QStringLiteral("/loop"), back);
        }
        _server->Route(QStringLiteral("/res"), response);
        HttpClient::SetDocumentDeadline(std::chrono::milliseconds(500));
        HttpClient::SetMinimumDownloadRate(10000, std::chrono::milliseconds(500));
        const QString failure = FetchFailure(_server->BaseUrl() + QStringLiteral("/res"), download);
        HttpClient::SetDocumentDeadline(HttpClient::DefaultDocumentDeadline);
        HttpClient::SetMinimumDownloadRate(HttpClient::DefaultMinimumRate, HttpClient::DefaultRateWindow);
        QVERIFY2(failure.contains(message), qPrintable(failure));
        QVERIFY(failure.contains(QStringLiteral("/res")));
        // not reported as the redirect's own status (a bare "302" could also be part of a byte count or a port)
        QVERIFY2(!failure.contains(QLatin1String("answered 302")), qPrintable(failure));
        // nothing partial is left behind
        QCOMPARE(QDir(LocalFolder::PackagesPath()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // A failed answer whose body is still arriving is released without Qt failing the reply a second time.
    void errorStatusFailsOnce_data()
    {
        QTest::addColumn<bool>("download");
        QTest::newRow("document") << false;
        QTest::newRow("download") << true;
    }
    void errorStatusFailsOnce()
    {
        QFETCH(bool, download);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("must only be called once")));
        TestServer::Response response = TestServer::Answer(404, QByteArray(300000, 'n'));
        response.ChunkSize = 4096;
        response.ChunkDelayMs = 1;
        _server->Route(QStringLiteral("/missing.appx"), response);
        for (int i = 0; i < 20; ++i) {
            const QString failure = FetchFailure(_server->BaseUrl() + QStringLiteral("/missing.appx"), download);
            QVERIFY2(failure.contains(QLatin1String("404")), qPrintable(failure));
        }
        // let the released replies finish their business while the warning is still watched for
        QTest::qWait(200);
    }

    // A download that the free space cannot hold is refused before anything is written.
    void downloadLargerThanFreeSpace()
    {
        const QStorageInfo storage(LocalFolder::PackagesPath());
        QVERIFY(storage.isValid());
        TestServer::Response response = TestServer::Answer(200, QByteArray(1000, 'p'));
        response.DeclaredLength = storage.bytesAvailable() + 1024LL * 1024 * 1024;
        _server->Route(QStringLiteral("/huge.appx"), response);
        const std::optional<PackageError> error = PackageFailureOf(PackageInstaller::DownloadAndInstallAsync(
            App(_server->BaseUrl() + QStringLiteral("/huge.appx")), std::nullopt));
        QVERIFY(error);
        QCOMPARE(error->GetKind(), PackageError::Kind::DownloadFailed);
        QVERIFY2(error->Detail().contains(QLatin1String("free")), qPrintable(error->Detail()));
        QVERIFY(g_launched.isEmpty());
        QCOMPARE(QDir(LocalFolder::PackagesPath()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // A write that fails midway (the disk fills up: here a file-size limit of the process stands in for it) fails
    // the download cleanly and leaves no partial file behind.
    void fullDiskFailsCleanly()
    {
        struct rlimit before {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &before), 0);
        const auto previousHandler = signal(SIGXFSZ, SIG_IGN);
        _server->Route(QStringLiteral("/big.appx"), TestServer::Answer(200, QByteArray(3 * 1024 * 1024, 'z')));
        struct rlimit small = before;
        small.rlim_cur = 1024 * 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const std::optional<PackageError> error = PackageFailureOf(PackageInstaller::DownloadAndInstallAsync(
            App(_server->BaseUrl() + QStringLiteral("/big.appx")), std::nullopt));
        setrlimit(RLIMIT_FSIZE, &before);
        signal(SIGXFSZ, previousHandler);
        QVERIFY(error);
        QCOMPARE(error->GetKind(), PackageError::Kind::DownloadFailed);
        QVERIFY2(error->Detail().contains(QLatin1String("Cannot write")), qPrintable(error->Detail()));
        QVERIFY(g_launched.isEmpty());
        QCOMPARE(QDir(LocalFolder::PackagesPath()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // The language choice is read with the same guards as the other state files: a pipe there never blocks.
    void languageFileThatIsAPipe()
    {
        const QString path = _env->FilePath(QString::fromLatin1(ApplicationLanguages::FileName));
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        LocalFolder::SetPath(_env->Path() + QStringLiteral("/other"));
        LocalFolder::SetPath(_env->Path()); // read afresh
        QCOMPARE(ApplicationLanguages::PrimaryLanguageOverride(), QString());
    }

private:
    std::unique_ptr<TestEnvironment> _env;
    std::unique_ptr<TestServer> _server;
};

QTEST_GUILESS_MAIN(TestTrust)
#include "tst_trust.moc"
