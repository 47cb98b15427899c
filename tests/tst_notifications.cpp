/*
 * Tests the update notifier's notification path against a desktop notification service simulated
 * on a private D-Bus session bus. initTestCase starts dbus-daemon with a generated config and
 * points DBUS_SESSION_BUS_ADDRESS at it. Each service test waits until no service owns the
 * notification name; a ServiceScope then registers a FakeNotifications under that name on its own
 * connection and thread, and it records each Notify call. XML escaping, toast XML, and composite
 * formatting are tested without the bus, and tests that need the bus skip when it could not be
 * started.
 */
#include "Models/UpdateableApp.h"
#include "Platform/AppIdentity.h"
#include "Platform/ApplicationLanguages.h"
#include "Platform/Async.h"
#include "Platform/CompositeFormat.h"
#include "Platform/Error.h"
#include "Platform/HttpClient.h"
#include "Platform/LocalFolder.h"
#include "Platform/ToastNotifier.h"
#include "Services/Updates/LocalAppsManager.h"
#include "Services/Updates/UpdateChecker.h"
#include "Services/Updates/UpdateNotifier.h"

#include "TestEnvironment.h"
#include "TestServer.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace Velmora;
using Platform::ToastNotificationManager;

// A desktop notification service as a test sees it: it records each Notify call.
class FakeNotifications : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // The arguments of one recorded Notify call; the replaced id is not kept.
    struct Call
    {
        QString App;
        QString Summary;
        QString Body;
        int ExpireTimeout = 0;
        QString Icon;
        QStringList Actions;
        QVariantMap Hints;
    };

    // The capabilities are what GetCapabilities answers. The toastReachesTheService rows show that
    // the body arrives escaped only when the list holds "body-markup".
    explicit FakeNotifications(QStringList capabilities) : _capabilities(std::move(capabilities)) {}

    // Returns a copy taken under the mutex, because Notify appends on the service thread while the
    // test reads from the main thread.
    QList<Call> Calls() const
    {
        QMutexLocker lock(&_mutex);
        return _calls;
    }

public Q_SLOTS:
    QStringList GetCapabilities() { return _capabilities; }
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int expireTimeout)
    {
        Q_UNUSED(replacesId);
        QMutexLocker lock(&_mutex);
        _calls.append(Call{appName, summary, body, expireTimeout, appIcon, actions, hints});
        // Ids are 100 plus the call count, so the first notification gets 101 and the second 102;
        // notificationNamesTheApplicationAndLeadsBackToIt invokes by these ids.
        return uint(100 + _calls.size());
    }

private:
    QStringList _capabilities;
    // Mutable so the const Calls can lock it.
    mutable QMutex _mutex;
    QList<Call> _calls;
};

namespace {

const QString ServiceName = QStringLiteral("org.freedesktop.Notifications");
// 3 × 24 × 3600 × 1000 = 259200000 ms, within the range of int.
constexpr int ThreeDaysMs = 3 * 24 * 3600 * 1000;

// Owns the notification service name on the private bus for one test, answering on a thread of its own (as a real
// service answers from another process), and gives the name up at the end.
class ServiceScope
{
public:
    // Each scope uses a new connection name from the counter. connectToBus with a name already in
    // use returns that existing connection, which could be one still closing from an earlier
    // scope.
    ServiceScope(const QString& address, QStringList capabilities)
        : _name(QStringLiteral("fake-notifications-%1").arg(++s_count)),
          _fake(new FakeNotifications(std::move(capabilities)))
    {
        // Moved to the thread before registration, so D-Bus calls to it are delivered on that
        // thread's event loop.
        _fake->moveToThread(&_thread);
        _thread.start();
        QDBusConnection bus = QDBusConnection::connectToBus(address, _name);
        // Registered is true only if both the object and the well-known name were registered;
        // tests check it before notifying.
        _registered = bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), _fake,
                                         QDBusConnection::ExportAllSlots)
            && bus.registerService(ServiceName);
    }
    // Disconnects first so no more calls arrive, then stops the thread, and deletes the object
    // only after its thread has finished.
    ~ServiceScope()
    {
        QDBusConnection::disconnectFromBus(_name);
        _thread.quit();
        _thread.wait();
        delete _fake;
    }
    bool Registered() const { return _registered; }
    // What the service says when the user clicks notification `id` (its default action) or otherwise.
    void Invoke(uint id, const QString& action) const
    {
        // Sent from the fake's own connection, on the service path and interface, with the
        // notification id and the action key as arguments.
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"), ServiceName,
                                                         QStringLiteral("ActionInvoked"));
        signal << id << action;
        QDBusConnection(_name).send(signal);
    }
    QList<FakeNotifications::Call> Calls() const { return _fake->Calls(); }

private:
    // Shared by all scopes in the process, so names never repeat within a run.
    static inline int s_count = 0;
    QString _name;
    FakeNotifications* _fake;
    QThread _thread;
    bool _registered = false;
};

// The service drops its name asynchronously when its connection closes: wait until the bus agrees.
bool WaitUntilNoService()
{
    // At most 200 tries 10 ms apart, about two seconds, before giving up.
    for (int i = 0; i < 200; ++i) {
        if (!QDBusConnection::sessionBus().interface()->isServiceRegistered(ServiceName).value())
            return true;
        QTest::qWait(10);
    }
    return false;
}

} // namespace

class TestNotifications : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        Platform::HttpClient::SetDefaultTimeout(std::chrono::milliseconds(5000));
        // A private session bus for this process, so the desktop's own notification service is never reached.
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty() || !_busDir.isValid()) {
            // Without a session bus the tests below skip; in CI the bus must be there, so a skip would hide them.
            if (qgetenv("CI") == "true")
                QFAIL("dbus-daemon is needed in CI and cannot be started");
            return;
        }
        // The bus listens on a socket in the temporary directory. The policy lets any connection
        // own any name, send anywhere and eavesdrop, so the fake can take the notification name.
        QFile config(_busDir.filePath(QStringLiteral("bus.conf")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("<busconfig><type>session</type><listen>unix:dir=" + _busDir.path().toUtf8()
                     + "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                       "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                       "<allow own=\"*\"/></policy></busconfig>");
        config.close();
        // --print-address writes the bus address as the first line of output, and --nofork keeps
        // the daemon as this QProcess, so cleanupTestCase's terminate reaches it.
        _daemon.start(daemon, {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--print-address"),
                               QStringLiteral("--nofork")});
        QVERIFY(_daemon.waitForStarted(5000));
        // Waits until a full line is available or a 5 s wait for output fails.
        while (!_daemon.canReadLine() && _daemon.waitForReadyRead(5000)) {
        }
        _address = QString::fromUtf8(_daemon.readLine().trimmed());
        // On failure the daemon's error output is shown.
        QVERIFY2(!_address.isEmpty(), _daemon.readAllStandardError().constData());
        // Qt's session bus connection is made on first use, so setting the variable here makes it,
        // and the notifier's default connection, reach this daemon.
        qputenv("DBUS_SESSION_BUS_ADDRESS", _address.toUtf8());
        QVERIFY(QDBusConnection::sessionBus().isConnected());
    }

    void cleanupTestCase()
    {
        // Only a daemon that was started is terminated.
        if (_daemon.state() != QProcess::NotRunning) {
            _daemon.terminate();
            _daemon.waitForFinished(5000);
        }
    }

    void escapeXml_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // A null input must give an empty but non-null string, which escapeXml checks separately.
        QTest::newRow("null") << QString() << QStringLiteral("");
        QTest::newRow("plain") << QStringLiteral("Notes 2") << QStringLiteral("Notes 2");
        QTest::newRow("ampersand") << QStringLiteral("Tom & Jerry") << QStringLiteral("Tom &amp; Jerry");
        // Only &, < and > are escaped, and an existing entity is escaped again rather than kept.
        QTest::newRow("entity is not kept") << QStringLiteral("a &lt; b") << QStringLiteral("a &amp;lt; b");
        QTest::newRow("angle brackets") << QStringLiteral("<b>x</b>") << QStringLiteral("&lt;b&gt;x&lt;/b&gt;");
        QTest::newRow("quotes stay") << QStringLiteral("\"it's\"") << QStringLiteral("\"it's\"");
    }
    void escapeXml()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        const QString escaped = UpdateNotifier::EscapeXml(input);
        QVERIFY(!escaped.isNull());
        QCOMPARE(escaped, expected);
    }

    void toastXml()
    {
        // The texts are inserted verbatim, so an already escaped title stays "&amp;". The layout,
        // CRLF line endings and indentation are part of the expected string.
        const QString xml = UpdateNotifier::BuildToastXml(QStringLiteral("T &amp; x"), QStringLiteral("M"));
        QCOMPARE(xml, QStringLiteral("\r\n                <toast>\r\n                    <visual>\r\n"
                                     "                        <binding template='ToastGeneric'>\r\n"
                                     "                            <text>T &amp; x</text>\r\n"
                                     "                            <text>M</text>\r\n"
                                     "                        </binding>\r\n                    </visual>\r\n"
                                     "                </toast>"));
        const auto toast = Platform::ToastNotification::FromXml(xml);
        // Parsing unescapes the entities into Texts.
        QCOMPARE(toast.Texts, (QStringList{QStringLiteral("T & x"), QStringLiteral("M")}));
        // A bare ampersand is malformed XML, and a root other than toast is rejected; both throw
        // Error.
        QVERIFY_THROWS_EXCEPTION(Error, Platform::ToastNotification::FromXml(QStringLiteral("<toast><text>a & b</text></toast>")));
        QVERIFY_THROWS_EXCEPTION(Error, Platform::ToastNotification::FromXml(QStringLiteral("<tile/>")));
    }

    void compositeFormat_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("expected"); // null: malformed
        QTest::newRow("two arguments") << QStringLiteral("{0} can be updated to {1}") << QStringLiteral("Notes can be updated to 2.0");
        QTest::newRow("repeated and reordered") << QStringLiteral("{1}/{0}/{1}") << QStringLiteral("2.0/Notes/2.0");
        QTest::newRow("doubled braces") << QStringLiteral("{{{0}}}") << QStringLiteral("{Notes}");
        // ",7" pads to width 7 on the left and ",-5" pads on the right. The ":x" format leaves the
        // string argument unchanged.
        QTest::newRow("alignment and format") << QStringLiteral("[{0,7}][{1,-5:x}]") << QStringLiteral("[  Notes][2.0  ]");
        // A null expected value means FormatComposite must throw Error, e.g. for index 2 with two
        // arguments.
        QTest::newRow("argument out of range") << QStringLiteral("{2}") << QString();
        QTest::newRow("lone opening brace") << QStringLiteral("{0} {") << QString();
        QTest::newRow("lone closing brace") << QStringLiteral("a } b") << QString();
        QTest::newRow("no index") << QStringLiteral("{x}") << QString();
        QTest::newRow("unclosed") << QStringLiteral("{0") << QString();
    }
    void compositeFormat()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, expected);
        const QStringList arguments{QStringLiteral("Notes"), QStringLiteral("2.0")};
        if (expected.isNull())
            QVERIFY_THROWS_EXCEPTION(Error, Text::FormatComposite(pattern, arguments));
        else
            QCOMPARE(Text::FormatComposite(pattern, arguments), expected);
    }

    void noServiceMeansNoNotifier()
    {
        // A connection that never connected gives no notifier; this part needs no bus.
        QVERIFY(!ToastNotificationManager::CreateToastNotifier(QDBusConnection(QStringLiteral("never connected"))));
        if (_address.isEmpty())
            QSKIP("dbus-daemon is not available");
        QVERIFY(WaitUntilNoService());
        // On the private bus with no service registered there is no notifier either, and showing a
        // notification then returns without throwing.
        QVERIFY(!ToastNotificationManager::CreateToastNotifier());
        UpdateNotifier::ShowSystemToastNotification(QStringLiteral("Notes"), QStringLiteral("2.0")); // no error
    }

    void toastReachesTheService_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<QString>("appName");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::newRow("plain text service") << QStringLiteral("en-US") << QStringList{QStringLiteral("body")}
                                            << QStringLiteral("Tom & Jerry <beta>") << QStringLiteral("Update available")
                                            << QStringLiteral("Tom & Jerry <beta> can be updated to version 2.0");
        QTest::newRow("markup service") << QStringLiteral("en-US")
                                        << QStringList{QStringLiteral("body"), QStringLiteral("body-markup")}
                                        << QStringLiteral("Tom & Jerry <beta>") << QStringLiteral("Update available")
                                        << QStringLiteral("Tom &amp; Jerry &lt;beta&gt; can be updated to version 2.0");
        // The title and body come from the language set through SetPlatformLanguages, with the
        // application name put into the localized pattern.
        QTest::newRow("Russian") << QStringLiteral("ru-RU") << QStringList{QStringLiteral("body")}
                                 << QStringLiteral("Заметки") << QStringLiteral("Доступно обновление")
                                 << QStringLiteral("Для Заметки доступна версия 2.0");
    }
    void toastReachesTheService()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, capabilities);
        QFETCH(QString, appName);
        QFETCH(QString, title);
        QFETCH(QString, body);
        if (_address.isEmpty())
            QSKIP("dbus-daemon is not available");
        TestEnvironment env;
        Platform::ApplicationLanguages::SetPlatformLanguages({language});
        QVERIFY(WaitUntilNoService());
        ServiceScope service(_address, capabilities);
        QVERIFY(service.Registered());

        UpdateNotifier::ShowSystemToastNotification(appName, QStringLiteral("2.0"));
        // Polls, since the call arrives asynchronously on the service thread.
        QTRY_COMPARE(service.Calls().size(), 1);
        const FakeNotifications::Call call = service.Calls().first();
        // The sender name stays the same whatever application name is passed.
        QCOMPARE(call.App, QStringLiteral("Velmora"));
        QCOMPARE(call.Summary, title);
        QCOMPARE(call.Body, body);
        // Allows up to a minute of difference from three days and prints the actual timeout on
        // failure.
        QVERIFY2(qAbs(call.ExpireTimeout - ThreeDaysMs) < 60000, qPrintable(QString::number(call.ExpireTimeout)));
    }

    void notificationNamesTheApplicationAndLeadsBackToIt()
    {
        if (_address.isEmpty())
            QSKIP("dbus-daemon is not available");
        TestEnvironment env;
        QVERIFY(WaitUntilNoService());
        // The service advertises actions, yet the first notification carries none, because no
        // activation handler is set yet.
        ServiceScope service(_address, {QStringLiteral("body"), QStringLiteral("actions")});
        QVERIFY(service.Registered());

        // Without a handler: the desktop entry and the icon, but nothing to click.
        UpdateNotifier::ShowSystemToastNotification(QStringLiteral("Notes"), QStringLiteral("2.0"));
        QTRY_COMPARE(service.Calls().size(), 1);
        FakeNotifications::Call call = service.Calls().constLast();
        QCOMPARE(call.Hints.value(QStringLiteral("desktop-entry")).toString(), QString::fromLatin1(Platform::ApplicationId));
        QVERIFY2(call.Icon.contains(QString::fromLatin1(Platform::ApplicationId)), qPrintable(call.Icon));
        QVERIFY(call.Actions.isEmpty());

        QObject context;
        int activations = 0;
        Platform::ToastNotificationManager::SetActivationHandler(&context, [&activations] { ++activations; });
        UpdateNotifier::ShowSystemToastNotification(QStringLiteral("Notes"), QStringLiteral("2.0"));
        QTRY_COMPARE(service.Calls().size(), 2);
        call = service.Calls().constLast();
        // Actions come as key and label pairs, so the default action with its label makes two
        // entries.
        QCOMPARE(call.Actions.value(0), QStringLiteral("default"));
        QCOMPARE(call.Actions.size(), 2);
        QTest::qWait(100); // the service's answer (the notification's id) comes back

        // Another notification's click, or another action of ours, is not followed; the default action is, once.
        service.Invoke(101, QStringLiteral("default"));
        service.Invoke(102, QStringLiteral("other"));
        service.Invoke(102, QStringLiteral("default"));
        service.Invoke(102, QStringLiteral("default"));
        QTRY_COMPARE(activations, 1);
        QTest::qWait(100);
        QCOMPARE(activations, 1);
        // The handler is cleared so later tests do not count activations against this test's
        // context.
        Platform::ToastNotificationManager::SetActivationHandler(nullptr, {});
    }

    void backgroundCheckNotifiesEachUpdate_data()
    {
        // Chooses whether the check is given this test object or nullptr.
        QTest::addColumn<bool>("withDispatcher");
        QTest::newRow("through the dispatcher") << true;
        QTest::newRow("without a dispatcher") << false;
    }
    void backgroundCheckNotifiesEachUpdate()
    {
        QFETCH(bool, withDispatcher);
        if (_address.isEmpty())
            QSKIP("dbus-daemon is not available");
        TestEnvironment env;
        TestServer server;
        // The index lists three packages: b and a have versions newer than the tracked 1.0, and c
        // does not.
        server.RouteJson(QStringLiteral("/r/index.json"),
                         J("{'packages':{'b':{'latest_version':'2.0'},'a':{'latest_version':'1.5'},"
                           "'c':{'latest_version':'1.0'}}}"));
        const QByteArray repo = server.BaseUrl().toUtf8() + "/r/";
        // The three tracked applications, listed in the order a, c, b, all at version 1.0 and in
        // the same repository.
        Platform::LocalFolder::WriteText(QString::fromLatin1(LocalAppsManager::FileName),
                                         "[{\"id\":\"a\",\"name\":\"Alpha\",\"version\":\"1.0\",\"repoUrl\":\"" + repo
                                             + "\"},{\"id\":\"c\",\"name\":\"Gamma\",\"version\":\"1.0\",\"repoUrl\":\""
                                             + repo + "\"},{\"id\":\"b\",\"name\":\"Beta\",\"version\":\"1.0\","
                                             "\"repoUrl\":\"" + repo + "\"}]");
        // Empties the cached updates, so only this check's results are counted.
        UpdateChecker::SetCachedUpdates({});
        QVERIFY(WaitUntilNoService());
        ServiceScope service(_address, {QStringLiteral("body")});
        QVERIFY(service.Registered());

        Platform::WaitFor(UpdateNotifier::CheckForUpdatesInBackgroundAsync(withDispatcher ? this : nullptr));
        // Three applications share one repository, and the index is fetched once.
        QCOMPARE(server.RequestCount(QStringLiteral("/r/index.json")), 1);
        // Only the two applications with a newer version are cached, and each gets one
        // notification, Alpha's before Beta's.
        QCOMPARE(UpdateChecker::CachedUpdates()->size(), 2);
        QTRY_COMPARE(service.Calls().size(), 2);
        QTest::qWait(50); // no third notification follows
        const QList<FakeNotifications::Call> calls = service.Calls();
        QCOMPARE(calls.size(), 2);
        QCOMPARE(calls[0].Body, QStringLiteral("Alpha can be updated to version 1.5"));
        QCOMPARE(calls[1].Body, QStringLiteral("Beta can be updated to version 2.0"));
    }

    // Needs no bus, so it runs even where the others skip.
    void backgroundCheckWithNothingTracked()
    {
        TestEnvironment env;
        UpdateableApp remembered;
        remembered.Id = QStringLiteral("kept");
        UpdateChecker::SetCachedUpdates({remembered});
        const auto before = UpdateChecker::CachedUpdates();
        Platform::WaitFor(UpdateNotifier::CheckForUpdatesInBackgroundAsync(this));
        // With nothing tracked, the check leaves the remembered cached updates as they were.
        QCOMPARE(UpdateChecker::CachedUpdates(), before);
        // A failing check of tracked applications completes as well, with an empty list stored.
        Platform::LocalFolder::WriteText(QString::fromLatin1(LocalAppsManager::FileName),
                                         J("[{'id':'a','version':'1','repoUrl':'http://127.0.0.1:1/none'}]"));
        Platform::WaitFor(UpdateNotifier::CheckForUpdatesInBackgroundAsync(this));
        QVERIFY(UpdateChecker::CachedUpdates()->isEmpty());
    }

private:
    // Holds the bus config and socket; it is removed with the test object.
    QTemporaryDir _busDir;
    QProcess _daemon;
    // Stays empty when no bus could be started, which makes the bus tests skip.
    QString _address;
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestNotifications)
#include "tst_notifications.moc"
