/*
 * Runs the application's start. The constructor reports suspension when the GUI application is
 * suspended, and RegisterPageTypes gives the frames a factory for each page type. OnLaunched makes
 * the root frame once, applies the saved language, initializes the catalog and navigates to the
 * main page. System back requests go first to the shell page's inner content frame and then to the
 * root frame. That connection is remade on each launch and dropped on suspension and destruction.
 * A failed navigation becomes the FatalError signal.
 */
#include "App.h"

#include "AppPage.h"
#include "CategoryPage.h"
#include "HomePage.h"
#include "InstalledAppPage.h"
#include "MainPage.h"
#include "PageTypes.h"
#include "Platform/ResourceLoader.h"
#include "Shell/ViewResourceLoader.h"
#include "RepoPropsPage.h"
#include "SearchPage.h"
#include "SettingsPage.h"
#include "Services/Packages/PackageDownload.h"
#include "Services/Catalog/DataService.h"
#include "Services/Settings/Preferences.h"

#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace Velmora {

using namespace Platform;
using namespace Shell;

App::App()
{
    // State changes come only from a GUI application. Under a plain core application, or with no
    // instance, the cast gives null and OnSuspending is never called from here.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(gui, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationSuspended)
                OnSuspending();
        });
    }
}

App::~App()
{
    // Disconnecting a connection that was never made, or was already dropped by OnSuspending, does
    // nothing.
    QObject::disconnect(_backRequested);
}

void App::RegisterPageTypes()
{
    // Each factory makes a new page on every call. These must be registered before OnLaunched
    // navigates, since the frames build their pages from them.
    Frame::RegisterPageType(PageTypes::MainPage, [] { return new MainPage; });
    Frame::RegisterPageType(PageTypes::HomePage, [] { return new HomePage; });
    Frame::RegisterPageType(PageTypes::CategoryPage, [] { return new CategoryPage; });
    Frame::RegisterPageType(PageTypes::SearchPage, [] { return new SearchPage; });
    Frame::RegisterPageType(PageTypes::AppPage, [] { return new AppPage; });
    Frame::RegisterPageType(PageTypes::InstalledAppPage, [] { return new InstalledAppPage; });
    Frame::RegisterPageType(PageTypes::RepoPropsPage, [] { return new RepoPropsPage; });
    Frame::RegisterPageType(PageTypes::SettingsPage, [] { return new SettingsPage; });
}

QCoro::Task<> App::OnLaunched(const LaunchActivatedEventArgs& e)
{
    // A named copy: the coroutine below takes it by value.
    LaunchActivatedEventArgs args = e;
    return OnLaunchedAsync(std::move(args));
}

QCoro::Task<> App::OnLaunchedAsync(LaunchActivatedEventArgs e)
{
    // This guard notices if the App is destroyed while InitializeAsync is suspended.
    QPointer<App> self(this);
    Frame* rootFrame = _windowContent;
    // _windowContent is a QPointer, so a destroyed frame reads as null and is made again.
    // Otherwise a later launch reuses the frame, and the connection and RootFrameChanged happen
    // once per frame.
    if (!rootFrame) {
        rootFrame = new Frame(QStringLiteral("RootFrame"), this);
        connect(rootFrame, &Frame::NavigationFailed, this, &App::OnNavigationFailed);
        _windowContent = rootFrame;
        Q_EMIT RootFrameChanged();
    }

    // A prelaunch only builds the frame: no language, no data, no navigation and no window
    // activation until a real launch.
    if (!e.PrelaunchActivated) {
        // A launch with a page already shown keeps that page and skips initialization.
        if (!rootFrame->Content()) {
            ApplySavedLanguageOverride();
            // What was read before is shown at once, each repository read again behind it.
            DataService::GetInstance().SetSavedCatalogFirst(true);
            try {
                co_await DataService::GetInstance().InitializeAsync();
            } catch (const std::exception&) {
                // the registry could not be read now (another program holds it): the pages start without it
            }
            // Partial downloads of earlier runs that are too old or too many are let go.
            PackageDownload::RemoveStalePartials();
            // Nothing of the App is used if it went away during the awaits above.
            if (!self)
                co_return;
            rootFrame->Navigate(PageTypes::MainPage, e.Arguments);
        }
        // Emitted only on the first real launch; later launches leave the flag set.
        if (!_windowActivated) {
            _windowActivated = true;
            Q_EMIT WindowActivatedChanged();
        }
    }

    // The previous launch's connection is dropped first, so repeated launches never handle one
    // back request twice.
    QObject::disconnect(_backRequested);
    _backRequested = connect(&SystemNavigationManager::Instance(), &SystemNavigationManager::BackRequested,
                             this, &App::OnBackRequested);
}

void App::ApplySavedLanguageOverride()
{
    // The override is applied first so that CurrentTable reports the overridden language.
    Preferences::ApplySavedLanguageOverride();
    // The view's texts keep the language they start with until the next start.
    const QString table = ResourceLoader::CurrentTable();
    ViewResourceLoader::SetViewTable(table);
    // Qt's own controls (the folder dialog's buttons) speak the same language, where the system has Qt's
    // translations installed.
    static QTranslator* qtTexts = nullptr;
    // The static pointer makes this happen once per process. A later call does not reload Qt's
    // texts, and a failed load is not retried.
    if (!qtTexts && QCoreApplication::instance()) {
        qtTexts = new QTranslator(QCoreApplication::instance());
        if (qtTexts->load(QLocale(table), QStringLiteral("qt"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(qtTexts);
    }
}

void App::OnNavigationFailed(const QString& pageType)
{
    Q_EMIT FatalError(QStringLiteral("Failed to load Page ") + pageType);
}

void App::OnBackRequested(BackRequestedEventArgs* e)
{
    // Another handler has already taken this request.
    if (e->Handled)
        return;
    Frame* rootFrame = _windowContent;
    if (!rootFrame)
        return;
    // The shell's inner history is used up before the root frame goes back. If neither frame can
    // go back, Handled stays false.
    if (auto* shell = qobject_cast<MainPage*>(rootFrame->Content()); shell && shell->ContentFrame->CanGoBack()) {
        e->Handled = true;
        shell->ContentFrame->GoBack();
    } else if (rootFrame->CanGoBack()) {
        e->Handled = true;
        rootFrame->GoBack();
    }
}

void App::ShowInstalledApps()
{
    if (!_windowContent)
        return;
    // Does nothing when the root frame shows something other than the shell. It also does nothing
    // when the installed page is already shown.
    auto* shell = qobject_cast<MainPage*>(_windowContent->Content());
    if (shell && shell->ContentFrame->SourcePageType() != PageTypes::InstalledAppPage)
        shell->ContentFrame->Navigate(PageTypes::InstalledAppPage);
}

void App::OnSuspending()
{
    // Only back handling stops here; the next OnLaunched connects it again.
    QObject::disconnect(_backRequested);
}

} // namespace Velmora
