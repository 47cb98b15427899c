#pragma once

#include "Shell/Frame.h"
#include "Shell/SystemNavigation.h"

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace Velmora {

// What one launch activation carries.
struct LaunchActivatedEventArgs
{
    QString Arguments;
    bool PrelaunchActivated = false;
};

// The application object: the launch sequence, the root frame (the window's content), the application-level back
// handling, navigation failures and suspension.
class App : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(Velmora::Shell::Frame* rootFrame READ RootFrame NOTIFY RootFrameChanged)
    Q_PROPERTY(bool windowActivated READ WindowActivated NOTIFY WindowActivatedChanged)
public:
    App();
    ~App() override;

    // Makes every page type known to the frames.
    static void RegisterPageTypes();

    QCoro::Task<> OnLaunched(const LaunchActivatedEventArgs& e = {});
    static void ApplySavedLanguageOverride();
    void OnNavigationFailed(const QString& pageType);
    void OnBackRequested(Shell::BackRequestedEventArgs* e);
    void OnSuspending();
    // Where a click on an update notification leads: the shell's installed applications page, where the update
    // is listed.
    void ShowInstalledApps();

    // The window's content; none before the first launch.
    Shell::Frame* RootFrame() const { return _windowContent; }
    bool WindowActivated() const noexcept { return _windowActivated; }

Q_SIGNALS:
    void RootFrameChanged();
    void WindowActivatedChanged();
    // A failure the application cannot go on after.
    void FatalError(const QString& message);

private:
    QCoro::Task<> OnLaunchedAsync(LaunchActivatedEventArgs e);

    QPointer<Shell::Frame> _windowContent;
    bool _windowActivated = false;
    QMetaObject::Connection _backRequested;
};

} // namespace Velmora
