#include "App.h"
#include "Platform/AppIdentity.h"
#include "Shell/AppRestart.h"
#include "Shell/DialogHost.h"
#include "Platform/Error.h"
#include "Shell/IconFont.h"
#include "Shell/Theme.h"
#include "Shell/RepositoryImages.h"
#include "Platform/ToastNotifier.h"
#include "ProgramOptions.h"
#include "QmlTypes.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QTextStream>
#include <QTimer>
#include <QWindow>
#include <QUrl>

using namespace Velmora;

int main(int argc, char** argv)
{
    {
        // Asked for help: answered before the window system is needed, so that it works without a display too.
        // Arguments this reading does not know (Qt's own, like -platform) are judged after the application starts.
        QStringList arguments;
        for (int i = 1; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        try {
            if (ProgramOptions::Parse(arguments).HelpRequested) {
                QTextStream(stdout) << ProgramOptions::Usage();
                return 0;
            }
        } catch (const Error&) {
        }
    }
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("velmora"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Velmora"));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(Platform::ApplicationId));

    ProgramOptions options;
    try {
        options = ProgramOptions::Parse(QGuiApplication::arguments().mid(1));
    } catch (const Error& error) {
        QTextStream(stderr) << "velmora: " << error.Message() << '\n' << ProgramOptions::Usage();
        return 2;
    }
    if (options.HelpRequested) {
        QTextStream(stdout) << ProgramOptions::Usage();
        return 0;
    }
    options.Apply();
    Shell::AppRestart::SetRelaunchOptions(options.RelaunchOptions());

    QQuickStyle::setStyle(QStringLiteral("Universal"));
    // The theme follows the desktop's colour preference from the first frame on, when the portal answers in time.
    Shell::Theme::Instance().FollowDesktop(QDBusConnection::sessionBus());
    Shell::IconFont::Load();
    App::RegisterPageTypes();
    RegisterQmlTypes();

    Shell::QueuedDialogHost dialogs;
    Shell::DialogHost::SetCurrent(&dialogs);

    App app;
    QObject::connect(&app, &App::FatalError, &app, [](const QString& message) {
        QTextStream(stderr) << "velmora: " << message << '\n';
        QTimer::singleShot(0, [] { QCoreApplication::exit(1); });
    });

    QQmlApplicationEngine engine;
    Shell::RepositoryImages::Install(engine);
    engine.setInitialProperties({{QStringLiteral("app"), QVariant::fromValue(&app)},
                                 {QStringLiteral("dialogHost"), QVariant::fromValue(&dialogs)}});
    engine.load(QUrl(ViewUrl(QStringLiteral("Main"))));
    if (engine.rootObjects().isEmpty())
        return 1;

    // A click on an update notification brings the window to the front on the installed applications page.
    QPointer<QWindow> window = qobject_cast<QWindow*>(engine.rootObjects().constFirst());
    Platform::ToastNotificationManager::SetActivationHandler(&app, [&app, window] {
        app.ShowInstalledApps();
        if (!window)
            return;
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
        window->show();
        window->raise();
        window->requestActivate();
    });

    // The application's name on the session bus, asked for without waiting; a second instance simply goes without.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && bus.interface())
        bus.interface()->asyncCall(QStringLiteral("RequestName"), QString::fromLatin1(Platform::ApplicationId), uint(4));

    app.OnLaunched({options.LaunchArguments(), false});
    return application.exec();
}
