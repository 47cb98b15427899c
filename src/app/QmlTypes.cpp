/*
 * Connects the native types to the QML views. RegisterQmlTypes puts every page's view model and
 * the interface elements under the import "Velmora.Native" 1.0. Views can use these types but
 * never create them. It also hands QML fixed instances as singletons, among them icons, texts,
 * images, the folder picker, system navigation, theme and keyboard. ResourceTexts::get serves the
 * views' Strings.get calls. ViewUrl maps a page type's name to its view in the resources. The
 * registration must run before an engine loads a view.
 */
#include "QmlTypes.h"

#include "App.h"
#include "AppPage.h"
#include "CategoryPage.h"
#include "HomePage.h"
#include "InstalledAppPage.h"
#include "MainPage.h"
#include "Shell/DialogHost.h"
#include "Shell/Elements.h"
#include "Shell/FolderPicker.h"
#include "Shell/RepositoryImages.h"
#include "Shell/Frame.h"
#include "Shell/IconFont.h"
#include "Shell/KeyboardNavigation.h"
#include "Shell/SystemNavigation.h"
#include "Shell/Theme.h"
#include "Shell/ViewResourceLoader.h"
#include "RepoPropsPage.h"
#include "SearchPage.h"
#include "SettingsPage.h"
#include "Services/Catalog/RepositoryCollection.h"

#include <QQmlEngine>

namespace Velmora {

using namespace Platform;

QString ResourceTexts::get(const QString& key) const
{
    // A fresh loader is made on each call; this object caches no texts itself.
    return ViewResourceLoader().GetString(key);
}

void RegisterQmlTypes()
{
    // The static flag makes every call after the first return at once, so each type and singleton
    // is registered only once per process.
    static bool registered = false;
    if (registered)
        return;
    registered = true;

    constexpr const char* uri = "Velmora.Native";
    // The text QML reports when a view tries to create one of these types itself.
    const QString reason = QStringLiteral("made by the application");
    qmlRegisterUncreatableType<Element>(uri, 1, 0, "Element", reason);
    qmlRegisterUncreatableType<TextElement>(uri, 1, 0, "TextElement", reason);
    qmlRegisterUncreatableType<RingElement>(uri, 1, 0, "RingElement", reason);
    qmlRegisterUncreatableType<ToggleElement>(uri, 1, 0, "ToggleElement", reason);
    qmlRegisterUncreatableType<ImageElement>(uri, 1, 0, "ImageElement", reason);
    qmlRegisterUncreatableType<SplitViewElement>(uri, 1, 0, "SplitViewElement", reason);
    qmlRegisterUncreatableType<ProgressBarElement>(uri, 1, 0, "ProgressBarElement", reason);
    qmlRegisterUncreatableType<RichTextElement>(uri, 1, 0, "RichTextElement", reason);
    qmlRegisterUncreatableType<ListElement>(uri, 1, 0, "ListElement", reason);
    qmlRegisterUncreatableType<SelectorElement>(uri, 1, 0, "SelectorElement", reason);
    qmlRegisterUncreatableType<Frame>(uri, 1, 0, "Frame", reason);
    qmlRegisterUncreatableType<Page>(uri, 1, 0, "PageModel", reason);
    qmlRegisterUncreatableType<App>(uri, 1, 0, "App", reason);
    qmlRegisterUncreatableType<MainPage>(uri, 1, 0, "MainPageModel", reason);
    qmlRegisterUncreatableType<HomePage>(uri, 1, 0, "HomePageModel", reason);
    qmlRegisterUncreatableType<CategoryPage>(uri, 1, 0, "CategoryPageModel", reason);
    qmlRegisterUncreatableType<SearchPage>(uri, 1, 0, "SearchPageModel", reason);
    qmlRegisterUncreatableType<AppPage>(uri, 1, 0, "AppPageModel", reason);
    qmlRegisterUncreatableType<InstalledAppPage>(uri, 1, 0, "InstalledAppPageModel", reason);
    qmlRegisterUncreatableType<RepoPropsPage>(uri, 1, 0, "RepoPropsPageModel", reason);
    qmlRegisterUncreatableType<SettingsPage>(uri, 1, 0, "SettingsPageModel", reason);
    qmlRegisterUncreatableType<QueuedDialogHost>(uri, 1, 0, "DialogHost", reason);
    qmlRegisterUncreatableType<RepositoryCollection>(uri, 1, 0, "RepositoryCollection", reason);

    // Static instances live until the process ends, so the pointers given to the engine stay
    // valid. With C++ ownership the QML engine never deletes them.
    static IconFont icons;
    static ResourceTexts strings;
    QQmlEngine::setObjectOwnership(&icons, QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(&strings, QQmlEngine::CppOwnership);
    // This ownership covers the SystemNavigation singleton registered further down, which has no
    // ownership call of its own.
    QQmlEngine::setObjectOwnership(&SystemNavigationManager::GetForCurrentView(), QQmlEngine::CppOwnership);
    qmlRegisterSingletonInstance<IconFont>(uri, 1, 0, "Icons", &icons);
    qmlRegisterSingletonInstance<ResourceTexts>(uri, 1, 0, "Strings", &strings);
    static RepositoryImages images;
    QQmlEngine::setObjectOwnership(&images, QQmlEngine::CppOwnership);
    qmlRegisterSingletonInstance<RepositoryImages>(uri, 1, 0, "Images", &images);
    // Process-wide instances from Instance() are handed over the same way, marked as owned by C++
    // before registration.
    QQmlEngine::setObjectOwnership(&FolderPicker::Instance(), QQmlEngine::CppOwnership);
    qmlRegisterSingletonInstance<FolderPicker>(uri, 1, 0, "FolderPicker", &FolderPicker::Instance());
    qmlRegisterSingletonInstance<SystemNavigationManager>(uri, 1, 0, "SystemNavigation",
                                                          &SystemNavigationManager::GetForCurrentView());
    QQmlEngine::setObjectOwnership(&Theme::Instance(), QQmlEngine::CppOwnership);
    qmlRegisterSingletonInstance<Theme>(uri, 1, 0, "Theme", &Theme::Instance());
    QQmlEngine::setObjectOwnership(&KeyboardNavigation::Instance(), QQmlEngine::CppOwnership);
    qmlRegisterSingletonInstance<KeyboardNavigation>(uri, 1, 0, "Keyboard", &KeyboardNavigation::Instance());
}

QString ViewUrl(const QString& pageType)
{
    // For example, ViewUrl("Main") gives "qrc:/Velmora/qml/Main.qml", the view main loads first.
    return QStringLiteral("qrc:/Velmora/qml/") + pageType + QStringLiteral(".qml");
}

} // namespace Velmora
