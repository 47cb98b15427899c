// Drives the built velmora-cli against a loopback server that serves a copy of the sample repositories.

#include "Platform/ApplicationLanguages.h"
#include "Platform/Json.h"
#include "Platform/ResourceLoader.h"

#include "TestEnvironment.h"
#include "CliProcess.h"
#include "TestServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QStorageInfo>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <functional>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <vector>

using namespace Velmora;

namespace {


using Result = CliResult;

QString En(const char* key)
{
    return Platform::ResourceLoader::GetStringForLanguage(QString::fromLatin1(key), QStringLiteral("en-US"));
}

// Returns the whole file, or an empty array when it cannot be opened. A missing file and an empty
// one therefore look the same, and StateFiles relies on that to compare absent files as empty.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes the text as UTF-8 over any earlier content. It reports success only when the open worked
// and every byte was written. The disk tests use it to seed state files with their padding before
// any limit is set.
bool WriteJson(const QString& path, const QString& json)
{
    QFile file(path);
    const QByteArray bytes = json.toUtf8();
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Copies a sample repository, pointing its absolute addresses at the test server.
void CopyRepository(const QString& from, const QString& to, const QByteArray& sampleBase, const QByteArray& base)
{
    // Walks every regular file below the source, subfolders included, and recreates its relative
    // path under the target. The served tree then mirrors the sample tree file for file.
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(source));
        // The parent folders are made first because QFile cannot open a file whose folders do not
        // exist yet.
        QDir().mkpath(QFileInfo(target).path());
        QByteArray bytes = ReadFile(source);
        // Only JSON files get the sample's base address replaced. Packages and images are copied
        // byte for byte, so later tests can compare downloads with the sample files directly.
        if (source.endsWith(QLatin1String(".json")))
            bytes.replace(sampleBase, base);
        QFile file(target);
        // On failure, QVERIFY returns from this helper, not from the test slot, after marking the
        // running test failed. The remaining files are then not copied.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
}

// Collects the member names in iteration order. A QCOMPARE against a list therefore checks both
// which keys are present and the order they print in.
QStringList Keys(const Json::Object& object)
{
    QStringList keys;
    for (const auto& member : object)
        keys.append(member.KeyString());
    return keys;
}

// Parses a JSON array of records and keeps each record's "Id" text. The result follows the array's
// order, so comparisons of these lists also check ranking and listing order.
QStringList Ids(const QByteArray& json)
{
    QStringList ids;
    for (const Json::Value app : Json::Parse(json).GetArray())
        ids.append(app.GetObject().Get("Id").GetString());
    return ids;
}

// Member names of an application record in the order the JSON output is expected to print them.
// Both search results and show results must match this list.
const QStringList AppItemKeys = {
    QStringLiteral("Id"),         QStringLiteral("Name"),         QStringLiteral("Summary"),
    QStringLiteral("Description"), QStringLiteral("Icon"),        QStringLiteral("Banner"),
    QStringLiteral("Publisher"),  QStringLiteral("DownloadUrl"),  QStringLiteral("CertificateUrl"),
    QStringLiteral("Size"),       QStringLiteral("Version"),      QStringLiteral("MinVersion"),
    QStringLiteral("Category"),   QStringLiteral("BaseUrl"),      QStringLiteral("AppUrl"),
    QStringLiteral("EntryJsonUrl"), QStringLiteral("OS"),         QStringLiteral("AppType"),
    QStringLiteral("Capabilities"), QStringLiteral("Versions"),   QStringLiteral("Screenshots")};

// Member names of a tracked installed application. The updates listing is expected to print these
// followed by exactly two more members.
const QStringList TrackedKeys = {QStringLiteral("Id"),          QStringLiteral("Name"),
                                 QStringLiteral("Icon"),        QStringLiteral("InstalledVersion"),
                                 QStringLiteral("RepositoryUrl"), QStringLiteral("AppUrl"),
                                 QStringLiteral("InstallDate"), QStringLiteral("InstalledVersionText")};

// One HTTP exchange on a raw socket, so that the request target is sent exactly as written.
struct RawResponse
{
    // Parsed from the status line. It stays 0 when the connection failed, which every caller's
    // status check then rejects.
    int Status = 0;
    // Header values keep neither the header name nor surrounding whitespace, including the CR left
    // from splitting on LF. Each is empty when its header is absent.
    QByteArray ContentType;
    QByteArray ETag;
    QByteArray LastModified;
    // Everything after the blank line that ends the header block.
    QByteArray Body;
};

// `headers`: more request header lines, each ending in CRLF.
RawResponse RawGet(quint16 port, const QByteArray& target, const QByteArray& headers = QByteArray())
{
    // Uses a blocking socket with 5-second waits. A failed connection returns a default response
    // instead of one parsed from data.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return {};
    // Connection: close lets the server end the exchange. The CRLF after the extra headers closes
    // the header block, so `headers` must already end each line in CRLF.
    socket.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + headers + "\r\n");
    QByteArray data;
    qsizetype headerEnd = -1;
    qsizetype length = -1;
    // Keeps reading while data arrives within 5 seconds. The bytesAvailable check drains whatever
    // came in together with the close. The two breaks below end the loop early once the response
    // is known to be complete.
    while (socket.waitForReadyRead(5000) || socket.bytesAvailable() > 0) {
        data += socket.readAll();
        // The header end is searched for only until it is found. At that moment Content-Length is
        // read from the header lines, so the loop can stop as soon as the declared body is in.
        if (headerEnd < 0 && (headerEnd = data.indexOf("\r\n\r\n")) >= 0) {
            for (const QByteArray& line : data.left(headerEnd).split('\n')) {
                // Header names are compared without case. mid(15) skips the 15 characters of
                // "content-length:", and trimmed() drops the space and trailing CR.
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            }
        }
        // Complete when the data covers headers, blank line and body. Example: headers ending at
        // offset 100 with a length of 20 need 100 + 4 + 20 = 124 bytes.
        if (headerEnd >= 0 && length >= 0 && data.size() >= headerEnd + 4 + length)
            break;
        // A 304 may come without a Content-Length. Waiting for one would stall until the 5-second
        // timeout.
        if (headerEnd >= 0 && data.startsWith("HTTP/1.1 304"))
            break; // never a body

    }
    RawResponse response;
    const QList<QByteArray> head = data.left(headerEnd).split('\n');
    // The status is the second space-separated field of the first line. For example, "HTTP/1.1 200
    // OK" yields 200.
    response.Status = head.value(0).split(' ').value(1).toInt();
    for (const QByteArray& line : head) {
        if (line.toLower().startsWith("content-type:"))
            response.ContentType = line.mid(13).trimmed();
        else if (line.toLower().startsWith("etag:"))
            response.ETag = line.mid(5).trimmed();
        else if (line.toLower().startsWith("last-modified:"))
            response.LastModified = line.mid(14).trimmed();
    }
    // headerEnd + 4 skips the CRLFCRLF that separates headers from body.
    response.Body = data.mid(headerEnd + 4);
    return response;
}

} // namespace

// Each slot runs the built CLI as a separate process against the loopback server created once in
// initTestCase. init gives every test a new data folder, so no test depends on another having run
// first.
class TestCli : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir _root;     // repo/ (the "packages" sample with apps-shape/ inside it), tools/, secret.txt
    // Folder the shared server answers from, holding both rewritten samples. The apps-shape sample
    // sits inside it.
    QString _repo;
    // Created once for the whole run. init clears it before each test, so per-test routes do not
    // carry over.
    std::unique_ptr<TestServer> _server;
    // The server's base address. Every run receives it as --system-repo, and data rows use $BASE
    // in its place.
    QString _base;
    // Replaced in init for every test. Resetting the pointer destroys the previous QTemporaryDir,
    // which deletes that folder with its state files and packages.
    std::unique_ptr<QTemporaryDir> _data;
    // A shell script that appends its first argument to tools/launched.txt. Launched reads that
    // file back to see which packages were handed over.
    QString _launcher;
    QString _dataPath;                  // when set, the data folder of the next runs instead of _data
    std::function<void()> _childSetup;  // when set, run in each program before it starts

    // Runs `mount` with these arguments: only as root, and false when mounting is not possible here.
    static bool Mount(const QStringList& arguments)
    {
        // Only root can mount here, so other users return false without running mount. Callers
        // treat false as "cannot test this here".
        if (geteuid() != 0)
            return false;
        QProcess mount;
        mount.start(QStringLiteral("mount"), arguments);
        // Success needs a finish within 30 seconds, a normal exit and status 0. A crash, a timeout
        // or a refusal all count as not possible.
        return mount.waitForFinished(30000) && mount.exitStatus() == QProcess::NormalExit && mount.exitCode() == 0;
    }
    static void Unmount(const QString& path)
    {
        // The result is ignored. This runs from scope guards as a test ends, where a failure could
        // no longer be reported.
        QProcess::execute(QStringLiteral("umount"), {path});
    }

    // The state files of the data folder, by name.
    QMap<QString, QByteArray> StateFiles(const QString& folder) const
    {
        // The map always holds the same four names. An absent file maps to an empty array, so
        // comparing two maps also shows a file appearing with content or losing it.
        QMap<QString, QByteArray> files;
        for (const QString& name : {QStringLiteral("repositories.json"), QStringLiteral("settings.json"),
                                    QStringLiteral("installed_apps.json"), QStringLiteral("language.json")})
            files.insert(name, ReadFile(QDir(folder).filePath(name)));
        return files;
    }

    // One line per package the launcher received. init deletes the file, so an empty result means
    // nothing was launched during the current test.
    QString Launched() const { return QString::fromUtf8(ReadFile(_root.filePath(QStringLiteral("tools/launched.txt")))); }

    Result Cli(QStringList arguments, const QByteArray& input = QByteArray())
    {
        // Every run gets the test's data folder and the server as system repository, ahead of the
        // test's own arguments. _dataPath takes over when a test points the CLI at a mounted
        // folder.
        arguments = QStringList{QStringLiteral("--data-dir"), _dataPath.isEmpty() ? _data->path() : _dataPath,
                                QStringLiteral("--system-repo"), _base}
                    + arguments;
        // _childSetup is null unless the disk-limit test sets it. Otherwise the child starts with
        // the test's own limits.
        return RunCli(QStringLiteral(VELMORA_CLI), arguments, input, _childSetup);
    }

    Json::Value JsonOf(const QStringList& arguments)
    {
        // Prepends --json and parses standard output. A nonzero exit only prints a warning with
        // the arguments and standard error; the caller's checks on the parsed value report the
        // failure.
        const Result result = Cli(QStringList{QStringLiteral("--json")} + arguments);
        if (result.Exit != 0)
            qWarning() << arguments << result.Exit << result.Err;
        return Json::Parse(result.Out);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Sets this process's platform languages to en-US before any resource lookup is made.
        Platform::ApplicationLanguages::SetPlatformLanguages({QStringLiteral("en-US")});
        _server = std::make_unique<TestServer>();
        _base = _server->BaseUrl();
        _repo = _root.filePath(QStringLiteral("repo"));
        const QString examples = QStringLiteral(VELMORA_SOURCE_DIR "/examples/");
        // Both samples are copied so the absolute addresses in their JSON point at this server
        // instead of the sample ports. The apps-shape copy nests inside the first, so one server
        // answers for both repositories.
        CopyRepository(examples + QStringLiteral("sample-repo"), _repo, "http://127.0.0.1:8080", _base.toUtf8());
        CopyRepository(examples + QStringLiteral("sample-repo-apps"), _repo + QStringLiteral("/apps-shape"),
                       "http://127.0.0.1:8081", (_base + QStringLiteral("/apps-shape")).toUtf8());
        _server->SetRoot(_repo);

        // The launcher lives in tools/, outside the served folder.
        QDir().mkpath(_root.filePath(QStringLiteral("tools")));
        _launcher = _root.filePath(QStringLiteral("tools/launch.sh"));
        QFile script(_launcher);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // printf '%s\n' writes the path exactly, even when it starts with a dash or contains
        // backslashes. Only $1 is written, so an argument split at a space would leave just its
        // first word.
        script.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$(dirname \"$0\")/launched.txt\"\n");
        script.close();
        // Without the owner execute bit the CLI could not start the script as a launcher.
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }

    void init()
    {
        // A fresh folder per test keeps state files, packages and leftovers of one test out of the
        // next.
        _data = std::make_unique<QTemporaryDir>();
        // _dataPath and _childSetup are reset here because the disk and mount tests set them and
        // may end early on a failed check.
        _dataPath.clear();
        _childSetup = nullptr;
        // Removing the launch record makes Launched start empty for each test.
        QFile::remove(_root.filePath(QStringLiteral("tools/launched.txt")));
        // Undoes routes set by the previous test, so each test starts from the plain sample tree.
        _server->Clear();
    }

    void exitStatuses_data()
    {
        // Rows give the arguments, the expected exit status and a piece of standard error to look
        // for.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("message"); // a part of standard error; $BASE is the server

        // Usage errors share only this prefix. Those rows check the status and that the CLI said
        // something on standard error.
        const QString usage = QStringLiteral("velmora-cli: ");
        // Status 2 marks invocations rejected as usage errors, 1 marks commands that ran and
        // failed, and 0 is the help text, as the rows below expect.
        QTest::newRow("no command") << QStringList{} << 2 << usage;
        QTest::newRow("unknown command") << QStringList{QStringLiteral("frobnicate")} << 2 << usage;
        QTest::newRow("extra argument") << QStringList{QStringLiteral("repos"), QStringLiteral("x")} << 2 << usage;
        QTest::newRow("missing argument") << QStringList{QStringLiteral("search")} << 2 << usage;
        QTest::newRow("foreign option") << QStringList{QStringLiteral("repos"), QStringLiteral("--filter"),
                                                       QStringLiteral("x")}
                                        << 2 << usage;
        // A flag given a value with = is a usage error, just like an option left without its
        // value.
        QTest::newRow("flag with a value") << QStringList{QStringLiteral("search"), QStringLiteral("--best-first=yes"),
                                                          QStringLiteral("notes")}
                                           << 2 << usage;
        QTest::newRow("flag of another command") << QStringList{QStringLiteral("repos"), QStringLiteral("--best-first")}
                                                 << 2 << usage;
        QTest::newRow("option without value") << QStringList{QStringLiteral("install"), QStringLiteral("notes"),
                                                             QStringLiteral("--launcher")}
                                              << 2 << usage;
        QTest::newRow("bad port") << QStringList{QStringLiteral("serve"), QStringLiteral("."), QStringLiteral("--port"),
                                                 QStringLiteral("70000")}
                                  << 2 << usage;
        QTest::newRow("bad boolean") << QStringList{QStringLiteral("set"), QStringLiteral("ShowAppTypeUWP"),
                                                    QStringLiteral("maybe")}
                                     << 2 << usage;
        // Here standard error must list the accepted languages instead of only the usage prefix.
        QTest::newRow("unknown language") << QStringList{QStringLiteral("set"), QStringLiteral("AppLanguage"),
                                                         QStringLiteral("xx-YY")}
                                          << 2 << QStringLiteral("ru-RU or en-US");
        QTest::newRow("unknown setting") << QStringList{QStringLiteral("set"), QStringLiteral("Theme"),
                                                        QStringLiteral("dark")}
                                         << 2 << usage;
        // The accepted versions are listed newest first. The final check in exitStatuses confirms
        // the rejected install downloaded nothing.
        QTest::newRow("unknown version") << QStringList{QStringLiteral("install"), QStringLiteral("notes"),
                                                        QStringLiteral("--version"), QStringLiteral("9.9")}
                                         << 2 << QStringLiteral("1.2.0, 1.1.0, 1.0.0");
        QTest::newRow("unknown application") << QStringList{QStringLiteral("show"), QStringLiteral("nope")} << 1
                                             << QStringLiteral("nope");
        // A .xap application cannot be installed without a folder to save it in. This fails with
        // status 1 and the resource message.
        QTest::newRow("xap without folder") << QStringList{QStringLiteral("install"), QStringLiteral("tiletris")} << 1
                                            << En("XapNotSupportedMessage");
        QTest::newRow("empty address") << QStringList{QStringLiteral("repo"), QStringLiteral("add"),
                                                      QStringLiteral("   ")}
                                       << 1 << En("RepoUrlInputMessage");
        // An upper-case scheme is refused as a bad repository address.
        QTest::newRow("scheme in capitals") << QStringList{QStringLiteral("repo"), QStringLiteral("add"),
                                                           QStringLiteral("HTTP://127.0.0.1:1")}
                                            << 1 << En("RepoUrlError");
        // A trailing slash does not make a new address. The system repository given as $BASE/ is
        // already added.
        QTest::newRow("already added") << QStringList{QStringLiteral("repo"), QStringLiteral("add"),
                                                      QStringLiteral("$BASE/")}
                                       << 1 << En("ErrorText") + QStringLiteral(" The repository is already added");
        // --lang switches the interface language for this run only. The expected text is written
        // out here instead of looked up.
        QTest::newRow("already added, in Russian")
            << QStringList{QStringLiteral("--lang"), QStringLiteral("ru-RU"), QStringLiteral("repo"),
                           QStringLiteral("add"), QStringLiteral("$BASE/")}
            << 1 << QStringLiteral("Ошибка: Репозиторий уже добавлен");
        // An address that serves no index fails with the error prefix and the add failure text,
        // followed by the reason.
        QTest::newRow("not a repository") << QStringList{QStringLiteral("repo"), QStringLiteral("add"),
                                                         QStringLiteral("$BASE/nothing")}
                                          << 1 << En("ErrorText") + QStringLiteral(" Could not add the repository: ");
        QTest::newRow("not a repository, in Russian")
            << QStringList{QStringLiteral("--lang"), QStringLiteral("ru-RU"), QStringLiteral("repo"),
                           QStringLiteral("add"), QStringLiteral("$BASE/nothing")}
            << 1 << QStringLiteral("Ошибка: Ошибка при добавлении репозитория: ");
        // The system repository passed with --system-repo cannot be removed.
        QTest::newRow("system repository") << QStringList{QStringLiteral("repo"), QStringLiteral("remove"),
                                                          QStringLiteral("$BASE")}
                                            << 1 << En("SysRepoMessage");
        QTest::newRow("not installed") << QStringList{QStringLiteral("update"), QStringLiteral("notes")} << 1
                                       << QStringLiteral("notes");
        // An empty address in the Russian interface gets the ru-RU resource text, looked up
        // instead of written out.
        QTest::newRow("in Russian") << QStringList{QStringLiteral("--lang"), QStringLiteral("ru-RU"),
                                                   QStringLiteral("repo"), QStringLiteral("add"), QString()}
                                    << 1
                                    << Platform::ResourceLoader::GetStringForLanguage(
                                           QStringLiteral("RepoUrlInputMessage"), QStringLiteral("ru-RU"));
        // Help exits 0. An empty message matches any standard error.
        QTest::newRow("help") << QStringList{QStringLiteral("--help")} << 0 << QString();
    }

    void exitStatuses()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exit);
        QFETCH(QString, message);
        // Data rows cannot know the server's port, so $BASE is filled in here before the run.
        arguments.replaceInStrings(QStringLiteral("$BASE"), _base);

        const Result result = Cli(arguments);
        QCOMPARE(result.Exit, exit);
        QVERIFY2(result.Err.contains(message), qPrintable(result.Err));
        // A failed run must leave standard output empty, so anything reading it never sees a
        // partial result.
        if (exit != 0)
            QVERIFY(result.Out.isEmpty());
        // No row may start the notes package download, including the install row rejected for its
        // version.
        QCOMPARE(_server->RequestCount(QStringLiteral("/apps/notes/pocket-notes_1.2.0.appx")), 0);
    }

    // Every record prints with the member names as keys, in declaration order.
    void jsonShapes_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("keys"); // of the document, or of its first element when it is an array

        // The repository record prints these four members in this order.
        QTest::newRow("repos") << QStringList{QStringLiteral("repos")}
                               << QStringList{QStringLiteral("Url"), QStringLiteral("Name"), QStringLiteral("Creator"),
                                              QStringLiteral("LastUpdated")};
        QTest::newRow("categories") << QStringList{QStringLiteral("categories")}
                                    << QStringList{QStringLiteral("Id"), QStringLiteral("Key"), QStringLiteral("Name"),
                                                   QStringLiteral("IconGlyph")};
        QTest::newRow("search") << QStringList{QStringLiteral("search"), QStringLiteral("notes")} << AppItemKeys;
        QTest::newRow("show") << QStringList{QStringLiteral("show"), QStringLiteral("notes")} << AppItemKeys;
        QTest::newRow("repo info") << QStringList{QStringLiteral("repo"), QStringLiteral("info"), QStringLiteral("$BASE")}
                                   << QStringList{QStringLiteral("Url"), QStringLiteral("Creator"),
                                                  QStringLiteral("LastUpdated")};
        QTest::newRow("settings") << QStringList{QStringLiteral("settings")}
                                  << QStringList{QStringLiteral("AppLanguage"), QStringLiteral("ShowAppTypeSilverlight"),
                                                 QStringLiteral("ShowAppTypeWinRT"), QStringLiteral("ShowAppTypeUWP"),
                                                 QStringLiteral("BackgroundUpdateCheckEnabled"), QStringLiteral("AppTheme")};
        // forget of an unknown id is checked only for its shape, one Removed member, not for its
        // value.
        QTest::newRow("forget") << QStringList{QStringLiteral("forget"), QStringLiteral("x")}
                                << QStringList{QStringLiteral("Removed")};
    }

    void jsonShapes()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, keys);
        arguments.replaceInStrings(QStringLiteral("$BASE"), _base);

        const Json::Value document = JsonOf(arguments);
        // For arrays only the first element is checked, so every row here must produce at least
        // one record.
        const Json::Object object = document.IsArray() ? (*document.GetArray().begin()).GetObject() : document.GetObject();
        QCOMPARE(Keys(object), keys);
    }

    void catalogRecords()
    {
        // The catalog's record: an unset text is null, an empty one "".
        const Json::Value found = JsonOf({QStringLiteral("search"), QStringLiteral("  POCKET ")});
        // The query is trimmed and matched without case, so "  POCKET " finds exactly the one
        // notes record.
        QCOMPARE(found.GetArray().Size(), std::size_t(1));
        const Json::Object listed = (*found.GetArray().begin()).GetObject();
        // An unset text prints as null while a set but empty one prints as "", so a reader can
        // tell the two apart.
        QVERIFY(listed.Get("Banner").IsNull());
        QVERIFY(listed.Get("CertificateUrl").IsNull());
        QCOMPARE(listed.Get("Description").GetString(), QString());
        // The icon address points at this server, which shows CopyRepository's rewrite reached the
        // index.
        QCOMPARE(listed.Get("Icon").GetString(), _base + QStringLiteral("/apps/notes/icon.png"));

        // After the details page's merge: entry.json's versions, newest first, and its images.
        const Json::Object shown = JsonOf({QStringLiteral("show"), QStringLiteral("notes")}).GetObject();
        // show merges entry.json into the record, which supplies the banner the catalog lacked.
        QCOMPARE(shown.Get("Banner").GetString(), _base + QStringLiteral("/apps/notes/banner.png"));
        QStringList versions;
        for (const Json::Value version : shown.Get("Versions").GetArray()) {
            // Each version record has exactly these two members, in this order.
            QCOMPARE(Keys(version.GetObject()), (QStringList{QStringLiteral("Version"), QStringLiteral("DownloadUrl")}));
            versions.append(version.GetObject().Get("Version").GetString());
        }
        QCOMPARE(versions, (QStringList{QStringLiteral("1.2.0"), QStringLiteral("1.1.0"), QStringLiteral("1.0.0")}));
        // The description is the entry's Markdown text, so it starts with its level-one heading.
        QVERIFY(shown.Get("Description").GetString().startsWith(QLatin1String("# Pocket Notes")));

        const Json::Value categories = JsonOf({QStringLiteral("categories")});
        QStringList keys;
        for (const Json::Value category : categories.GetArray())
            keys.append(category.GetObject().Get("Key").GetString());
        // For this sample, games is listed first and other last.
        QCOMPARE(keys.first(), QStringLiteral("games"));
        QCOMPARE(keys.last(), QStringLiteral("other"));
        QCOMPARE(keys.count(QStringLiteral("games")), 1); // "games" and "Games" are one category

        // Applications of a category come in catalog order: tiletris, then pixel-dungeon.
        QCOMPARE(Ids(Cli({QStringLiteral("--json"), QStringLiteral("category"), QStringLiteral("games")}).Out),
                 (QStringList{QStringLiteral("tiletris"), QStringLiteral("pixel-dungeon")}));
        // --filter is trimmed and matched without case within the chosen category.
        QCOMPARE(Ids(Cli({QStringLiteral("--json"), QStringLiteral("category"), QStringLiteral("games"),
                          QStringLiteral("--filter"), QStringLiteral(" TILE ")})
                         .Out),
                 QStringList{QStringLiteral("tiletris")});
        QVERIFY(Ids(Cli({QStringLiteral("--json"), QStringLiteral("category"), QStringLiteral("other")}).Out)
                    .contains(QStringLiteral("qr-scanner"))); // an empty category lists under "other"
        // A query of spaces only finds nothing rather than every application.
        QCOMPARE(Ids(Cli({QStringLiteral("--json"), QStringLiteral("search"), QStringLiteral("   ")}).Out),
                 QStringList{});
    }

    // --best-first: the same records, best matches first, words in any order and a slip forgiven; without it the
    // search is the plain one.
    void bestFirstSearch()
    {
        // Runs a JSON search with the given arguments and keeps only the ids, in result order.
        const auto ids = [this](QStringList arguments) {
            return Ids(Cli(QStringList{QStringLiteral("--json"), QStringLiteral("search")} + arguments).Out);
        };
        // The plain search needs the words in their order, so the swapped words find nothing.
        QCOMPARE(ids({QStringLiteral("dungeon pixel")}), QStringList{});
        QCOMPARE(ids({QStringLiteral("--best-first"), QStringLiteral("dungeon pixel")}),
                 QStringList{QStringLiteral("pixel-dungeon")});
        // A misspelled word still ranks the weather application first. The flag may also come
        // after the query.
        QCOMPARE(ids({QStringLiteral("lumen wether"), QStringLiteral("--best-first")}).value(0),
                 QStringLiteral("lumen-weather"));
        // A name first; every record the plain search finds is among them.
        const QStringList plain = ids({QStringLiteral("run")});
        const QStringList best = ids({QStringLiteral("--best-first"), QStringLiteral("run")});
        QCOMPARE(best.value(0), QStringLiteral("pixel-dungeon"));
        // Ranking may add records but must not drop any that the plain search found.
        for (const QString& id : plain)
            QVERIFY2(best.contains(id), qPrintable(id));
        // The same JSON shape as the plain search's.
        const Json::Value found = JsonOf({QStringLiteral("search"), QStringLiteral("--best-first"), QStringLiteral("POCKET")});
        const Json::Value plainFound = JsonOf({QStringLiteral("search"), QStringLiteral("POCKET")});
        QCOMPARE(found.GetArray().Size(), std::size_t(1));
        // Both searches must print records with the same member names in the same order.
        QCOMPARE(Keys((*found.GetArray().begin()).GetObject()), Keys((*plainFound.GetArray().begin()).GetObject()));
    }

    void repositories()
    {
        // The second sample, in the apps-list shape, is served below the first by the same server.
        const QString second = _base + QStringLiteral("/apps-shape");
        // The address is given with /index.json and a trailing space. The stored Url shows both
        // are removed before saving.
        Json::Value registry = JsonOf({QStringLiteral("repo"), QStringLiteral("add"), second + QStringLiteral("/index.json ")});
        QCOMPARE(registry.GetArray().Size(), std::size_t(2));
        // The new repository is stored after the system one, so ++begin() steps to it.
        const Json::Object added = (*++registry.GetArray().begin()).GetObject();
        QCOMPARE(added.Get("Url").GetString(), second);
        QCOMPARE(added.Get("Name").GetString(), QStringLiteral("Velmora Samples (apps list)"));

        // The "apps" shape lists its applications, the one without an id under its title.
        const QStringList found = Ids(Cli({QStringLiteral("--json"), QStringLiteral("search"), QStringLiteral("every morning")}).Out);
        // The application without an id is listed with its title as its id.
        QCOMPARE(found, QStringList{QStringLiteral("Word of the Day")});

        const Json::Object info =
            JsonOf({QStringLiteral("repo"), QStringLiteral("info"), second + QStringLiteral("/")}).GetObject();
        QCOMPARE(info.Get("Url").GetString(), second);
        QCOMPARE(info.Get("Creator").GetString(), QStringLiteral("Velmora project"));
        QCOMPARE(info.Get("LastUpdated").GetString(), QStringLiteral("2025-01-15"));
        // The info request for the index carries a numeric v= query at the end, which the pattern
        // requires of the last request.
        QVERIFY(_server->Requests().last().contains(QRegularExpression(QStringLiteral("/index\\.json\\?v=\\d+$"))));

        // With the index answering 404, info still prints a record. Creator and LastUpdated both
        // fall back to the load error text.
        _server->Route(QStringLiteral("/apps-shape/index.json"), TestServer::Answer(404, "Not Found"));
        const Json::Object failed = JsonOf({QStringLiteral("repo"), QStringLiteral("info"), second}).GetObject();
        QCOMPARE(failed.Get("Creator").GetString(), En("LoadInfoErrorText"));
        QCOMPARE(failed.Get("LastUpdated").GetString(), En("LoadInfoErrorText"));

        registry = JsonOf({QStringLiteral("repo"), QStringLiteral("remove"), second});
        QCOMPARE(registry.GetArray().Size(), std::size_t(1));
        QCOMPARE((*registry.GetArray().begin()).GetObject().Get("Url").GetString(), _base);
        // Removal is saved: the registry file no longer names the second repository.
        QVERIFY(!ReadFile(_data->filePath(QStringLiteral("repositories.json"))).contains("apps-shape"));
    }

    // A repository whose index declares more than Velmora reads is refused unread and named on standard error; the
    // other repositories are listed as ever.
    void tooLargeRepositoryIsNamed()
    {
        // The response declares 300 MiB but carries only two bytes. The refusal must rest on the
        // declared length, since the body itself is tiny.
        TestServer::Response huge;
        huge.Body = "{}";
        huge.DeclaredLength = 300LL * 1024 * 1024;
        _server->Route(QStringLiteral("/huge/index.json"), huge);
        const QString url = _base + QStringLiteral("/huge");
        QFile registry(_data->filePath(QStringLiteral("repositories.json")));
        QVERIFY(registry.open(QIODevice::WriteOnly));
        // The registry is written by hand, with the system repository first and the large one
        // named Huge, so the message can name it.
        registry.write("[{\"url\":\"" + _base.toUtf8() + "\"},{\"url\":\"" + url.toUtf8() + "\",\"name\":\"Huge\"}]");
        registry.close();
        const Result result = Cli({QStringLiteral("--json"), QStringLiteral("categories")});
        QCOMPARE(result.Exit, 0);
        // Categories still come from the system repository, and the exit status stays 0.
        QVERIFY(Json::Parse(result.Out).GetArray().Size() > 0);
        // Standard error must be exactly this one line. %1 supplies both the repository address
        // and the start of the index path.
        QCOMPARE(result.Err, QStringLiteral("velmora-cli: Huge (%1): %1/index.json is 300 MiB, more than the 256 MiB "
                                            "Velmora reads\n").arg(url));
    }

    // A repository that cannot be reached is shown from its last good read, exactly as it was, and named on standard
    // error with the age of its copy; one that answers no (a 404) is not.
    void offlineShowsSavedCopy_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("shown");
        QTest::newRow("connection refused") << QStringLiteral("refused") << true;
        QTest::newRow("unknown name") << QStringLiteral("dns") << true;
        QTest::newRow("server error 503") << QStringLiteral("503") << true;
        // A 404 is an answer, not an outage, so no saved copy is used for it.
        QTest::newRow("not found 404") << QStringLiteral("404") << false;
    }
    void offlineShowsSavedCopy()
    {
        QFETCH(QString, failure);
        QFETCH(bool, shown);
        // A server of its own, so the refused case can destroy it without touching the shared one.
        auto server = std::make_unique<TestServer>();
        server->SetRoot(_repo);
        const QString url = server->BaseUrl();
        QFile registry(_data->filePath(QStringLiteral("repositories.json")));
        QVERIFY(registry.open(QIODevice::WriteOnly));
        registry.write("[{\"url\":\"" + url.toUtf8() + "\",\"name\":\"Samples\"}]");
        registry.close();
        const QStringList categories{QStringLiteral("--json"), QStringLiteral("categories")};
        const QStringList search{QStringLiteral("--json"), QStringLiteral("search"), QStringLiteral("e")};
        // Two online runs first, so a last good read of the repository is saved before the failure
        // is set up.
        const Result onlineCategories = Cli(categories);
        const Result onlineSearch = Cli(search);
        // Online, nothing is said on standard error.
        QCOMPARE(onlineCategories.Err, QString());
        QVERIFY(Json::Parse(onlineCategories.Out).GetArray().Size() > 0);
        QVERIFY(Json::Parse(onlineSearch.Out).GetArray().Size() > 0);

        if (failure == QLatin1String("dns")) {
            // Sent on to a name that no resolver knows, without leaving the machine.
            TestServer::Response away = TestServer::Answer(302, QByteArray());
            // The redirect leads to a name under a domain reserved never to resolve. The lookup
            // fails without any outside network.
            away.Location = "http://velmora-offline.invalid/index.json";
            server->Route(QStringLiteral("/index.json"), away);
        } else if (failure == QLatin1String("404") || failure == QLatin1String("503"))
            server->Route(QStringLiteral("/index.json"), TestServer::Answer(failure.toInt(), "unavailable"));
        else
            server.reset(); // its port now refuses connections

        const Result offlineCategories = Cli(categories);
        const Result offlineSearch = Cli(search);
        QCOMPARE(offlineCategories.Exit, 0);
        QCOMPARE(offlineSearch.Exit, 0);
        if (shown) {
            // Output equal byte for byte shows the saved copy is shown unchanged.
            QCOMPARE(offlineCategories.Out, onlineCategories.Out);
            QCOMPARE(offlineSearch.Out, onlineSearch.Out);
            // The age is whatever passed since the online read: not asserted.
            const QRegularExpression line(
                QStringLiteral("^velmora-cli: offline: Samples \\(%1\\) shown as saved (just now|\\d+ minutes? ago)\n$")
                    .arg(QRegularExpression::escape(url)));
            QVERIFY2(line.match(offlineCategories.Err).hasMatch(), qPrintable(offlineCategories.Err));
            QVERIFY2(line.match(offlineSearch.Err).hasMatch(), qPrintable(offlineSearch.Err));
        } else {
            // After a 404 the repository contributes nothing, and no offline notice is printed.
            QVERIFY(Json::Parse(offlineCategories.Out).GetArray().Size() == 0);
            QVERIFY(Json::Parse(offlineSearch.Out).GetArray().Size() == 0);
            QVERIFY(!offlineCategories.Err.contains(QLatin1String("offline")));
        }
    }

    // Names from a repository reach the terminal without their control characters.
    void terminalSafeText()
    {
        // The repository name carries a terminal title sequence ending in BEL, and the application
        // title carries a screen-clearing sequence.
        _server->RouteJson(QStringLiteral("/odd/index.json"),
                           J("{'repo_name':'\\u001b]0;title\\u0007Odd','creator':'c','last_updated':'u',"
                             "'apps':[{'id':'odd','title':'\\u001b[2Jcleared'}]}"));
        QCOMPARE(Cli({QStringLiteral("repo"), QStringLiteral("add"), _base + QStringLiteral("/odd")}).Exit, 0);
        for (const QStringList& command : {QStringList{QStringLiteral("repos")},
                                           QStringList{QStringLiteral("search"), QStringLiteral("cleared")}}) {
            const Result result = Cli(command);
            QCOMPARE(result.Exit, 0);
            // Neither ESC nor BEL may reach the plain output of either listing.
            QVERIFY(!result.Out.contains('\x1b') && !result.Out.contains('\x07'));
            QVERIFY(result.Out.contains("\xEF\xBF\xBD")); // U+FFFD in their place
        }
        // JSON keeps the text, escaped
        QVERIFY(Cli({QStringLiteral("--json"), QStringLiteral("repos")}).Out.contains("\\u001b]0;title"));
    }

    // Install an old version, find its update, install that, forget the application.
    void installUpdateForget()
    {
        const QString launcher = _launcher;
        // Installing the oldest version leaves a tracked record that the update check later finds
        // out of date.
        Json::Object installed = JsonOf({QStringLiteral("install"), QStringLiteral("notes"), QStringLiteral("--version"),
                                         QStringLiteral("1.0.0"), QStringLiteral("--launcher"), launcher})
                                     .GetObject();
        // Packages land in the packages folder of the data folder, under the file name of the
        // download address.
        const QString oldFile = QDir(_data->filePath(QStringLiteral("packages"))).filePath(QStringLiteral("pocket-notes_1.0.0.appx"));
        // An install reports exactly File, Launched and Recorded.
        QCOMPARE(Keys(installed), (QStringList{QStringLiteral("File"), QStringLiteral("Launched"), QStringLiteral("Recorded")}));
        QCOMPARE(installed.Get("File").GetString(), oldFile);
        // Launched means the launcher succeeded, and Recorded means the install was tracked.
        QVERIFY(installed.Get("Launched").GetBoolean());
        QVERIFY(installed.Get("Recorded").GetBoolean());
        // The downloaded bytes equal the sample package that was served.
        QCOMPARE(ReadFile(oldFile), ReadFile(_repo + QStringLiteral("/apps/notes/pocket-notes_1.0.0.appx")));

        // A file name with spaces reaches the launcher as one argument.
        installed = JsonOf({QStringLiteral("install"), QStringLiteral("lumen-weather"), QStringLiteral("--launcher"),
                            launcher})
                        .GetObject();
        // The file name keeps its spaces on disk.
        const QString spaced = QDir(_data->filePath(QStringLiteral("packages"))).filePath(QStringLiteral("Lumen Weather 2.1.appx"));
        QCOMPARE(installed.Get("File").GetString(), spaced);
        // Two lines in install order. The spaced path arriving whole shows it was passed as one
        // argument.
        QCOMPARE(Launched(), oldFile + QLatin1Char('\n') + spaced + QLatin1Char('\n'));

        Json::Value tracked = JsonOf({QStringLiteral("installed")});
        // Installed applications are listed in install order, notes first.
        QCOMPARE(tracked.GetArray().Size(), std::size_t(2));
        const Json::Object notes = (*tracked.GetArray().begin()).GetObject();
        QCOMPARE(Keys(notes), TrackedKeys);
        QCOMPARE(notes.Get("InstalledVersion").GetString(), QStringLiteral("1.0.0"));
        QCOMPARE(notes.Get("RepositoryUrl").GetString(), _base);
        // The label in the interface's language: English here, the fixed Russian one in the Russian interface.
        QCOMPARE(notes.Get("InstalledVersionText").GetString(), QStringLiteral("Version: 1.0.0"));
        // --lang ru-RU changes only the label text of the same record.
        QCOMPARE((*JsonOf({QStringLiteral("--lang"), QStringLiteral("ru-RU"), QStringLiteral("installed")})
                       .GetArray()
                       .begin())
                     .GetObject()
                     .Get("InstalledVersionText")
                     .GetString(),
                 QStringLiteral("Версия: 1.0.0"));
        // The install date has the form of an ISO date and time with seven fraction digits. Only
        // its start is matched.
        QVERIFY(notes.Get("InstallDate").GetString().contains(
            QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{7}"))));

        const Json::Value updates = JsonOf({QStringLiteral("updates")});
        QCOMPARE(updates.GetArray().Size(), std::size_t(1));
        const Json::Object update = (*updates.GetArray().begin()).GetObject();
        // An update record is the tracked record followed by NewVersion and VersionProgress.
        QCOMPARE(Keys(update), TrackedKeys + QStringList({QStringLiteral("NewVersion"), QStringLiteral("VersionProgress")}));
        // The progress label joins the installed version and the newest one with an arrow.
        QCOMPARE(update.Get("VersionProgress").GetString(), QStringLiteral("1.0.0 ➔ 1.2.0"));

        const Json::Object updated =
            JsonOf({QStringLiteral("update"), QStringLiteral("notes"), QStringLiteral("--launcher"), launcher}).GetObject();
        const QString newFile = QDir(_data->filePath(QStringLiteral("packages"))).filePath(QStringLiteral("pocket-notes_1.2.0.appx"));
        // update downloads the newest version, 1.2.0, and records it.
        QCOMPARE(updated.Get("File").GetString(), newFile);
        QVERIFY(updated.Get("Recorded").GetBoolean());
        QVERIFY(Launched().endsWith(newFile + QLatin1Char('\n')));
        tracked = JsonOf({QStringLiteral("installed")});
        // The second record now holds 1.2.0, so after the update notes comes after lumen-weather.
        QCOMPARE((*++tracked.GetArray().begin()).GetObject().Get("InstalledVersion").GetString(), QStringLiteral("1.2.0"));
        // A second update finds nothing newer and fails with status 1.
        QCOMPARE(Cli({QStringLiteral("update"), QStringLiteral("notes"), QStringLiteral("--launcher"), launcher}).Exit, 1);

        const Json::Object forgotten = JsonOf({QStringLiteral("forget"), QStringLiteral("notes")}).GetObject();
        // Removed counts the dropped records: one here, leaving only lumen-weather.
        QCOMPARE(forgotten.Get("Removed").GetNumber(), 1.0);
        QCOMPARE(Ids(Cli({QStringLiteral("--json"), QStringLiteral("installed")}).Out),
                 QStringList{QStringLiteral("lumen-weather")});
    }

    // A catalog record whose version list broke off midway keeps its versions in feed order; the page's chooser
    // still offers them newest first, and only them.
    void installChoosesAmongOfferedVersions()
    {
        // The versions array ends in a number instead of a record, and the two records before it
        // are still offered. $B is replaced below with this repository's address.
        QByteArray index = J("{'repo_name':'Broken','creator':'c','last_updated':'u','apps':[{'id':'multi',"
                             "'title':'Multi','version':'3.0','download_url':'$B/pkg-3.0.appx','versions':["
                             "{'version':'1.0','download_url':'$B/pkg-1.0.appx'},"
                             "{'version':'2.0','download_url':'$B/pkg-2.0.appx'},7]}]}");
        index.replace("$B", (_base + QStringLiteral("/broken")).toUtf8());
        _server->RouteJson(QStringLiteral("/broken/index.json"), index);
        // Every package, 3.0 included, is served, so the zero request count at the end proves 3.0
        // was never asked for.
        for (const char* version : {"1.0", "2.0", "3.0"})
            _server->Route(QStringLiteral("/broken/pkg-%1.appx").arg(QLatin1String(version)),
                           TestServer::Answer(200, QByteArray("PK\x03\x04", 4) + version)); // a zip's start
        QCOMPARE(Cli({QStringLiteral("repo"), QStringLiteral("add"), _base + QStringLiteral("/broken")}).Exit, 0);

        const Json::Object installed = JsonOf({QStringLiteral("install"), QStringLiteral("multi"),
                                               QStringLiteral("--launcher"), _launcher})
                                           .GetObject();
        // Without --version the newest offered version, 2.0, is chosen, not the entry's own 3.0.
        QCOMPARE(installed.Get("File").GetString(), _data->filePath(QStringLiteral("packages/pkg-2.0.appx")));
        const Result other = Cli({QStringLiteral("install"), QStringLiteral("multi"), QStringLiteral("--version"),
                                  QStringLiteral("3.0"), QStringLiteral("--launcher"), _launcher});
        // Asking for 3.0, which only the entry itself names, is a usage error.
        QCOMPARE(other.Exit, 2);
        QCOMPARE(_server->RequestCount(QStringLiteral("/broken/pkg-3.0.appx")), 0);
    }

    // A checksum beside the package's address, in the entry or in its version: a wrong one fails with exit 1 and
    // a message naming the checksum, and nothing is launched, recorded or left in the packages folder.
    void installChecksTheChecksum_data()
    {
        QTest::addColumn<QByteArray>("entry"); // $B is the repository, $SUM the checksum
        QTest::addColumn<QString>("sum");      // "right", "wrong" or ""
        QTest::newRow("entry, right") << J("'download_url':'$B/pkg.appx','sha256':'$SUM'") << "right";
        QTest::newRow("entry, wrong") << J("'download_url':'$B/pkg.appx','sha256':'$SUM'") << "wrong";
        QTest::newRow("version, right") << J("'versions':[{'version':'1.0','download_url':'$B/pkg.appx','sha256':'$SUM'}]")
                                        << "right";
        QTest::newRow("version, wrong") << J("'versions':[{'version':'1.0','download_url':'$B/pkg.appx','sha256':'$SUM'}]")
                                        << "wrong";
        // Without a checksum the package installs unchecked.
        QTest::newRow("none") << J("'download_url':'$B/pkg.appx'") << "";
    }

    void installChecksTheChecksum()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QString, sum);
        const QByteArray package = QByteArray("PK\x03\x04", 4) + "checked package"; // a zip's start
        // The right checksum is the hex SHA-256 of exactly the served bytes.
        const QByteArray right = QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex();
        QByteArray index = J("{'repo_name':'Sums','creator':'c','last_updated':'u','apps':[{'id':'summed',"
                             "'title':'Summed','version':'1.0',") + entry + "}]}";
        index.replace("$B", (_base + QStringLiteral("/sums")).toUtf8());
        // The right sum is inserted upper-case, so the match must ignore case. The wrong one is 64
        // e characters: the length of a digest, but a different value.
        index.replace("$SUM", sum == u"right" ? right.toUpper() : QByteArray(64, 'e'));
        _server->RouteJson(QStringLiteral("/sums/index.json"), index);
        _server->Route(QStringLiteral("/sums/pkg.appx"), TestServer::Answer(200, package));
        QCOMPARE(Cli({QStringLiteral("repo"), QStringLiteral("add"), _base + QStringLiteral("/sums")}).Exit, 0);

        const Result result = Cli({QStringLiteral("install"), QStringLiteral("summed"), QStringLiteral("--launcher"), _launcher});
        const QString packages = _data->filePath(QStringLiteral("packages"));
        // The right and the none rows must both launch the package and leave its exact bytes.
        if (sum != u"wrong") {
            QCOMPARE(result.Exit, 0);
            QCOMPARE(Launched(), QDir(packages).filePath(QStringLiteral("pkg.appx")) + QLatin1Char('\n'));
            QCOMPARE(ReadFile(QDir(packages).filePath(QStringLiteral("pkg.appx"))), package);
            return;
        }
        QCOMPARE(result.Exit, 1);
        QVERIFY2(result.Err.contains(QLatin1String("SHA-256 checksum does not match")), qPrintable(result.Err));
        QVERIFY(Launched().isEmpty());
        // Either no record file exists, or it lists no applications.
        QVERIFY(!QFile::exists(_data->filePath(QStringLiteral("installed_apps.json")))
                || Ids(Cli({QStringLiteral("--json"), QStringLiteral("installed")}).Out).isEmpty());
        // Hidden files are listed too, so a leftover partial download would fail the check.
        QCOMPARE(QDir(packages).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void launcherFailureRecordsNothing()
    {
        // false is a launcher that exits with status 1 at once.
        const Result result = Cli({QStringLiteral("install"), QStringLiteral("atlas"), QStringLiteral("--launcher"),
                                   QStringLiteral("false")});
        QCOMPARE(result.Exit, 1);
        // Standard error holds only the launch error text.
        QCOMPARE(result.Err.trimmed(), En("LaunchInstallErrorMessage"));
        QVERIFY(!QFile::exists(_data->filePath(QStringLiteral("installed_apps.json")))
                || Ids(Cli({QStringLiteral("--json"), QStringLiteral("installed")}).Out).isEmpty());
        // the package itself was downloaded whole
        QCOMPARE(ReadFile(_data->filePath(QStringLiteral("packages/atlas_1.0.appx"))),
                 ReadFile(_repo + QStringLiteral("/apps/atlas/atlas_1.0.appx")));
    }

    // Ctrl+C (or SIGTERM) during a download cancels it: "cancelled" on standard error, status 130, nothing recorded
    // and no file left in the packages folder.
    void signalCancelsDownload_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
    }

    void signalCancelsDownload()
    {
        QFETCH(int, signal);
        const QString path = QStringLiteral("/apps/atlas/atlas_1.0.appx");
        // 400000 bytes in 1000-byte chunks sent 50 ms apart take about 20 seconds. That leaves
        // ample time to signal in the middle of the download.
        TestServer::Response slow = TestServer::Answer(200, QByteArray(400000, 'p'));
        slow.ContentType = "application/octet-stream";
        slow.ETag = "\"atlas\"";
        slow.ChunkSize = 1000;
        slow.ChunkDelayMs = 50;
        _server->Route(path, slow);

        // Started directly rather than through Cli, so the test holds the process and can signal
        // it while it runs.
        QProcess process;
        process.start(QStringLiteral(VELMORA_CLI),
                      {QStringLiteral("--data-dir"), _data->path(), QStringLiteral("--system-repo"), _base,
                       QStringLiteral("install"), QStringLiteral("atlas"), QStringLiteral("--launcher"), _launcher});
        // The signal waits until the package request has reached the server.
        QTRY_VERIFY_WITH_TIMEOUT(_server->RequestCount(path) == 1, 30000);
        QTest::qWait(300); // some of the body has arrived
        QCOMPARE(::kill(pid_t(process.processId()), signal), 0);
        QTRY_VERIFY_WITH_TIMEOUT(process.state() == QProcess::NotRunning, 30000);

        // A normal exit with 130 shows the CLI handled the signal and exited itself, rather than
        // being killed by it.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 130);
        QVERIFY(QString::fromUtf8(process.readAllStandardError()).contains(QLatin1String("cancelled")));
        QVERIFY(Launched().isEmpty());
        // Nothing is recorded, not even an empty record file.
        QVERIFY(!QFile::exists(_data->filePath(QStringLiteral("installed_apps.json"))));
        QCOMPARE(QDir(_data->filePath(QStringLiteral("packages"))).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void xapSaving()
    {
        // The save folder's name has a space, and the folder does not exist yet.
        const QString folder = _data->filePath(QStringLiteral("saved packages"));
        const Json::Object saved =
            JsonOf({QStringLiteral("install"), QStringLiteral("tiletris"), QStringLiteral("--save-dir"), folder,
                    QStringLiteral("--launcher"), _launcher})
                .GetObject();
        // A saved xap reports exactly File and Saved, instead of Launched and Recorded.
        QCOMPARE(Keys(saved), (QStringList{QStringLiteral("File"), QStringLiteral("Saved")}));
        QCOMPARE(saved.Get("File").GetString(), QDir(folder).filePath(QStringLiteral("tiletris_1.0.xap")));
        QVERIFY(saved.Get("Saved").GetBoolean());
        // The saved file equals the sample's .xap package byte for byte.
        QCOMPARE(ReadFile(saved.Get("File").GetString()), ReadFile(_repo + QStringLiteral("/apps/tiletris/tiletris_1.0.xap")));
        // Saving is not installing: nothing is launched or tracked.
        QVERIFY(Launched().isEmpty());
        QVERIFY(Ids(Cli({QStringLiteral("--json"), QStringLiteral("installed")}).Out).isEmpty());
    }

    void settingsRoundTrip()
    {
        QCOMPARE(Cli({QStringLiteral("set"), QStringLiteral("ShowAppTypeUWP"), QStringLiteral("false")}).Exit, 0);
        const Json::Object settings = JsonOf({QStringLiteral("set"), QStringLiteral("AppLanguage"), QStringLiteral("ru-RU")})
                                          .GetObject();
        QCOMPARE(settings.Get("AppLanguage").GetString(), QStringLiteral("ru-RU"));
        // The earlier set stays in effect: each set changes one value and keeps the others.
        QVERIFY(!settings.Get("ShowAppTypeUWP").GetBoolean());
        QVERIFY(settings.Get("ShowAppTypeWinRT").GetBoolean());
        // Background update checks stay off, since nothing set them.
        QVERIFY(!settings.Get("BackgroundUpdateCheckEnabled").GetBoolean());
        // stored as a boolean, and the saved language applies to the next run
        QVERIFY(ReadFile(_data->filePath(QStringLiteral("settings.json"))).contains("\"ShowAppTypeUWP\":false"));
        // A plain search in the next run shows whether the saved settings and language were
        // applied.
        const Result search = Cli({QStringLiteral("search"), QStringLiteral("notes")});
        QVERIFY2(search.Out.contains(Platform::ResourceLoader::GetStringForLanguage(QStringLiteral("CliNoApps"),
                                                                                  QStringLiteral("ru-RU"))
                                         .toUtf8()),
                 search.Out.constData()); // the uwp application is hidden, the text is Russian
    }

    // The colour theme takes one of its three values, is stored as a text and shows in the settings.
    void themeSetting_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("shown");
        QTest::newRow("dark") << QStringLiteral("dark") << 0 << QStringLiteral("dark");
        QTest::newRow("light") << QStringLiteral("light") << 0 << QStringLiteral("light");
        QTest::newRow("system") << QStringLiteral("system") << 0 << QStringLiteral("system");
        // An unknown theme is rejected and leaves the stored value alone, so the default "system"
        // still shows.
        QTest::newRow("unknown value is a usage error") << QStringLiteral("blue") << 2 << QStringLiteral("system");
    }
    void themeSetting()
    {
        QFETCH(QString, value);
        QFETCH(int, exit);
        QFETCH(QString, shown);
        QCOMPARE(Cli({QStringLiteral("set"), QStringLiteral("AppTheme"), value}).Exit, exit);
        const Json::Object settings = JsonOf({QStringLiteral("settings")}).GetObject();
        QCOMPARE(settings.Get("AppTheme").GetString(), shown);
        if (exit == 0)
            QVERIFY(ReadFile(_data->filePath(QStringLiteral("settings.json"))).contains("\"AppTheme\":\"" + value.toUtf8() + '"'));
    }

    // A damaged file of the local folder is kept aside (renamed, never deleted) and the user is told once on
    // standard error; the command's exit status stays as it is, and a record that cannot be read costs only itself.
    void damagedLocalFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QStringList>("survivors"); // what is read afterwards

        const QStringList installed{QStringLiteral("installed")};
        const QStringList settings{QStringLiteral("settings")};
        const QStringList repos{QStringLiteral("repos")};
        // Leading bytes that are not UTF-8, followed by unbalanced brackets.
        const QByteArray garbage = QByteArray("\x00\xff\xfe", 3) + QByteArray(" garbage {{{ [[[");
        QTest::newRow("installed truncated") << "installed_apps.json" << "file"
                                             << J("[{'id':'a','name':'A','version':'1'},{'id':'b','na") << installed
                                             << QStringList{};
        QTest::newRow("installed garbage") << "installed_apps.json" << "file" << garbage << installed << QStringList{};
        // Records with a numeric version, a bare number, or a list as the name are dropped.
        // Records a and c survive even though a has no name.
        QTest::newRow("installed wrong kinds")
            << "installed_apps.json" << "file"
            << J("[{'id':'a','version':'1'},{'id':'b','version':2},{'id':'c','version':'3'},5,{'id':'d','name':['x']}]")
            << installed << QStringList{QStringLiteral("a"), QStringLiteral("c")};
        // A FIFO with no writer blocks an open for reading, so this row hangs if the CLI opens it
        // like a regular file.
        QTest::newRow("installed FIFO") << "installed_apps.json" << "fifo" << QByteArray() << installed << QStringList{};
        QTest::newRow("installed directory") << "installed_apps.json" << "directory" << QByteArray() << installed
                                             << QStringList{};
        QTest::newRow("settings truncated") << "settings.json" << "file" << J("{'ShowAppTypeUWP':false,'AppLa")
                                            << settings << QStringList{};
        QTest::newRow("settings garbage") << "settings.json" << "file" << garbage << settings << QStringList{};
        // The wrong kind for one setting and null for another drop only those values, while
        // ShowAppTypeUWP=false survives.
        QTest::newRow("settings wrong kinds") << "settings.json" << "file"
                                              << J("{'ShowAppTypeUWP':false,'ShowAppTypeWinRT':7,'AppLanguage':null}")
                                              << settings << QStringList{QStringLiteral("ShowAppTypeUWP")};
        QTest::newRow("settings FIFO") << "settings.json" << "fifo" << QByteArray() << settings << QStringList{};
        QTest::newRow("settings directory") << "settings.json" << "directory" << QByteArray() << settings
                                            << QStringList{};
        QTest::newRow("registry truncated") << "repositories.json" << "file" << J("[{'url':'http://x','name':'X'")
                                            << repos << QStringList{};
        QTest::newRow("registry garbage") << "repositories.json" << "file" << garbage << repos << QStringList{};
        QTest::newRow("registry FIFO") << "repositories.json" << "fifo" << QByteArray() << repos << QStringList{};
        QTest::newRow("registry directory") << "repositories.json" << "directory" << QByteArray() << repos
                                            << QStringList{};
    }
    void damagedLocalFiles()
    {
        QFETCH(QString, file);
        QFETCH(QString, damage);
        QFETCH(QByteArray, content);
        QFETCH(QStringList, command);
        QFETCH(QStringList, survivors);
        const QString path = _data->filePath(file);
        // Creates a named pipe in the state file's place, usable only by the owner.
        if (damage == QLatin1String("fifo")) {
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (damage == QLatin1String("directory")) {
            // A directory in the file's place, with an entry inside to show it is moved and not
            // removed.
            QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
        } else {
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(content);
        }

        const Result first = Cli(command);
        // A damaged file does not change the exit status of the command that found it.
        QCOMPARE(first.Exit, 0);
        const QString told = QStringLiteral("velmora-cli: %1 could not be read").arg(file);
        QVERIFY2(first.Err.contains(told), qPrintable(first.Err));
        // The notice appears exactly once, even if the run reads the file more than once.
        QCOMPARE(first.Err.count(told), 1);

        // For settings.json the base is "settings", so the kept copy must match
        // settings.unreadable-*.json.
        const QString base = file.section(QLatin1Char('.'), 0, 0);
        const QStringList kept = QDir(_data->path()).entryList({base + QStringLiteral(".unreadable-*.json")},
                                                              QDir::AllEntries | QDir::System | QDir::Hidden);
        QCOMPARE(kept.size(), 1);
        const QFileInfo keptInfo(_data->filePath(kept.first()));
        // A moved directory keeps its entry, a moved file keeps its bytes, and a moved FIFO is
        // still no regular file.
        if (damage == QLatin1String("directory"))
            QVERIFY(QFileInfo::exists(keptInfo.filePath() + QStringLiteral("/inside")));
        else if (damage == QLatin1String("file"))
            QCOMPARE(ReadFile(keptInfo.filePath()), content);
        else
            QVERIFY(keptInfo.exists() && !keptInfo.isFile());

        // told once: the next run finds a sound file, or none, and says nothing
        const Result second = Cli(QStringList{QStringLiteral("--json")} + command);
        QCOMPARE(second.Exit, 0);
        QVERIFY2(!second.Err.contains(QLatin1String("could not be read")), qPrintable(second.Err));
        if (file == QLatin1String("installed_apps.json")) {
            QCOMPARE(Ids(second.Out), survivors);
        } else if (file == QLatin1String("settings.json")) {
            const Json::Object values = Json::Parse(second.Out).GetObject();
            // ShowAppTypeUWP is false only when the damaged file's value survived. With no
            // survivor the default true shows.
            QCOMPARE(values.Get("ShowAppTypeUWP").GetBoolean(), survivors.isEmpty());
            QVERIFY(values.Get("ShowAppTypeWinRT").GetBoolean());
        } else {
            // A registry set aside leaves only the system repository.
            QCOMPARE(Json::Parse(second.Out).GetArray().Size(), std::size_t(1)); // the system repository again
        }
    }

    // Two programs on one folder: every change of each is kept. The installs and settings run as separate
    // processes, all at once; then the records are counted.
    void concurrentWriters()
    {
        // Twelve installs, plus four settings and one repository add below, all started at once.
        const QStringList apps{QStringLiteral("notes"),     QStringLiteral("lumen-weather"), QStringLiteral("snapframe"),
                               QStringLiteral("chatterbox"), QStringLiteral("stepcount"),    QStringLiteral("flashcards"),
                               QStringLiteral("ledger"),    QStringLiteral("beatbox"),       QStringLiteral("trailmap"),
                               QStringLiteral("pixel-dungeon"), QStringLiteral("unitconv"),   QStringLiteral("qr-scanner")};
        QList<QStringList> runs;
        for (const QString& app : apps)
            runs.append({QStringLiteral("install"), app, QStringLiteral("--launcher"), _launcher});
        // (values that hide nothing, so that every install still finds its application)
        runs.append({QStringLiteral("set"), QStringLiteral("ShowAppTypeUWP"), QStringLiteral("true")});
        runs.append({QStringLiteral("set"), QStringLiteral("ShowAppTypeWinRT"), QStringLiteral("true")});
        runs.append({QStringLiteral("set"), QStringLiteral("BackgroundUpdateCheckEnabled"), QStringLiteral("true")});
        runs.append({QStringLiteral("set"), QStringLiteral("AppLanguage"), QStringLiteral("en-US")});
        runs.append({QStringLiteral("repo"), QStringLiteral("add"), _base + QStringLiteral("/apps-shape")});

        // Processes are started without waiting for each other, so all of them share the data
        // folder at the same moment.
        std::vector<std::unique_ptr<QProcess>> processes;
        for (const QStringList& run : runs) {
            auto process = std::make_unique<QProcess>();
            process->start(QStringLiteral(VELMORA_CLI),
                           QStringList{QStringLiteral("--data-dir"), _data->path(), QStringLiteral("--system-repo"), _base}
                               + run);
            processes.push_back(std::move(process));
        }
        // the loopback server answers from this thread's event loop while the programs run
        for (const auto& process : processes) {
            // QTRY polls while running this thread's event loop, which lets the loopback server
            // keep answering.
            QTRY_VERIFY_WITH_TIMEOUT(process->state() == QProcess::NotRunning, 120000);
            // Each process must exit normally with status 0. Its standard error is shown if not.
            QVERIFY2(process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0,
                     process->readAllStandardError().constData());
        }

        QStringList installed = Ids(Cli({QStringLiteral("--json"), QStringLiteral("installed")}).Out);
        installed.sort();
        QStringList expected = apps;
        expected.sort();
        // Every install must be recorded, in whatever order the processes wrote.
        QCOMPARE(installed, expected);
        // The raw settings file holds exactly the four values that were set.
        const QStringList stored = Keys(Json::Parse(ReadFile(_data->filePath(QStringLiteral("settings.json")))).GetObject());
        QCOMPARE(QSet<QString>(stored.begin(), stored.end()),
                 (QSet<QString>{QStringLiteral("ShowAppTypeUWP"), QStringLiteral("ShowAppTypeWinRT"),
                                QStringLiteral("BackgroundUpdateCheckEnabled"), QStringLiteral("AppLanguage")}));
        // The system repository plus the one added concurrently.
        QCOMPARE(JsonOf({QStringLiteral("repos")}).GetArray().Size(), std::size_t(2));
    }

    // The sample's richest description, rendered as the details page will: every construct appears in the tree.
    void markdown()
    {
        // The English description of the sample entry is the Markdown input.
        const Json::Value entry = Json::Parse(ReadFile(_repo + QStringLiteral("/apps/notes/entry.json")));
        const QString description =
            entry.GetObject().Get("description").GetObject().Get("en").GetString();
        const QString file = _data->filePath(QStringLiteral("notes.md"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(description.toUtf8());
        out.close();

        const Result json = Cli({QStringLiteral("--json"), QStringLiteral("markdown"), file});
        QCOMPARE(json.Exit, 0);
        const Json::Object tree = Json::Parse(json.Out).GetObject();
        QCOMPARE(Keys(tree), QStringList{QStringLiteral("Blocks")});
        QSet<QString> margins;
        // Each margin is collected as its JSON text, so the expected margins compare as strings.
        for (const Json::Value block : tree.Get("Blocks").GetArray())
            margins.insert(QString::fromUtf8(block.GetObject().Get("Margin").Stringify()));
        // paragraph, headings 1 to 6, quote, list item, rule, code block
        for (const char* margin : {"[0,0,0,8]", "[0,14,0,6]", "[0,12,0,5]", "[0,10,0,4]", "[0,8,0,4]", "[0,6,0,4]",
                                   "[10,4,0,6]", "[16,0,0,4]", "[0,10,0,10]", "[0,6,0,6]"})
            QVERIFY2(margins.contains(QString::fromLatin1(margin)), margin);
        // Inline formatting must show up in the tree as these fragments.
        for (const char* part : {"\"Kind\":\"Bold\"", "\"Kind\":\"Italic\"", "\"Strikethrough\":true",
                                 "\"FontFamily\":\"Consolas\"", "\"NavigateUri\":", "\"Text\":\"offline help\""})
            QVERIFY2(json.Out.contains(part), part);

        // "-" reads the Markdown from standard input.
        const Result outline = Cli({QStringLiteral("markdown"), QStringLiteral("-")}, "> quoted **text**\n");
        QCOMPARE(outline.Exit, 0);
        // Without --json the outline form is printed. A quote becomes a paragraph with the quote's
        // margin.
        QVERIFY2(outline.Out.startsWith("Paragraph  margin 10,4,0,6\n"), outline.Out.constData());
        QVERIFY(outline.Out.contains("Bold\n"));
        // A missing file fails with status 1.
        QCOMPARE(Cli({QStringLiteral("markdown"), _data->filePath(QStringLiteral("missing.md"))}).Exit, 1);
    }

    // A signed repository: pinned when added (to the key it names, or refused for another key), its key id shown,
    // and what it serves unsigned or changed afterwards refused and said on standard error.
    void signedRepository()
    {
        // A server of its own over the signed fixture keeps this test's routes away from the
        // shared server.
        TestServer signedServer;
        signedServer.SetRoot(QStringLiteral(VELMORA_FIXTURES "/signed/repo"));
        const QString url = signedServer.BaseUrl();
        // The other public key is the second line of its .pub file.
        const QString other = QString::fromLatin1(ReadFile(QStringLiteral(VELMORA_FIXTURES "/signed/other.pub")).split('\n').at(1));
        // The expected key id is the last space-separated word of key.pub's first line.
        const QString keyId = QString::fromLatin1(ReadFile(QStringLiteral(VELMORA_FIXTURES "/signed/key.pub")).split('\n').at(0)).section(QLatin1Char(' '), -1);

        // Pinning to a key the repository is not signed with refuses the add and saves nothing.
        Result result = Cli({QStringLiteral("repo"), QStringLiteral("add"), url, QStringLiteral("--key"), other});
        QCOMPARE(result.Exit, 1);
        QVERIFY2(result.Err.contains(QStringLiteral("another key")), qPrintable(result.Err));
        QVERIFY(!ReadFile(_data->filePath(QStringLiteral("repositories.json"))).contains(url.toUtf8()));

        // Added without --key, the repository is pinned to the key it names.
        QCOMPARE(Cli({QStringLiteral("repo"), QStringLiteral("add"), url}).Exit, 0);
        result = Cli({QStringLiteral("repo"), QStringLiteral("info"), url});
        QCOMPARE(result.Exit, 0);
        QVERIFY2(QString::fromUtf8(result.Out).contains(keyId), result.Out.constData());
        const QStringList show{QStringLiteral("show"), QStringLiteral("com.example.notes"), QStringLiteral("--repo"), url};
        result = Cli(show);
        QCOMPARE(result.Exit, 0);
        QVERIFY(result.Out.contains("Signed notes."));
        // A sound signed read says nothing on standard error.
        QVERIFY2(result.Err.isEmpty(), qPrintable(result.Err));

        // the signature's server failing for a while: an outage, shown from the saved catalog and said as one
        signedServer.Route(QStringLiteral("/index.json.minisig"), TestServer::Answer(503, "Service Unavailable"));
        result = Cli(show);
        QCOMPARE(result.Exit, 0);
        QVERIFY(result.Out.contains("Signed notes."));
        const QString offline = QStringLiteral("velmora-cli: offline: Signed repository (%1) shown as saved").arg(url);
        // A 503 for the signature counts as an outage, not a refusal.
        QVERIFY2(result.Err.contains(offline) && !result.Err.contains(QLatin1String("refused")), qPrintable(result.Err));
        // Clearing the route restores the fixture's own signature for the steps that follow.
        signedServer.Clear();

        // a damaged record of signing times: kept aside and said once, the repository read as before
        {
            // A lone brace is not valid JSON.
            QFile damaged(_data->filePath(QStringLiteral("signed_timestamps.json")));
            QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
            damaged.write("{");
        }
        result = Cli(show);
        QCOMPARE(result.Exit, 0);
        QVERIFY(result.Out.contains("Signed notes."));
        // The notice appears once, and the repository is still read.
        QCOMPARE(result.Err.count(QStringLiteral("velmora-cli: signed_timestamps.json could not be read")), 1);

        // a changed entry.json: the details come from the index alone, and the refusal is said
        signedServer.Route(QStringLiteral("/apps/notes/entry.json"),
                           TestServer::Answer(200, ReadFile(QStringLiteral(VELMORA_FIXTURES "/signed/repo/apps/notes/entry.json"))
                                                       .replace("Signed notes.", "Evil notes.")));
        result = Cli(show);
        QCOMPARE(result.Exit, 0);
        // Neither the changed text nor the original is shown, since the changed entry.json is
        // refused.
        QVERIFY(!result.Out.contains("Evil notes.") && !result.Out.contains("Signed notes."));
        QVERIFY2(result.Err.contains(url + QStringLiteral("/apps/notes/entry.json was refused")), qPrintable(result.Err));

        // an unsigned index: the repository contributes nothing
        signedServer.Route(QStringLiteral("/index.json.minisig"), TestServer::Answer(404, "Not Found"));
        result = Cli(show);
        // With its index refused the repository offers nothing, so show fails with status 1.
        QCOMPARE(result.Exit, 1);
        QVERIFY2(result.Err.contains(url + QStringLiteral("/index.json was refused: it has no signature")),
                 qPrintable(result.Err));
    }

    // serve: the folder's files with their content types, and nothing outside it.
    void repoLint()
    {
        // The served samples: no error, and one document of findings.
        for (const QString& served : {_base, _base + QStringLiteral("/apps-shape")}) {
            // Both served samples lint with status 0 in JSON form.
            const Result result = Cli({QStringLiteral("--json"), QStringLiteral("repo"), QStringLiteral("lint"), served});
            QCOMPARE(result.Exit, 0);
            const Json::Object document = Json::Parse(result.Out).GetObject();
            // The document has only its findings member.
            QCOMPARE(document.Size(), std::size_t(1));
            for (const Json::Value finding : document.Get("findings").GetArray()) {
                const Json::Object object = finding.GetObject();
                // Each finding has four members, and all of them are warnings for the samples.
                QCOMPARE(object.Size(), std::size_t(4));
                QCOMPARE(object.Get("severity").GetString(), QStringLiteral("warning"));
                for (const char* key : {"rule", "where", "message"})
                    QVERIFY(!object.Get(key).GetString().isEmpty());
            }
        }
        // An error fails the run; warnings alone do not.
        const QString fixtures = QStringLiteral(VELMORA_FIXTURES "/lint/");
        // An error fails the run, and the plain report names the rule and the place.
        Result result = Cli({QStringLiteral("repo"), QStringLiteral("lint"), fixtures + QStringLiteral("address-missing")});
        QCOMPARE(result.Exit, 1);
        QVERIFY2(result.Out.contains("error [address-missing] index.json: packages.a"), result.Out.constData());
        QVERIFY(result.Out.contains("1 error(s), 0 warning(s)"));
        // A single warning leaves the exit status at 0.
        result = Cli({QStringLiteral("--json"), QStringLiteral("repo"), QStringLiteral("lint"), fixtures + QStringLiteral("unknown-category")});
        QCOMPARE(result.Exit, 0);
        QCOMPARE(Json::Parse(result.Out).GetObject().Get("findings").GetArray().Size(), std::size_t(1));
        // A folder that does not exist also fails.
        result = Cli({QStringLiteral("repo"), QStringLiteral("lint"), fixtures + QStringLiteral("no-such-folder")});
        QCOMPARE(result.Exit, 1);
    }

    // A disk that fills up (a file-size limit of each program stands in for it): every command whose change
    // cannot be saved fails with the reason, and every state file stays as it was.
    void fullDiskKeepsTheStateFiles()
    {
        // 600 bytes of padding make every state file larger than the 512-byte limit set below.
        const QString padding(600, QLatin1Char('p'));
        QVERIFY(WriteJson(_data->filePath(QStringLiteral("repositories.json")),
                          QStringLiteral("[{\"url\":\"%1\",\"name\":\"%2\",\"creator\":\"c\",\"lastUpdated\":\"d\"}]")
                              .arg(_base, padding)));
        QVERIFY(WriteJson(_data->filePath(QStringLiteral("settings.json")),
                          QStringLiteral("{\"Padding\":\"%1\",\"ShowAppTypeUWP\":true}").arg(padding)));
        for (const QString& app : {QStringLiteral("notes"), QStringLiteral("lumen-weather")})
            QCOMPARE(Cli({QStringLiteral("install"), app, QStringLiteral("--launcher"), _launcher}).Exit, 0);
        // The padding goes into each installed record's name, so installed_apps.json also exceeds
        // the limit.
        QVERIFY(WriteJson(_data->filePath(QStringLiteral("installed_apps.json")),
                          QString::fromUtf8(ReadFile(_data->filePath(QStringLiteral("installed_apps.json"))))
                              .replace(QStringLiteral("\"name\":\""), QStringLiteral("\"name\":\"") + padding)));
        const QMap<QString, QByteArray> before = StateFiles(_data->path());
        // Each state file is either absent or larger than the limit.
        for (const QByteArray& bytes : before)
            QVERIFY(bytes.isEmpty() || bytes.size() > 600);

        // Smaller than every state file, larger than a lock file or a package of the sample.
        _childSetup = [] {
            // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing
            // the program, so the CLI can report it.
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit {};
            getrlimit(RLIMIT_FSIZE, &limit);
            // Only the soft limit is lowered, to 512 bytes.
            limit.rlim_cur = 512;
            setrlimit(RLIMIT_FSIZE, &limit);
        };
        const QList<QStringList> commands{
            {QStringLiteral("repo"), QStringLiteral("add"), _base + QStringLiteral("/apps-shape")},
            {QStringLiteral("set"), QStringLiteral("ShowAppTypeWinRT"), QStringLiteral("false")},
            {QStringLiteral("set"), QStringLiteral("AppLanguage"), QStringLiteral("ru-RU")},
            {QStringLiteral("install"), QStringLiteral("snapframe"), QStringLiteral("--launcher"), _launcher},
            {QStringLiteral("forget"), QStringLiteral("notes")},
        };
        for (const QStringList& command : commands) {
            const Result result = Cli(command);
            QVERIFY2(result.Exit == 1, qPrintable(command.join(u' ') + QStringLiteral(": ") + result.Err));
            QVERIFY2(result.Err.contains(QLatin1String("File too large")), qPrintable(result.Err));
            // After each failure every state file is unchanged.
            QCOMPARE(StateFiles(_data->path()), before);
        }
        QCOMPARE(Launched().count(QLatin1Char('\n')), 3); // two before, and snapframe: handed over, not recorded
    }

    // The same on a real small disk filled to its last 4 KB (only where a tmpfs can be mounted: as root).
    void nearlyFullTmpfs()
    {
        QTemporaryDir mountPoint;
        if (!Mount({QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), QStringLiteral("size=2m"),
                    QStringLiteral("tmpfs"), mountPoint.path()}))
            QSKIP("a small tmpfs needs root and mount");
        // The tmpfs is unmounted however the test ends.
        const auto unmount = qScopeGuard([&mountPoint] { Unmount(mountPoint.path()); });
        // The runs below use the tmpfs as their data folder.
        _dataPath = mountPoint.path();
        QCOMPARE(Cli({QStringLiteral("repo"), QStringLiteral("add"), _base + QStringLiteral("/apps-shape")}).Exit, 0);
        QCOMPARE(Cli({QStringLiteral("set"), QStringLiteral("ShowAppTypeUWP"), QStringLiteral("true")}).Exit, 0);
        QCOMPARE(Cli({QStringLiteral("install"), QStringLiteral("notes"), QStringLiteral("--launcher"), _launcher}).Exit, 0);
        const QMap<QString, QByteArray> before = StateFiles(_dataPath);

        QFile filler(QDir(_dataPath).filePath(QStringLiteral("filler")));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'f');
        // Writes 4096-byte blocks until at most one block is free or a write fails.
        while (QStorageInfo(_dataPath).bytesAvailable() > 4096 && filler.write(block) == block.size() && filler.flush()) {
        }
        filler.close();
        // Exactly one block must be left, or the filling did not reach the intended state.
        QCOMPARE(QStorageInfo(_dataPath).bytesAvailable(), qint64(4096));

        for (const QStringList& command :
             QList<QStringList>{{QStringLiteral("repo"), QStringLiteral("add"), _base + QStringLiteral("/odd")},
                                {QStringLiteral("set"), QStringLiteral("ShowAppTypeWinRT"), QStringLiteral("false")},
                                {QStringLiteral("forget"), QStringLiteral("notes")}}) {
            // The odd repository is routed just before the add that needs it.
            if (command.at(1) == QLatin1String("add"))
                _server->RouteJson(QStringLiteral("/odd/index.json"),
                                   J("{'repo_name':'Odd','creator':'c','last_updated':'u','apps':[]}"));
            const Result result = Cli(command);
            QVERIFY2(result.Exit == 1, qPrintable(command.join(u' ') + QStringLiteral(": ") + result.Err));
            QVERIFY2(result.Err.contains(QLatin1String("No space left on device")), qPrintable(result.Err));
            // After each failure the state files are unchanged.
            QCOMPARE(StateFiles(_dataPath), before);
        }
    }

    // A data folder that cannot be written: reading commands work, each change says why it cannot be saved.
    void readOnlyDataFolder()
    {
        // The state is made while the folder is still writable.
        QCOMPARE(Cli({QStringLiteral("install"), QStringLiteral("notes"), QStringLiteral("--launcher"), _launcher}).Exit, 0);
        QCOMPARE(Cli({QStringLiteral("set"), QStringLiteral("AppLanguage"), QStringLiteral("en-US")}).Exit, 0);
        QTemporaryDir readOnly;
        // Holds the undo step for whichever way the folder was made read-only.
        std::optional<QScopeGuard<std::function<void()>>> restore;
        // As root, a read-only bind mount is used, because permissions alone would not stop root
        // from writing.
        if (Mount({QStringLiteral("--bind"), _data->path(), readOnly.path()})) {
            restore.emplace([path = readOnly.path()] { Unmount(path); });
            QVERIFY(Mount({QStringLiteral("-o"), QStringLiteral("remount,bind,ro"), readOnly.path()}));
            _dataPath = readOnly.path();
        } else if (geteuid() != 0) {
            // A normal user removes the folder's write bit, which is restored afterwards.
            QVERIFY(QFile::setPermissions(_data->path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            restore.emplace([path = _data->path()] {
                QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            });
        } else {
            QSKIP("a read-only folder needs mount when running as root");
        }
        // Only the bind mount sets _dataPath; otherwise the folder itself was locked.
        const QMap<QString, QByteArray> before = StateFiles(_dataPath.isEmpty() ? _data->path() : _dataPath);

        for (const QStringList& command : QList<QStringList>{{QStringLiteral("repos")},
                                                             {QStringLiteral("categories")},
                                                             {QStringLiteral("installed")},
                                                             {QStringLiteral("settings")},
                                                             {QStringLiteral("search"), QStringLiteral("notes")}}) {
            const Result result = Cli(command);
            QVERIFY2(result.Exit == 0, qPrintable(command.join(u' ') + QStringLiteral(": ") + result.Err));
            // Each reading command succeeds and prints something.
            QVERIFY(!result.Out.isEmpty());
        }
        for (const QStringList& command :
             QList<QStringList>{{QStringLiteral("set"), QStringLiteral("ShowAppTypeWinRT"), QStringLiteral("false")},
                                {QStringLiteral("set"), QStringLiteral("AppLanguage"), QStringLiteral("ru-RU")},
                                {QStringLiteral("repo"), QStringLiteral("add"), _base + QStringLiteral("/apps-shape")},
                                {QStringLiteral("forget"), QStringLiteral("notes")}}) {
            const Result result = Cli(command);
            QVERIFY2(result.Exit == 1, qPrintable(command.join(u' ') + QStringLiteral(": ") + result.Err));
            QVERIFY2(result.Err.contains(QLatin1String("cannot be written to")), qPrintable(result.Err));
        }
        // The failed changes left every state file as it was.
        QCOMPARE(StateFiles(_dataPath.isEmpty() ? _data->path() : _dataPath), before);

        // An empty folder that cannot be written starts with the system repository, unsaved.
        QTemporaryDir empty;
        // A read-only tmpfs that starts empty, tried only where mounting works.
        if (Mount({QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), QStringLiteral("ro,size=1m"),
                   QStringLiteral("tmpfs"), empty.path()})) {
            const auto unmount = qScopeGuard([&empty] { Unmount(empty.path()); });
            _dataPath = empty.path();
            const Json::Value repos = JsonOf({QStringLiteral("repos")});
            QCOMPARE(repos.GetArray().Size(), std::size_t(1));
            // Nothing was written, so the folder stays empty.
            QVERIFY(QDir(empty.path()).isEmpty());
        }
    }

    // --save-dir is for .xap packages only: another package is handed over as always, and the user is told.
    void saveDirOfAnotherPackageIsTold()
    {
        const Result result = Cli({QStringLiteral("install"), QStringLiteral("notes"), QStringLiteral("--save-dir"),
                                   _data->filePath(QStringLiteral("saved")), QStringLiteral("--launcher"), _launcher});
        QCOMPARE(result.Exit, 0);
        QVERIFY2(result.Err.contains(QLatin1String("--save-dir applies only to .xap packages")), qPrintable(result.Err));
        // The save folder is not even created.
        QVERIFY(!QFile::exists(_data->filePath(QStringLiteral("saved"))));
        // The package was launched once.
        QCOMPARE(Launched().count(QLatin1Char('\n')), 1);
    }

    // A data folder whose name is not UTF-8 is the very folder given, never another one with a changed name.
    void dataFolderNamedInOtherBytes()
    {
        // The folder name ends in two bytes that are not valid UTF-8.
        const QByteArray folder = QFile::encodeName(_data->path()) + "/data-\xff\xfe";
        QProcess shell;
        shell.setProgram(QStringLiteral("/bin/sh"));
        // printf makes the name's bytes: arguments given to QProcess would be encoded as UTF-8.
        shell.setArguments({QStringLiteral("-c"),
                            QStringLiteral("exec \"$0\" --data-dir \"$(printf '%s/data-\\377\\376' \"$1\")\" "
                                           "--system-repo \"$2\" set ShowAppTypeUWP false"),
                            QStringLiteral(VELMORA_CLI), _data->path(), _base});
        shell.start();
        QTRY_VERIFY_WITH_TIMEOUT(shell.state() == QProcess::NotRunning, 120000);
        QVERIFY2(shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0,
                 shell.readAllStandardError().constData());
        struct stat info {};
        // stat with the raw bytes confirms the files exist under the exact name given.
        QCOMPARE(::stat((folder + "/settings.json").constData(), &info), 0);
        QCOMPARE(::stat((folder + "/repositories.json").constData(), &info), 0);
        // No folder with the bytes replaced by U+FFFD was made instead.
        QVERIFY(!QFileInfo::exists(_data->filePath(QStringLiteral("data-\uFFFD\uFFFD"))));
        // (a name Qt cannot remove either)
        QProcess::execute(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("rm -rf \"$0\"/data-*"),
                                                      _data->path()});
    }

    // An address that cannot be asked fails with its own message and nothing of Qt's internals.
    void unusableAddressPrintsNoStrayWarning()
    {
        // Port 99999 is beyond the 16-bit port range, so no request can be made.
        const Result result = Cli({QStringLiteral("repo"), QStringLiteral("add"), QStringLiteral("http://127.0.0.1:99999/x")});
        QCOMPARE(result.Exit, 1);
        QVERIFY2(!result.Err.contains(QLatin1String("QFSFileEngine")), qPrintable(result.Err));
        // Exactly one line on standard error.
        QCOMPARE(result.Err.count(QLatin1Char('\n')), 1);
    }

    void serve()
    {
        QFile secret(_root.filePath(QStringLiteral("secret.txt")));
        QVERIFY(secret.open(QIODevice::WriteOnly));
        secret.write("secret");
        secret.close();
        // One symlink to a file outside the served folder and one to the folder above it. Both
        // must be refused.
        QFile::link(_root.filePath(QStringLiteral("secret.txt")), _repo + QStringLiteral("/link.txt"));
        QFile::link(_root.path(), _repo + QStringLiteral("/up"));

        QProcess process;
        // Port 0 lets the system choose a free port, and the CLI prints its address on the first
        // line.
        process.start(QStringLiteral(VELMORA_CLI), {QStringLiteral("--data-dir"), _data->path(), QStringLiteral("serve"),
                                                   _repo, QStringLiteral("--port"), QStringLiteral("0")});
        QVERIFY(process.waitForStarted());
        QByteArray first;
        // Reads until a whole first line has arrived, waiting up to 10 seconds for each read.
        while (!first.contains('\n') && process.waitForReadyRead(10000))
            first += process.readAllStandardOutput();
        const QUrl address(QString::fromUtf8(first.trimmed()));
        QCOMPARE(address.host(), QStringLiteral("127.0.0.1"));
        const quint16 port = quint16(address.port());

        RawResponse response = RawGet(port, "/index.json");
        QCOMPARE(response.Status, 200);
        QCOMPARE(response.ContentType, QByteArray("application/json; charset=utf-8"));
        QCOMPARE(response.Body, ReadFile(_repo + QStringLiteral("/index.json")));
        // Validators, and conditional requests answered 304 while the file is unchanged.
        const RawResponse full = response;
        // The ETag is a quoted value, and Last-Modified is an HTTP date ending in GMT.
        QVERIFY(full.ETag.startsWith('"'));
        QVERIFY(full.LastModified.endsWith(" GMT"));
        // Each validator sent back unchanged gets a 304 without a body.
        response = RawGet(port, "/index.json", "If-None-Match: " + full.ETag + "\r\n");
        QCOMPARE(response.Status, 304);
        QVERIFY(response.Body.isEmpty());
        response = RawGet(port, "/index.json", "If-Modified-Since: " + full.LastModified + "\r\n");
        QCOMPARE(response.Status, 304);
        // A different ETag or an older date gets the full file again.
        QCOMPARE(RawGet(port, "/index.json", "If-None-Match: \"other\"\r\n").Status, 200);
        QCOMPARE(RawGet(port, "/index.json", "If-Modified-Since: Mon, 01 Jan 2001 00:00:00 GMT\r\n").Body,
                 full.Body);
        response = RawGet(port, "/apps/notes/icon.png");
        QCOMPARE(response.ContentType, QByteArray("image/png"));
        QCOMPARE(response.Body, ReadFile(_repo + QStringLiteral("/apps/notes/icon.png")));
        response = RawGet(port, "/apps/tiletris/tiletris_1.0.xap");
        QCOMPARE(response.ContentType, QByteArray("application/x-silverlight-app"));
        // An encoded space in the path reaches the file named with spaces.
        response = RawGet(port, "/apps/lumen-weather/Lumen%20Weather%202.1.appx");
        QCOMPARE(response.Status, 200);

        // Missing files, folders, the root, dot-dot forms both raw and percent-encoded, symlinks
        // leading out, and an encoded NUL must all get 404 without the secret.
        for (const QByteArray& target : {QByteArray("/missing.json"), QByteArray("/apps"), QByteArray("/"),
                                        QByteArray("/../secret.txt"), QByteArray("/%2e%2e/secret.txt"),
                                        QByteArray("/apps/..%2f..%2f..%2fsecret.txt"), QByteArray("/link.txt"),
                                        QByteArray("/up/secret.txt"), QByteArray("/index.json%00.png")}) {
            response = RawGet(port, target);
            QVERIFY2(response.Status == 404, target.constData());
            QVERIFY(!response.Body.contains("secret"));
        }
        // The server runs until killed.
        process.kill();
        process.waitForFinished();
    }

private:
};

// A main without a GUI: the tests need an event loop but no windows.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
