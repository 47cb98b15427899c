// A repository's pictures: fetched only through the client's own rules (limits, redirects, web addresses only),
// decoded within bounds (pixels declared, SVG size, first frame only), and the engine fetches nothing by itself.

#include "Shell/RepositoryImages.h"

#include "HostilePictures.h"
#include "TestEnvironment.h"
#include "TestServer.h"

#include <QBuffer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickAsyncImageProvider>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Velmora::Platform;
using namespace Velmora::Shell;

// Checks the image provider from outside: decoding limits through Decode, address mapping through
// address and SourceOf, and fetching through the provider installed in a QQmlEngine.
class TestRepositoryImages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decodingIsBounded_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("requested");
        QTest::addColumn<QSize>("expected"); // an invalid size: refused
        // reason: text the failure report must contain; an empty reason matches any report.
        QTest::addColumn<QString>("reason");

        const QSize none;
        // A larger picture is scaled down to the requested size.
        QTest::newRow("picture scaled to the view") << HostilePictures::Png(64, 64) << QSize(32, 32) << QSize(32, 32)
                                                    << QString();
        QTest::newRow("small picture never enlarged") << HostilePictures::Png(20, 10) << QSize(100, 100)
                                                      << QSize(20, 10) << QString();
        // A zero height keeps the aspect ratio: 400x200 at width 100 gives 100x50.
        QTest::newRow("only a width asked") << HostilePictures::Png(400, 200) << QSize(100, 0) << QSize(100, 50)
                                            << QString();
        // Refused on the declared size alone; the bytes themselves are small, as bombsAreSmall
        // checks.
        QTest::newRow("png declaring 30000 square") << HostilePictures::PngDeclaring(30000, 30000) << QSize(96, 96)
                                                    << none << u"pixels"_qs;
        QTest::newRow("progressive grey jpeg declaring 40000 square")
            << HostilePictures::ProgressiveGreyJpegDeclaring(40000, 40000) << QSize(96, 96) << none << u"pixels"_qs;
        QTest::newRow("svg of many rectangles") << HostilePictures::RectanglesSvg(60000) << QSize(96, 96) << none
                                                << u"SVG"_qs;
        // Eight header bytes only; the failure must name svgz.
        QTest::newRow("compressed svg") << QByteArray("\x1F\x8B\x08\x00\x00\x00\x00\x00", 8) << QSize(96, 96)
                                        << none << u"svgz"_qs;
        // Text and empty input are refused, and any reason is accepted.
        QTest::newRow("not a picture") << QByteArray("hello, this is text") << QSize(96, 96) << none << QString();
        QTest::newRow("nothing") << QByteArray() << QSize(96, 96) << none << QString();
        // Only the first frame is ever decoded.
        QTest::newRow("gif of many frames") << HostilePictures::ManyFrameGif(200000) << QSize(96, 96) << QSize(1, 1)
                                            << QString();
    }

    void decodingIsBounded()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, requested);
        QFETCH(QSize, expected);
        QFETCH(QString, reason);
        QString failure;
        // On refusal, failure receives the reason and the image is null.
        const QImage image = RepositoryImages::Decode(bytes, requested, &failure);
        if (!expected.isValid()) {
            QVERIFY(image.isNull());
            QVERIFY(!failure.isEmpty());
            QVERIFY2(failure.contains(reason), qPrintable(failure));
            return;
        }
        QVERIFY2(!image.isNull(), qPrintable(failure));
        QCOMPARE(image.size(), expected);
    }

    // The hostile pictures are as small as they claim to be harmless.
    void bombsAreSmall()
    {
        QVERIFY(HostilePictures::ProgressiveGreyJpegDeclaring(40000, 40000).size() < 1024);
        QVERIFY(HostilePictures::PngDeclaring(30000, 30000).size() < 1024);
    }

    void addressesGoThroughTheProvider_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("direct");
        QTest::newRow("web") << u"http://127.0.0.1:1/icon.png"_qs << false;
        QTest::newRow("local file") << u"file:///etc/hostname"_qs << false;
        QTest::newRow("data") << u"data:image/png;base64,AAAA"_qs << false;
        QTest::newRow("another provider") << u"image://other/x"_qs << false;
        QTest::newRow("other resource") << u"qrc:/Velmora/qml/Main.qml"_qs << false;
        // A path that climbs with .. out of the packaged folder is not passed through.
        QTest::newRow("climbing out of the packaged files") << u"qrc:/packaged/../Velmora/qml/Main.qml"_qs << false;
        QTest::newRow("packaged file") << u"qrc:/packaged/Assets/StoreLogo.png"_qs << true;
    }

    void addressesGoThroughTheProvider()
    {
        QFETCH(QString, source);
        QFETCH(bool, direct);
        const QString address = RepositoryImages::address(source);
        if (direct) {
            QCOMPARE(address, source);
            return;
        }
        QVERIFY(address.startsWith(u"image://repository/"_qs));
        QCOMPARE(RepositoryImages::SourceOf(address.mid(19)), source);
    }

    void fetchFollowsTheClientsRules_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("failure"); // empty: the picture arrives

        QTest::newRow("picture") << u"/icon.png"_qs << QString();
        // Refused on the declared Content-Length alone, before the body is read.
        QTest::newRow("declared larger than the limit") << u"/declared.png"_qs << u"more than the 16 MiB Velmora reads"_qs;
        // With no length given, the count of bytes received must stop the read.
        QTest::newRow("endless body without a length") << u"/endless.png"_qs << u"more than the 16 MiB Velmora reads"_qs;
        QTest::newRow("redirect to a local file") << u"/to-file.png"_qs << u"refused"_qs;
        QTest::newRow("a local file named") << u"file:///etc/hostname"_qs << u"not a web address"_qs;
        QTest::newRow("missing") << u"/missing.png"_qs << u"404"_qs;
    }

    void fetchFollowsTheClientsRules()
    {
        QFETCH(QString, path);
        QFETCH(QString, failure);
        TestEnvironment environment;
        TestServer server;
        server.Route(u"/icon.png"_qs, TestServer::Answer(200, HostilePictures::Png(64, 64)));
        TestServer::Response declared = TestServer::Answer(200, QByteArray(1024, '\0'));
        // One byte over the limit is declared, while only 1024 bytes are sent.
        declared.DeclaredLength = RepositoryImages::MaxImageBytes + 1;
        server.Route(u"/declared.png"_qs, declared);
        // 4096 bytes past the limit, sent without a length header.
        TestServer::Response endless = TestServer::Answer(200, QByteArray(RepositoryImages::MaxImageBytes + 4096, '\0'));
        endless.OmitLength = true;
        server.Route(u"/endless.png"_qs, endless);
        TestServer::Response redirect = TestServer::Answer(302, QByteArray());
        redirect.Location = "file:///etc/hostname";
        server.Route(u"/to-file.png"_qs, redirect);

        QQmlEngine engine;
        RepositoryImages::Install(engine);
        // Install registers the provider under the id repository; the test then calls it directly,
        // as the engine would.
        auto* provider = static_cast<QQuickAsyncImageProvider*>(engine.imageProvider(u"repository"_qs));
        QVERIFY(provider);
        const QString source = path.startsWith(u'/') ? server.BaseUrl() + path : path;
        const QString address = RepositoryImages::address(source);
        std::unique_ptr<QQuickImageResponse> response(
            provider->requestImageResponse(address.mid(19), QSize(64, 64)));
        QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
        // A long timeout, since the large bodies take time to arrive.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
        if (failure.isEmpty()) {
            QVERIFY2(response->errorString().isEmpty(), qPrintable(response->errorString()));
            std::unique_ptr<QQuickTextureFactory> texture(response->textureFactory());
            QCOMPARE(texture->image().size(), QSize(64, 64));
        } else {
            QVERIFY2(response->errorString().contains(failure), qPrintable(response->errorString()));
            QVERIFY(response->errorString().contains(source)); // the report names the picture
        }
    }

    // A picture seen once is shown again from its disk copy when its server is gone or fails, in a later run.
    void pictureSeenOnceShownOffline_data()
    {
        QTest::addColumn<bool>("serverGone"); // else it answers 503
        QTest::newRow("server gone") << true;
        QTest::newRow("server failing") << false;
    }
    void pictureSeenOnceShownOffline()
    {
        QFETCH(bool, serverGone);
        TestEnvironment environment;
        // Held through a pointer so the server can be destroyed between the two runs.
        auto server = std::make_unique<TestServer>();
        server->Route(u"/icon.png"_qs, TestServer::Answer(200, HostilePictures::Png(48, 32)));
        // The address is computed once, so both runs ask for the same picture.
        const QString address = RepositoryImages::address(server->BaseUrl() + u"/icon.png"_qs).mid(19);
        auto show = [&address] {
            QQmlEngine engine; // a run of its own: nothing is held in memory from the one before
            RepositoryImages::Install(engine);
            auto* provider = static_cast<QQuickAsyncImageProvider*>(engine.imageProvider(u"repository"_qs));
            std::unique_ptr<QQuickImageResponse> response(provider->requestImageResponse(address, QSize(48, 32)));
            QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
            // The signal may have fired before wait began, in which case wait returns false but
            // the spy already holds it; so both are checked.
            if (!finished.wait(20000) && finished.isEmpty())
                return QString(u"no answer"_qs);
            if (!response->errorString().isEmpty())
                return response->errorString();
            std::unique_ptr<QQuickTextureFactory> texture(response->textureFactory());
            return texture->image().size() == QSize(48, 32) ? QString() : u"another picture"_qs;
        };
        // The first run fetches the picture while the server answers.
        QCOMPARE(show(), QString());
        if (serverGone)
            server.reset();
        else
            server->Route(u"/icon.png"_qs, TestServer::Answer(503, QByteArray()));
        // The second run must show the same 48x32 picture without the server.
        QCOMPARE(show(), QString());
    }

    // Neither an image address nor markup in a rich text reaches the network through the engine.
    void engineFetchesNothingItself()
    {
        TestServer server;
        server.Route(u"/track/image.png"_qs, TestServer::Answer(200, HostilePictures::Png(8, 8)));
        server.Route(u"/track/text.png"_qs, TestServer::Answer(200, HostilePictures::Png(8, 8)));
        QQmlEngine engine;
        RepositoryImages::Install(engine);
        QQmlComponent component(&engine);
        const QString base = server.BaseUrl();
        component.setData(
            (u"import QtQuick\nItem {\n"
             u"  property alias status: image.status\n"
             u"  Image { id: image; source: \""_qs + base + u"/track/image.png\" }\n"
             u"  Text { textFormat: Text.RichText; text: '<img src=\""_qs + base + u"/track/text.png\">' }\n}\n"_qs)
                .toUtf8(),
            QUrl(u"memory:/Probe.qml"_qs));
        // Each refused address must produce a warning naming it; a missing warning fails the test.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"track/image.png"_qs));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"track/text.png"_qs));
        std::unique_ptr<QObject> probe(component.create());
        QVERIFY2(probe, qPrintable(component.errorString()));
        // Status 3 is the Image element's Error state: the direct web address is refused.
        QTRY_COMPARE(probe->property("status").toInt(), 3 /* Error */);
        // A short wait gives any late request time to reach the server before the counts are read.
        QTest::qWait(50);
        QCOMPARE(server.RequestCount(u"/track/image.png"_qs), 0);
        QCOMPARE(server.RequestCount(u"/track/text.png"_qs), 0);
    }
};

// QTEST_MAIN provides the GUI application that the Quick items need.
QTEST_MAIN(TestRepositoryImages)
#include "tst_repositoryimages.moc"
