/*
 * Exercises the platform layer: the HTTP client against a local TestServer, file-name cleaning,
 * state-file locks, whole-file writes, the settings store, resource strings with language
 * overrides, and the tick clock. Each test builds its own TestServer and, where it touches the
 * disk, its own TestEnvironment. Several tests change process-wide values: the client's default
 * timeout, its text limit, and the state-lock wait. They put them back afterwards, either at the
 * end of the test or through a qScopeGuard, because later tests rely on the defaults. Requests run
 * through Platform::WaitFor, either as a whole text or streamed chunk by chunk through ReadAll.
 */
#include "Platform/ApplicationLanguages.h"
#include "Platform/Async.h"
#include "Platform/Clock.h"
#include "Platform/HttpClient.h"
#include "Platform/LocalFolder.h"
#include "Platform/LocalSettings.h"
#include "Platform/ResourceLoader.h"
#include "Platform/Text.h"

#include "TestEnvironment.h"
#include "TestServer.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLockFile>
#include <QScopeGuard>
#include <QTest>
#include <QThread>

#include <zlib.h>

using namespace Velmora;
using namespace Velmora::Platform;

namespace {

// `bytes` as a gzip stream, as a server sends a body with Content-Encoding: gzip.
QByteArray Gzip(const QByteArray& bytes)
{
    // Zero-initialising the stream leaves zalloc, zfree and opaque null, so zlib uses its default
    // allocators.
    z_stream stream{};
    // A window of 15 + 16 makes zlib write a gzip header and trailer rather than a zlib wrapper; 8
    // is zlib's default memory level.
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return QByteArray();
    // deflateBound gives the most bytes the packed form can take, so one deflate call with
    // Z_FINISH always has room; the unused tail is cut off below.
    QByteArray out(qsizetype(deflateBound(&stream, uLong(bytes.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    // A single call packs everything; Z_STREAM_END means all input was consumed and the trailer
    // was written.
    const int result = deflate(&stream, Z_FINISH);
    out.truncate(qsizetype(stream.total_out));
    deflateEnd(&stream);
    // An empty array signals failure, so a broken packing can never pass for a real body.
    return result == Z_STREAM_END ? out : QByteArray();
}

// Holds what a streamed read collected, so the tests can check the declared length and the number
// of pieces as well as the bytes.
struct Download
{
    // The response's declared Content-Length; empty when the server omits it, as
    // streamedBodyWithAndWithoutLength checks.
    std::optional<qint64> length;
    QByteArray body;
    // Counts the non-empty reads; a count above one shows that the body came in more than one
    // piece.
    int chunks = 0;
};

// The URL is taken by value, so the coroutine frame keeps its own copy across each co_await.
QCoro::Task<Download> ReadAll(QString url)
{
    HttpClient client;
    auto response = co_await client.GetAsync(url);
    Download result;
    result.length = response->ContentLength();
    for (;;) {
        // Reads at most 81920 bytes at a time; an empty chunk marks the end of the body.
        const QByteArray chunk = co_await response->ReadChunkAsync(81920);
        if (chunk.isEmpty())
            break;
        result.body += chunk;
        ++result.chunks;
    }
    co_return result;
}

// Blocks until the whole text is in. An HttpError from the request reaches the caller, which the
// failure tests rely on.
QString GetText(const QString& url)
{
    HttpClient client;
    return Platform::WaitFor(client.GetStringAsync(url));
}

} // namespace

class TestPlatform : public QObject
{
    Q_OBJECT
    TestEnvironment _env; // where the documents read before any test's own folder are kept

private Q_SLOTS:
    // Every test starts from a 2000 ms timeout; failures lowers it and then sets it back to this
    // same value.
    void initTestCase() { HttpClient::SetDefaultTimeout(std::chrono::milliseconds(2000)); }

    void textDropsBomAndReplacesInvalidBytes()
    {
        TestServer server;
        TestServer::Response bom;
        // A three-byte mark leads the body and 0xFF sits in the middle; 0xFF never occurs in
        // UTF-8. The expected text has no mark and has U+FFFD where that byte was.
        bom.Body = "\xEF\xBB\xBFhello \xFF world";
        server.Route(QStringLiteral("/t"), bom);
        QCOMPARE(GetText(server.BaseUrl() + QStringLiteral("/t")), QStringLiteral("hello \uFFFD world"));
    }

    // Each row gives a request and a piece of text the error message must contain.
    void failures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("messagePart");
        QTest::newRow("not found") << QStringLiteral("/missing") << QStringLiteral("404");
        QTest::newRow("server error") << QStringLiteral("/error") << QStringLiteral("500");
        // QString::contains with an empty string is always true, so this row only checks that an
        // HttpError is thrown.
        QTest::newRow("closed") << QStringLiteral("/closed") << QString();
        QTest::newRow("timeout") << QStringLiteral("/slow") << QStringLiteral("timed out");
        // Addresses that do not use the web schemes are refused with their own message, whether
        // they carry another scheme or none.
        QTest::newRow("local file") << QStringLiteral("file:///etc/hostname") << QStringLiteral("not a web address");
        QTest::newRow("no scheme") << QStringLiteral("index.json") << QStringLiteral("not a web address");
    }
    // The routes cover every row except /missing. /missing has no route, and its row expects 404
    // in the message.
    void failures()
    {
        QFETCH(QString, path);
        QFETCH(QString, messagePart);
        TestServer server;
        TestServer::Response error;
        error.Status = 500;
        server.Route(QStringLiteral("/error"), error);
        TestServer::Response closed;
        closed.CloseWithoutAnswer = true;
        server.Route(QStringLiteral("/closed"), closed);
        TestServer::Response slow;
        // A 5000 ms delay is far past the 300 ms timeout set below, so this route can only time
        // out.
        slow.DelayMs = 5000;
        server.Route(QStringLiteral("/slow"), slow);
        // A short timeout keeps the timeout row quick; it is set back to 2000 ms at the end.
        HttpClient::SetDefaultTimeout(std::chrono::milliseconds(300));
        // Rows that start with '/' are paths on the test server; the others are used as written.
        const QString url = path.startsWith(u'/') ? server.BaseUrl() + path : path;
        // Both the whole-text read and the streamed read must fail with the same message.
        for (bool streamed : {false, true}) {
            try {
                if (streamed)
                    Platform::WaitFor(ReadAll(url));
                else
                    GetText(url);
                // Reached only if neither read threw.
                QFAIL("the request should have failed");
            } catch (const HttpError& e) {
                QVERIFY2(e.Message().contains(messagePart), qPrintable(e.Message()));
            }
        }
        HttpClient::SetDefaultTimeout(std::chrono::milliseconds(2000));
    }

    void endlessDocumentIsCutOff()
    {
        TestServer server;
        TestServer::Response huge;
        // 400000 bytes with no declared length, sent as twenty 20000-byte pieces, so the client
        // can only notice the limit while reading.
        huge.Body = QByteArray(400000, ' ');
        huge.OmitLength = true;
        huge.ChunkSize = 20000;
        huge.ChunkDelayMs = 1;
        server.Route(QStringLiteral("/huge"), huge);
        HttpClient::SetMaxTextBytes(100000);
        try {
            GetText(server.BaseUrl() + QStringLiteral("/huge"));
            QFAIL("the read should have been cut off");
        } catch (const HttpError& e) {
            // The limit of 100000 bytes is 97.65 KiB, which the message rounds down to 97 KiB.
            QVERIFY2(e.Message().contains(QStringLiteral("more than the 97 KiB Velmora reads")), qPrintable(e.Message()));
        }
        // Puts the limit back so later tests read at the default size.
        HttpClient::SetMaxTextBytes(HttpClient::DefaultMaxTextBytes);
    }

    // Every size a message gives, in whole binary units rounded down and named as such: the state files' limit
    // was once given as "64 MB" for 64 MiB.
    void sizeTexts_data()
    {
        // Each row is a byte count and the text Text::SizeText must give for it.
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing") << qint64(0) << QStringLiteral("0 bytes");
        QTest::newRow("below a KiB") << qint64(1023) << QStringLiteral("1023 bytes");
        QTest::newRow("a KiB") << qint64(1024) << QStringLiteral("1 KiB");
        // 1048575 bytes is 1023.999 KiB, which is rounded down to 1023 KiB rather than up to 1
        // MiB.
        QTest::newRow("rounded down") << qint64(1024 * 1024 - 1) << QStringLiteral("1023 KiB");
        QTest::newRow("a MiB") << qint64(1024 * 1024) << QStringLiteral("1 MiB");
        // The limit is 67108864 bytes, which is exactly 64 MiB.
        QTest::newRow("the state files' limit") << LocalFolder::MaxStateFileBytes << QStringLiteral("64 MiB");
        // Three GiB comes out as 3072 MiB, so MiB is the largest unit used.
        QTest::newRow("past a GiB") << qint64(3) * 1024 * 1024 * 1024 << QStringLiteral("3072 MiB");
    }
    void sizeTexts()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(Text::SizeText(bytes), text);
    }

    // A document whose declared length is past the limit is refused as soon as its headers are in; one that
    // declares none is cut off at the limit. Either way the error says how large it is against the limit.
    void tooLargeDocumentIsRefused_data()
    {
        QTest::addColumn<bool>("declared");
        QTest::newRow("declared length") << true;
        QTest::newRow("no declared length") << false;
    }
    void tooLargeDocumentIsRefused()
    {
        QFETCH(bool, declared);
        TestServer server;
        TestServer::Response huge;
        huge.Body = QByteArray(400000, ' ');
        // The declared row sends Content-Length 400000; the other row sends none.
        huge.OmitLength = !declared;
        huge.ChunkSize = 20000;
        huge.ChunkDelayMs = 1;
        server.Route(QStringLiteral("/huge/index.json"), huge);
        HttpClient::SetMaxTextBytes(100000);
        const QString url = server.BaseUrl() + QStringLiteral("/huge/index.json");
        try {
            HttpClient client;
            Platform::WaitFor(client.GetDocumentAsync(url));
            QFAIL("the document should have been refused");
        } catch (const DocumentTooLargeError& e) {
            // With no declared length, the error reports -1.
            QCOMPARE(e.DeclaredLength(), declared ? 400000 : -1);
            QCOMPARE(e.Limit(), 100000);
            // 400000 / 1024 = 390.6, which shows as 390 KiB. Without a declared length the size is
            // unknown, so the message gives only the limit.
            QCOMPARE(e.Message(), declared ? url + QStringLiteral(" is 390 KiB, more than the 97 KiB Velmora reads")
                                           : url + QStringLiteral(" is more than the 97 KiB Velmora reads"));
        }
        HttpClient::SetMaxTextBytes(HttpClient::DefaultMaxTextBytes);
    }

    // A document sent packed (Content-Encoding: gzip) is measured by its bytes unpacked, which are what it takes in
    // memory: one that unpacks past the limit (a bomb, 64 KiB unpacking to 64 MiB) is refused with the limit named,
    // and one that packs very well but unpacks under the limit arrives whole.
    void packedDocumentIsMeasuredUnpacked_data()
    {
        QTest::addColumn<qsizetype>("unpacked");
        QTest::addColumn<bool>("refused");
        // 64 MiB of one short fragment repeated packs to a small body but unpacks to four times
        // the 16 MiB limit set below.
        QTest::newRow("bomb") << qsizetype(64) * 1024 * 1024 << true;
        QTest::newRow("packs well, under the limit") << qsizetype(12) * 1024 * 1024 << false;
    }
    void packedDocumentIsMeasuredUnpacked()
    {
        QFETCH(qsizetype, unpacked);
        QFETCH(bool, refused);
        QByteArray text;
        text.reserve(unpacked);
        // Repeats the fragment until there are at least `unpacked` bytes; the truncate then makes
        // the size exact.
        while (text.size() < unpacked)
            text += "{\"id\":\"a\",\"title\":\"T\"},";
        text.truncate(unpacked);
        TestServer server;
        // The body is sent packed, and the ContentEncoding header tells the client to unpack it.
        TestServer::Response packed = TestServer::Answer(200, Gzip(text));
        packed.ContentEncoding = "gzip";
        server.Route(QStringLiteral("/index.json"), packed);
        // With a 16 MiB limit, 64 MiB is refused and 12 MiB is let through.
        HttpClient::SetMaxTextBytes(16 * 1024 * 1024);
        // The guard puts the limit back even when a check below ends the test early.
        const auto restore = qScopeGuard([] { HttpClient::SetMaxTextBytes(HttpClient::DefaultMaxTextBytes); });
        const QString url = server.BaseUrl() + QStringLiteral("/index.json");
        QString failure;
        QByteArray read;
        try {
            HttpClient client;
            read = Platform::WaitFor(client.GetDocumentAsync(url));
        } catch (const HttpError& e) {
            failure = e.Message();
        }
        if (refused) {
            // For a packed body the unpacked size is not known in advance, so the message has the
            // same form as for an undeclared length.
            QCOMPARE(failure, url + QStringLiteral(" is more than the 16 MiB Velmora reads"));
        } else {
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
            // The document must arrive unpacked and byte for byte equal to what was packed.
            QVERIFY(read == text);
        }
    }

    // A document several times the client's read buffer, with and without a declared length, arrives whole and
    // unchanged: the network thread hands it over a megabyte at a time, and a declared one is faulted in ahead.
    void largeDocumentArrivesWhole_data()
    {
        QTest::addColumn<bool>("declared");
        QTest::newRow("declared length") << true;
        QTest::newRow("no length") << false;
    }
    void largeDocumentArrivesWhole()
    {
        QFETCH(bool, declared);
        QByteArray text;
        // 6 << 20 is 6291456 bytes, or 6 MiB.
        text.reserve(6 << 20);
        // Numbered lines make each part of the document different, so a piece that is dropped,
        // repeated or reordered changes the bytes.
        for (int line = 0; text.size() < (6 << 20); ++line)
            text += "line " + QByteArray::number(line) + " of a large document\n";
        TestServer server;
        TestServer::Response large;
        large.Body = text;
        large.OmitLength = !declared;
        // 256 KiB pieces send the 6 MiB document in 24 writes.
        large.ChunkSize = 256 * 1024;
        server.Route(QStringLiteral("/large"), large);
        HttpClient client;
        const QByteArray read = Platform::WaitFor(client.GetUtf8Async(server.BaseUrl() + QStringLiteral("/large")));
        // Comparing the sizes first gives a readable failure before the full byte comparison.
        QCOMPARE(read.size(), text.size());
        QVERIFY(read == text);
    }

    void redirectIsFollowed()
    {
        TestServer server;
        TestServer::Response moved;
        moved.Status = 302;
        // The redirect gives an absolute address on the same server.
        moved.Location = (server.BaseUrl() + QStringLiteral("/target")).toUtf8();
        server.Route(QStringLiteral("/old"), moved);
        server.RouteJson(QStringLiteral("/target"), "{}");
        // Both the whole-text read and the streamed read must end at /target.
        QCOMPARE(GetText(server.BaseUrl() + QStringLiteral("/old")), QStringLiteral("{}"));
        const Download streamed = Platform::WaitFor(ReadAll(server.BaseUrl() + QStringLiteral("/old")));
        QCOMPARE(streamed.body, QByteArray("{}"));
    }

    // Documents are kept on the disk and revalidated; a cache-defeating query and a download are not kept.
    void documentsAreKeptAndRevalidated()
    {
        // A fresh environment for this test, separate from the one the class holds.
        TestEnvironment env;
        TestServer server;
        TestServer::Response document;
        document.Body = "{\"v\":1}";
        document.ETag = "\"one\"";
        server.Route(QStringLiteral("/index.json"), document);
        server.Route(QStringLiteral("/package.appx"), document);
        const QString url = server.BaseUrl() + QStringLiteral("/index.json");

        // Keeps the first body, because `document` is changed and sent again further down.
        const QByteArray first = document.Body;
        QCOMPARE(GetText(url), QStringLiteral("{\"v\":1}"));
        // The second read sends the stored ETag. The server answers 304 once, and the body is sent
        // only once, so the bytes sent equal one body's size.
        QCOMPARE(GetText(url), QStringLiteral("{\"v\":1}"));
        QCOMPARE(server.NotModifiedCount(), 1);
        QCOMPARE(server.BodyBytesSent(), document.Body.size());

        // A new body with a new ETag must be fetched in full. NotModifiedCount stays at 1, so the
        // stale copy was not served.
        document.Body = "{\"v\":2}";
        document.ETag = "\"two\"";
        server.Route(QStringLiteral("/index.json"), document);
        QCOMPARE(GetText(url), QStringLiteral("{\"v\":2}"));
        QCOMPARE(server.NotModifiedCount(), 1);

        // Counts start at zero for the cases that must not be kept.
        server.ResetCounts();
        // Reading the same query address twice yields no 304, so such addresses are not stored.
        GetText(url + QStringLiteral("?v=1"));
        GetText(url + QStringLiteral("?v=1"));
        // The same holds for the download route, which is read twice through the streaming path.
        for (int i = 0; i < 2; ++i)
            QCOMPARE(Platform::WaitFor(ReadAll(server.BaseUrl() + QStringLiteral("/package.appx"))).body, first);
        QCOMPARE(server.NotModifiedCount(), 0);

        // After the cache is cleared no files remain under its folder, and the next read is a full
        // one with no 304.
        HttpClient::ClearDiskCache();
        QVERIFY(!QDirIterator(HttpClient::DiskCacheDirectory(), QDir::Files, QDirIterator::Subdirectories).hasNext());
        QCOMPARE(GetText(url), QStringLiteral("{\"v\":2}"));
        QCOMPARE(server.NotModifiedCount(), 0);
    }

    void streamedBodyWithAndWithoutLength()
    {
        TestServer server;
        QByteArray body(300000, 'x');
        // Every seventh byte gets a letter from its position, so a piece put in the wrong place
        // shows up in the comparison.
        for (int i = 0; i < body.size(); i += 7)
            body[i] = char('a' + i % 26);
        TestServer::Response declared;
        declared.Body = body;
        // 300000 bytes in 50000-byte pieces 5 ms apart makes six separate writes.
        declared.ChunkSize = 50000;
        declared.ChunkDelayMs = 5;
        server.Route(QStringLiteral("/declared"), declared);
        // A copy that differs only in sending no length.
        TestServer::Response open = declared;
        open.OmitLength = true;
        server.Route(QStringLiteral("/open"), open);

        const Download a = Platform::WaitFor(ReadAll(server.BaseUrl() + QStringLiteral("/declared")));
        QCOMPARE(a.length, std::optional<qint64>(body.size()));
        QCOMPARE(a.body, body);
        // More than one non-empty chunk shows that the body was streamed rather than handed over
        // at once.
        QVERIFY(a.chunks > 1);
        const Download b = Platform::WaitFor(ReadAll(server.BaseUrl() + QStringLiteral("/open")));
        // With no declared length, ContentLength is empty.
        QVERIFY(!b.length);
        QCOMPARE(b.body, body);
    }

    void outsideNamesStayInsideTheFolder_data()
    {
        // `plain` is what PlainName must return; an empty value means the name is refused.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("plain");
        QTest::newRow("plain") << QStringLiteral("app.appx") << QStringLiteral("app.appx");
        QTest::newRow("parent") << QStringLiteral("../x") << QStringLiteral("x");
        QTest::newRow("absolute") << QStringLiteral("/etc/x") << QStringLiteral("x");
        // Backslashes count as separators too, so only the last part is kept.
        QTest::newRow("backslash") << QStringLiteral("..\\..\\x.xap") << QStringLiteral("x.xap");
        QTest::newRow("dots only") << QStringLiteral("..") << QString();
        QTest::newRow("trailing separator") << QStringLiteral("dir/") << QString();
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("control character") << QStringLiteral("a\nb") << QString();
    }
    void outsideNamesStayInsideTheFolder()
    {
        QFETCH(QString, name);
        QFETCH(QString, plain);
        QCOMPARE(LocalFolder::PlainName(name), plain);
        // When PlainName gives nothing, PathInFolder throws Error. Otherwise the plain name is
        // joined under the folder with '/'.
        if (plain.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(Error, LocalFolder::PathInFolder(QStringLiteral("/tmp/f"), name));
        } else {
            QCOMPARE(LocalFolder::PathInFolder(QStringLiteral("/tmp/f"), name), QStringLiteral("/tmp/f/") + plain);
        }
    }

    // A state file's lock held by another program is waited for, up to the lock wait: one let go meanwhile is taken,
    // one still held fails with a message that says so (and nothing is changed).
    void stateLockWaitsThenGivesUp_data()
    {
        QTest::addColumn<int>("releaseAfterMs"); // -1: held throughout
        QTest::newRow("let go during the wait") << 50;
        QTest::newRow("held throughout") << -1;
    }
    void stateLockWaitsThenGivesUp()
    {
        QFETCH(int, releaseAfterMs);
        TestEnvironment env;
        // The held row waits only 200 ms, so it gives up quickly; the other row waits 5000 ms, far
        // more than the 50 ms hold.
        LocalFolder::SetLockWait(std::chrono::milliseconds(releaseAfterMs < 0 ? 200 : 5000));
        const auto restore = qScopeGuard([] { LocalFolder::SetLockWait(LocalFolder::DefaultLockWait); });
        // Another program's lock: held from another thread, as a second QLockFile in this process is refused too.
        QLockFile other(env.Path() + QStringLiteral("/state.json.lock"));
        // tryLock(0) takes the lock without waiting; a lock left over from another run would stop
        // the test here.
        QVERIFY(other.tryLock(0));
        std::unique_ptr<QThread> releaser;
        if (releaseAfterMs >= 0) {
            // The thread uses `other` by reference. It is joined below before `other` or the
            // QThread is destroyed.
            releaser.reset(QThread::create([&other, releaseAfterMs] {
                QThread::msleep(releaseAfterMs);
                other.unlock();
            }));
            releaser->start();
        }
        QString failure;
        try {
            // The constructor waits for the lock. The lock object goes out of scope at the end of
            // the try block, which ends the test's hold.
            const LocalFolder::StateLock lock(QStringLiteral("state.json"));
        } catch (const Error& error) {
            failure = error.Message();
        }
        // Joined before the result is checked, so the unlock has happened in the let-go row.
        if (releaser)
            releaser->wait();
        if (releaseAfterMs >= 0)
            QCOMPARE(failure, QString());
        else
            QVERIFY2(failure.contains(QStringLiteral("is being changed by another Velmora program")), qPrintable(failure));
    }

    void fileTextIsReplacedWhole()
    {
        TestEnvironment env;
        // Reading a file that does not exist throws rather than returning empty text.
        QVERIFY_THROWS_EXCEPTION(Error, LocalFolder::ReadText(QStringLiteral("none.json")));
        LocalFolder::WriteText(QStringLiteral("a.json"), "first");
        LocalFolder::WriteText(QStringLiteral("a.json"), "second");
        QCOMPARE(LocalFolder::ReadText(QStringLiteral("a.json")), QByteArray("second"));
        // Only a.json is in the folder afterwards, so no temporary or extra file is left behind by
        // the two writes.
        QCOMPARE(QDir(env.Path()).entryList(QDir::Files), QStringList{QStringLiteral("a.json")});
    }

    void settingsKeepTheirTypes()
    {
        TestEnvironment env;
        // A boolean false and the text "false" are stored under different keys, to show the store
        // keeps them apart after a reload.
        LocalSettings::Set(QStringLiteral("Flag"), false);
        LocalSettings::Set(QStringLiteral("Text"), QStringLiteral("false"));
        LocalSettings::Reload(); // read back from disk
        QCOMPARE(LocalSettings::GetBool(QStringLiteral("Flag")), std::optional<bool>(false));
        // GetBool does not convert text, so the text value reads as absent.
        QVERIFY(!LocalSettings::GetBool(QStringLiteral("Text")));
        QCOMPARE(LocalSettings::GetText(QStringLiteral("Text")), std::optional<QString>(QStringLiteral("false")));
        QVERIFY(!LocalSettings::Get(QStringLiteral("Missing")));

        // Overwrites the settings file with text that is not valid JSON.
        QFile damaged(env.FilePath(QString::fromLatin1(LocalSettings::FileName)));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write("{not json");
        damaged.close();
        LocalSettings::Reload();
        // A damaged store reads as empty after a reload rather than throwing.
        QVERIFY(!LocalSettings::Get(QStringLiteral("Flag")));
    }

    // The settings are those of the folder in use: moving to another folder reads that folder's store.
    void settingsFollowTheFolder()
    {
        TestEnvironment env;
        LocalSettings::Set(QStringLiteral("Flag"), true);
        QTemporaryDir other;
        // Pointing the folder at an empty temporary directory hides the value; pointing it back
        // shows it again.
        LocalFolder::SetPath(other.path());
        QVERIFY(!LocalSettings::Get(QStringLiteral("Flag")));
        LocalFolder::SetPath(env.Path());
        QCOMPARE(LocalSettings::GetBool(QStringLiteral("Flag")), std::optional<bool>(true));
    }

    void resourcesAndLanguages()
    {
        TestEnvironment env;
        // Without an override the English string is returned, and an unknown key gives an empty
        // string.
        QCOMPARE(ResourceLoader::GetString(QStringLiteral("Category_games")), QStringLiteral("Games"));
        QVERIFY(ResourceLoader::GetString(QStringLiteral("No_such_key")).isEmpty());

        ApplicationLanguages::SetPrimaryLanguageOverride(QStringLiteral("ru-RU"));
        QCOMPARE(ResourceLoader::GetString(QStringLiteral("Category_games")), QStringLiteral("Игры"));
        // The override becomes the first entry of the language list.
        QCOMPARE(ApplicationLanguages::Languages().first(), QStringLiteral("ru-RU"));

        // A session override takes precedence over the primary one while it is set; clearing it
        // brings the primary one back.
        ApplicationLanguages::SetSessionOverride(QStringLiteral("en-US"));
        QCOMPARE(ApplicationLanguages::PrimaryLanguageOverride(), QStringLiteral("en-US"));
        ApplicationLanguages::SetSessionOverride(QString());
        QCOMPARE(ApplicationLanguages::PrimaryLanguageOverride(), QStringLiteral("ru-RU"));
        ApplicationLanguages::SetPrimaryLanguageOverride(QString());
        QVERIFY(ApplicationLanguages::PrimaryLanguageOverride().isEmpty());
    }

    void ticksCountFromYearOne()
    {
        const std::int64_t before = Clock::Ticks();
        const QDateTime now = Clock::Now();
        // Local time in ticks: days since 0001-01-01 times 864,000,000,000 plus the time of day.
        const qint64 days = QDate(1, 1, 1).daysTo(now.date());
        // A day is 86400 s × 10,000,000 ticks, so a tick is 100 ns; milliseconds times 10000 give
        // the time of day in ticks.
        const std::int64_t expected = days * 864000000000LL + std::int64_t(now.time().msecsSinceStartOfDay()) * 10000LL;
        // 10,000,000 ticks is one second.
        QVERIFY(qAbs(before - expected) < 10000000LL); // within a second
        // Ticks must not go back between these two reads.
        QVERIFY(Clock::Ticks() >= before);
    }
};

// Runs the tests under a QCoreApplication with no GUI.
QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
