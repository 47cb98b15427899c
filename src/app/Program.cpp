#include "App.h"
#include "Platform/AppRestart.h"
#include "Platform/DialogHost.h"
#include "Platform/Error.h"
#include "Platform/IconFont.h"
#include "Platform/Memory.h"
#include "ProgramOptions.h"
#include "QmlTypes.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QTextStream>
#include <QTimer>
#include <QUrl>

using namespace Velmora;

int main(int argc, char** argv)
{
    Velmora::Platform::Memory::TuneAllocator();
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("velmora"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Velmora"));
    QGuiApplication::setDesktopFileName(QStringLiteral("velmora"));

    ProgramOptions options;
    try {
        options = ProgramOptions::Parse(QGuiApplication::arguments().mid(1));
    } catch (const Error& error) {
        QTextStream(stderr) << "velmora: " << error.Message() << '\n' << ProgramOptions::Usage();
        return 2;
    }
    options.Apply();
    Platform::AppRestart::SetRelaunchOptions(options.RelaunchOptions());

    QQuickStyle::setStyle(QStringLiteral("Universal"));
    Platform::IconFont::Load();
    App::RegisterPageTypes();
    RegisterQmlTypes();

    Platform::QueuedDialogHost dialogs;
    Platform::DialogHost::SetCurrent(&dialogs);

    App app;
    QObject::connect(&app, &App::FatalError, &app, [](const QString& message) {
        QTextStream(stderr) << "velmora: " << message << '\n';
        QTimer::singleShot(0, [] { QCoreApplication::exit(1); });
    });

    QQmlApplicationEngine engine;
    engine.setInitialProperties({{QStringLiteral("app"), QVariant::fromValue(&app)},
                                 {QStringLiteral("dialogHost"), QVariant::fromValue(&dialogs)}});
    engine.load(QUrl(ViewUrl(QStringLiteral("Main"))));
    if (engine.rootObjects().isEmpty())
        return 1;

    app.OnLaunched({options.LaunchArguments(), false});
    return application.exec();
}
