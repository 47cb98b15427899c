#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace Velmora::Shell {

// One back request. The first handler that acts on it marks it handled; later handlers leave it alone.
struct BackRequestedEventArgs
{
    bool Handled = false;
};

// The system's back requests for the application's view (Escape, Alt+Left, the mouse's back button and the back
// button of the title bar all raise one), and the visibility of that title-bar back button.
class SystemNavigationManager : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(SystemNavigation)
    QML_SINGLETON
    Q_PROPERTY(bool appViewBackButtonVisible READ AppViewBackButtonVisible NOTIFY AppViewBackButtonVisibleChanged)
public:
    static SystemNavigationManager& Instance();
    // The views' singleton: Instance().
    static SystemNavigationManager* create(QQmlEngine* engine, QJSEngine* script);

    bool AppViewBackButtonVisible() const noexcept { return _backButtonVisible; }
    void SetAppViewBackButtonVisible(bool visible);

    // Raises one back request; true when a handler handled it.
    Q_INVOKABLE bool requestBack();

Q_SIGNALS:
    void BackRequested(Velmora::Shell::BackRequestedEventArgs* e);
    void AppViewBackButtonVisibleChanged();

private:
    SystemNavigationManager() = default;
    bool _backButtonVisible = false;
};

} // namespace Velmora::Shell
