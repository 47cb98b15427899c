/*
 * Holds the one navigation object shared by C++ and the views. It tracks whether the title-bar
 * back button is visible and turns each back request into one BackRequested signal, whose handlers
 * may mark it handled.
 */
#include "SystemNavigation.h"

#include <QQmlEngine>

namespace Velmora::Shell {

SystemNavigationManager& SystemNavigationManager::Instance()
{
    // Created on the first call and never deleted, so it outlives every engine.
    static SystemNavigationManager* manager = new SystemNavigationManager;
    return *manager;
}

SystemNavigationManager* SystemNavigationManager::create(QQmlEngine*, QJSEngine*)
{
    // Kept by the application: no engine may delete it.
    QQmlEngine::setObjectOwnership(&Instance(), QQmlEngine::CppOwnership);
    return &Instance();
}

void SystemNavigationManager::SetAppViewBackButtonVisible(bool visible)
{
    if (_backButtonVisible == visible)
        return;
    _backButtonVisible = visible;
    Q_EMIT AppViewBackButtonVisibleChanged();
}

bool SystemNavigationManager::requestBack()
{
    BackRequestedEventArgs args;
    // Handled is read only after the emit returns; with no handler connected it stays false.
    Q_EMIT BackRequested(&args);
    return args.Handled;
}

} // namespace Velmora::Shell
