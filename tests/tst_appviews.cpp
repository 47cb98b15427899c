// The views: every page loads in the real window without a single QML warning, every control can be reached with
// the keyboard and tells assistive technology its name, and a screenshot of the shell is saved for people to look at.

#include "App.h"
#include "AppPage.h"
#include "CategoryPage.h"
#include "HomePage.h"
#include "InstalledAppPage.h"
#include "MainPage.h"
#include "PageTypes.h"
#include "Platform/Async.h"
#include "Shell/DialogHost.h"
#include "Shell/FolderPicker.h"
#include "Shell/IconFont.h"
#include "Shell/KeyboardNavigation.h"
#include "Shell/Theme.h"
#include "Shell/ViewResourceLoader.h"
#include "Shell/RepositoryImages.h"
#include "Platform/ShownText.h"
#include "QmlTypes.h"
#include "SearchPage.h"
#include "Services/Catalog/DataService.h"
#include "Services/Updates/LocalAppsManager.h"
#include "Services/Updates/UpdateChecker.h"
#include "Services/Settings/Preferences.h"
#include "Platform/LocalSettings.h"

#include "AppTestSupport.h"
#include "FakeSettingsPortal.h"
#include "PrivateSessionBus.h"
#include "RegistryFixture.h"
#include "TestEnvironment.h"
#include "TestServer.h"

#include <QAccessible>
#include <QDesktopServices>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QScopeGuard>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

using namespace Velmora;
using namespace Velmora::Platform;
using namespace Velmora::Shell;

namespace {

// Loads the application's Main view into one QQuickWindow, drawn in software with the Universal
// style, and keeps that window, the App, the engine and the shell for every test function, so
// tests that change the size, the theme or the page put back 400x720, the system theme or the home
// page for those after them. A message handler gathers every warning into g_warnings; init empties
// it and cleanup fails the test when anything is left. Tests drive pages through the shell and its
// content frame, call Settle to let images and busy pages finish, then inspect two trees: the item
// tree, searched by object name through Items, and the accessibility tree, walked through Controls
// and Nodes. CheckKeyboardAndNames joins both trees. Screenshots are saved under a screenshots
// folder in the working directory.
QStringList g_warnings;
QtMessageHandler g_previousHandler = nullptr;

void CollectWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Anything above info, that is warnings, critical and fatal messages, is recorded; debug and
    // info output is let through without being recorded.
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_warnings << message;
    // Every message is also handed on, so it still shows in the test log.
    g_previousHandler(type, context, message);
}

// A small repository written for this test: three applications with real icons.
void WriteRepository(const QString& folder)
{
    // Used only when no sample repository is bundled with the sources.
    QDir(folder).mkpath(u"apps"_qs);
    // Three application folders, each with a 64x64 icon of one plain colour; the index below names
    // each folder by app_url, relative to the repository, and each icon by file name.
    const QList<std::pair<const char*, QColor>> apps{
        {"chess", QColor(0x2b, 0x57, 0x9a)}, {"notes", QColor(0xf2, 0xa9, 0x00)}, {"radio", QColor(0x10, 0x7c, 0x10)}};
    for (const auto& [name, color] : apps) {
        QImage icon(64, 64, QImage::Format_ARGB32);
        icon.fill(color);
        QDir(folder).mkpath(u"apps/"_qs + QString::fromLatin1(name));
        icon.save(folder + u"/apps/"_qs + QString::fromLatin1(name) + u"/icon.png"_qs);
    }
    // Written at the folder's root, which initTestCase then makes the server's root, so the index
    // is served as /index.json.
    QFile index(folder + u"/index.json"_qs);
    index.open(QIODevice::WriteOnly);
    index.write(J("{'repo_name':'Views','creator':'Tests','last_updated':'2026-02-01','packages':{"
                  "'v.chess':{'title':'Chess','summary':'Classic board game for two','author':'knightworks',"
                  "'category':'games','app_url':'apps/chess','icon':'icon.png','app_type':'uwp'},"
                  "'v.notes':{'title':'Notes','summary':'Take notes anywhere','category':'tools',"
                  "'app_url':'apps/notes','icon':'icon.png','app_type':'uwp'},"
                  "'v.radio':{'title':'Radio','summary':'Internet radio','category':'music+video',"
                  "'app_url':'apps/radio','icon':'icon.png','app_type':'winrt'}}}"));
}

// One entry of an accessibility walk: the role and the accessible name, as HasControl and HasNode
// compare them.
struct Control
{
    QAccessible::Role Role;
    QString Name;
};

// Every button, check box, selector, text field and list entry that the accessibility tree offers, with its name.
void CollectControls(QAccessibleInterface* node, QList<Control>& controls, int depth = 0)
{
    // A null node or a depth past 64 ends that branch, which bounds the recursion.
    if (!node || depth > 64)
        return;
    // The roles that count as a control a person can act on.
    static const QList<QAccessible::Role> interactive{
        QAccessible::Button,   QAccessible::CheckBox, QAccessible::ComboBox, QAccessible::EditableText,
        QAccessible::ListItem, QAccessible::RadioButton};
    // An invisible node is left out, but the walk still goes down into its children.
    if (interactive.contains(node->role()) && !node->state().invisible)
        controls.append({node->role(), node->text(QAccessible::Name)});
    for (int i = 0; i < node->childCount(); ++i)
        CollectControls(node->child(i), controls, depth + 1);
}

// Every node of the accessibility tree that a person perceives (not hidden), with its role and name.
void CollectNodes(QAccessibleInterface* node, QList<Control>& nodes, int depth = 0)
{
    if (!node || depth > 64)
        return;
    // The same rule as in CollectControls, for every role: an invisible node is skipped, its
    // children are still walked.
    if (!node->state().invisible)
        nodes.append({node->role(), node->text(QAccessible::Name)});
    for (int i = 0; i < node->childCount(); ++i)
        CollectNodes(node->child(i), nodes, depth + 1);
}

// Receives the links the page opens instead of the desktop's browser.
class LinkCatcher : public QObject
{
    Q_OBJECT
public:
    // Each URL handed to the slot, as text, in the order it arrived.
    QStringList Opened;
public Q_SLOTS:
    // The slot's name matches the "open" given to setUrlHandler; QDesktopServices calls it by that
    // name with the URL.
    void open(const QUrl& url) { Opened << url.toString(); }
};

// Judged by class name: any control derived from QQuickAbstractButton, QQuickTextField or
// QQuickComboBox counts.
bool IsInteractive(const QQuickItem* item)
{
    return item->inherits("QQuickAbstractButton") || item->inherits("QQuickTextField") ||
           item->inherits("QQuickComboBox");
}

// A row of a list that is one stop of the Tab chain: the arrows reach it.
bool ReachedThroughItsList(const QQuickItem* item)
{
    // Only the nearest list or grid view above the item decides: the row passes when that view
    // takes Tab and the row itself does not, so Tab stops once at the view and the arrows move
    // inside it. An item with no view above it fails.
    for (const QQuickItem* parent = item->parentItem(); parent; parent = parent->parentItem()) {
        if (parent->inherits("QQuickListView") || parent->inherits("QQuickGridView"))
            return parent->activeFocusOnTab() && !item->activeFocusOnTab();
    }
    return false;
}

void CollectInteractiveItems(QQuickItem* item, QList<QQuickItem*>& items)
{
    // A hidden or disabled item cuts off its whole subtree, unlike the accessibility walks, which
    // go on below invisible nodes.
    if (!item->isVisible() || !item->isEnabled())
        return;
    if (IsInteractive(item))
        items.append(item);
    for (QQuickItem* child : item->childItems())
        CollectInteractiveItems(child, items);
}

} // namespace

class TestAppViews : public QObject
{
    Q_OBJECT

private:
    TestServer _server;
    // A temporary folder for the small repository written when no sample is bundled; QTemporaryDir
    // removes it when the test object goes.
    QTemporaryDir _repository;
    std::unique_ptr<TestEnvironment> _environment;
    // The dialog host the views show and that tests open dialogs on; initTestCase makes it current
    // before the App exists.
    std::unique_ptr<QueuedDialogHost> _dialogs;
    std::unique_ptr<App> _app;
    std::unique_ptr<QQmlApplicationEngine> _engine;
    // Pointers into objects the engine and the App own; both are set in initTestCase.
    QQuickWindow* _window = nullptr;
    MainPage* _shell = nullptr;
    PrivateSessionBus _bus;
    // False when the private session bus could not be started; the colour-scheme test then skips.
    bool _busStarted = false;

    // Lets the views settle: pending work done and the images that are loading loaded.
    void Settle()
    {
        // At most 200 rounds of 10 ms, about two seconds; the loop ends quietly if things never
        // settle, leaving the checks that follow to report it.
        for (int round = 0; round < 200; ++round) {
            QTest::qWait(10);
            bool loading = false;
            std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
                // Status 2 is Loading among the QML Image status values, where 1 is Ready and 3 is
                // Error.
                if (item->inherits("QQuickImage") && item->property("status").toInt() == 2 /* Loading */)
                    loading = true;
                for (QQuickItem* child : item->childItems())
                    walk(child);
            };
            walk(_window->contentItem());
            // Settled when no image is loading and neither the shell nor the page it shows reports
            // busy; while the shell pointer is still null, only the images count.
            if (!loading && (!_shell || (!_shell->IsBusy() && !(_shell->ContentFrame->Content() &&
                                                                _shell->ContentFrame->Content()->IsBusy()))))
                break;
        }
        QTest::qWait(20);
    }

    QList<Control> Controls()
    {
        // Without a desktop accessibility bridge (offscreen) accessibility is never "active": announce it to the
        // controls now made, as a bridge coming up would.
        QAccessible::setActive(true);
        QList<Control> controls;
        CollectControls(QAccessible::queryAccessibleInterface(_window), controls);
        return controls;
    }

    // Fails with the names of the controls that cannot be reached with Tab, or that have no accessible name.
    void CheckKeyboardAndNames(const QString& where)
    {
        QList<QQuickItem*> items;
        CollectInteractiveItems(_window->contentItem(), items);
        // Each visible, enabled control must be a Tab stop itself or a row of a list that is one;
        // the failure names the item by object name or, without one, by class.
        for (QQuickItem* item : items) {
            const QString name = item->objectName().isEmpty() ? QString::fromLatin1(item->metaObject()->className())
                                                              : item->objectName();
            QVERIFY2(item->activeFocusOnTab() || ReachedThroughItsList(item),
                     qPrintable(where + u": not reachable by keyboard: "_qs + name));
        }
        int named = 0;
        // Each control the accessibility tree offers must carry a name that is not blank.
        for (const Control& control : Controls()) {
            QVERIFY2(!control.Name.trimmed().isEmpty(),
                     qPrintable(where + u": a control without a name, role "_qs + QString::number(control.Role)));
            ++named;
        }
        // Only numbers are compared: at least as many accessible controls as interactive items,
        // without matching one to the other.
        QVERIFY2(named >= items.size(), qPrintable(where + u": controls missing from the accessibility tree"_qs));
    }

    QList<Control> Nodes()
    {
        // As in Controls, accessibility is switched on again before each walk.
        QAccessible::setActive(true);
        QList<Control> nodes;
        CollectNodes(QAccessible::queryAccessibleInterface(_window), nodes);
        return nodes;
    }

    bool HasNode(QAccessible::Role role, const QString& name)
    {
        for (const Control& node : Nodes()) {
            if (node.Role == role && node.Name == name)
                return true;
        }
        return false;
    }

    // The visible items of that name, in the order of the item tree.
    QList<QQuickItem*> Items(const QString& objectName)
    {
        QList<QQuickItem*> found;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            // A hidden item hides its subtree too, so a name present only under a hidden parent is
            // not found, and value(0) on the empty list gives null.
            if (!item->isVisible())
                return;
            if (item->objectName() == objectName)
                found << item;
            for (QQuickItem* child : item->childItems())
                walk(child);
        };
        walk(_window->contentItem());
        return found;
    }

    void Resize(const QSize& size)
    {
        _window->resize(size);
        // The content item takes its new size after the window; QTRY waits until it matches before
        // settling.
        QTRY_COMPARE(_window->contentItem()->size(), QSizeF(size));
        Settle();
    }

    // The views' own text for a resource key, so expectations follow the view resources instead of
    // a copy of their wording.
    static QString Strings(const QString& key) { return ViewResourceLoader().GetString(key); }

    // True when any accessible control has exactly this role and this name.
    bool HasControl(QAccessible::Role role, const QString& name)
    {
        for (const Control& control : Controls()) {
            if (control.Role == role && control.Name == name)
                return true;
        }
        return false;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Installed before anything else, so that warnings raised while loading the views are
        // caught as well.
        g_previousHandler = qInstallMessageHandler(CollectWarnings);
        // A session bus of our own, where a test plays the desktop's settings portal.
        _busStarted = _bus.Start();
        // Outside CI a bus that cannot be started only makes the colour-scheme test skip.
        if (!_busStarted && qgetenv("CI") == "true")
            QFAIL("dbus-daemon is needed in CI and cannot be started");
        // Set before any window exists, since Qt Quick chooses its graphics API when the first
        // window is made.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        // Chosen before the engine loads any QML that imports the controls, which is when the
        // style is fixed.
        QQuickStyle::setStyle(u"Universal"_qs);
        QAccessible::setActive(true);
        // The icon font, the page types and the QML types are all in place before Main loads,
        // since the views use them.
        QVERIFY(IconFont::Load());
        App::RegisterPageTypes();
        RegisterQmlTypes();

        // The bundled sample repository when there is one, else a small one of our own.
        const QString sample = QStringLiteral(VELMORA_SOURCE_DIR) + u"/examples/sample-repo"_qs;
        if (QFile::exists(sample + u"/index.json"_qs)) {
            // The sample names its application folders by the address it is normally served at.
            QFile index(sample + u"/index.json"_qs);
            QVERIFY(index.open(QIODevice::ReadOnly));
            _server.SetRoot(sample);
            // The sample's files are served from its folder, but index.json comes from a route
            // whose fixed base address is replaced by this server's, so the application folders it
            // names are fetched from here.
            _server.RouteJson(u"/index.json"_qs,
                              index.readAll().replace("http://127.0.0.1:8080", _server.BaseUrl().toUtf8()));
        } else {
            WriteRepository(_repository.path());
            _server.SetRoot(_repository.path());
        }
        // The server's root becomes the default repository, the one the data service lists first.
        DataService::SetDefaultRepoUrl(_server.BaseUrl());

        // Made before the App, so the App and the theme read this test's settings rather than the
        // user's.
        _environment = std::make_unique<TestEnvironment>();
        Theme::Instance().Reload(); // the theme of this test's own settings
        _dialogs = std::make_unique<QueuedDialogHost>();
        // Current before the App and the views exist; the views receive the same host as an
        // initial property below.
        DialogHost::SetCurrent(_dialogs.get());
        _app = std::make_unique<App>();
        _engine = std::make_unique<QQmlApplicationEngine>();
        RepositoryImages::Install(*_engine);
        // Given to Main's root object when it is created, so they must be set before load.
        _engine->setInitialProperties({{u"app"_qs, QVariant::fromValue(_app.get())},
                                       {u"dialogHost"_qs, QVariant::fromValue(_dialogs.get())}});
        _engine->load(QUrl(ViewUrl(u"Main"_qs)));
        // Main must make exactly one root object, and that root must be a QQuickWindow.
        QCOMPARE(_engine->rootObjects().size(), 1);
        _window = qobject_cast<QQuickWindow*>(_engine->rootObjects().constFirst());
        QVERIFY(_window);

        // Launched as the program would be, then the shell is awaited and settled; the first page
        // must be home, with no warning raised on the way.
        WaitFor(_app->OnLaunched());
        QVERIFY(_window->isVisible());
        _shell = ContentOf<MainPage>(_app->RootFrame());
        QVERIFY(WaitIdle(_shell));
        Settle();
        QVERIFY(ContentOf<HomePage>(_shell->ContentFrame));
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n')));
    }

    void cleanupTestCase()
    {
        // The engine goes before the App, whose pointer its root was given; the message handler is
        // put back last.
        _engine.reset();
        _app.reset();
        qInstallMessageHandler(g_previousHandler);
    }

    void init() { g_warnings.clear(); }

    // Runs after each data row as well, so a warning raised by one row fails that row.
    void cleanup() { QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n'))); }

    void everyPageLoadsCleanly_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QVariant>("parameter");
        QTest::addColumn<QString>("control"); // one control the page must offer by name
        // The games category as the pane would pass it, with id "0" and its glyph.
        const CategoryData games{u"0"_qs, u"games"_qs, u"Games"_qs, DataService::GetCategoryGlyph(u"games"_qs)};
        QTest::newRow("home") << PageTypes::HomePage << QVariant() << QString();
        QTest::newRow("category") << PageTypes::CategoryPage << QVariant::fromValue(games) << u"Filter by name"_qs;
        QTest::newRow("search") << PageTypes::SearchPage << QVariant() << u"Search applications"_qs;
        QTest::newRow("installed") << PageTypes::InstalledAppPage << QVariant() << QString();
        QTest::newRow("details") << PageTypes::AppPage << QVariant() << QString();
        // (the system repository: it offers no removal, see dialogsAndNotices)
        QTest::newRow("repository") << PageTypes::RepoPropsPage << QVariant() << QString();
        QTest::newRow("settings") << PageTypes::SettingsPage << QVariant() << u"Repository address"_qs;
    }

    void everyPageLoadsCleanly()
    {
        QFETCH(QString, page);
        QFETCH(QVariant, parameter);
        QFETCH(QString, control);
        // The repository row's parameter is read at run time: the first registered repository, the
        // system one.
        if (page == PageTypes::RepoPropsPage)
            parameter = QVariant::fromValue(DataService::GetInstance().Repositories().At(0));
        // The details page needs a current application: the first result of an empty search, so at
        // least one application must be served.
        if (page == PageTypes::AppPage) {
            const auto apps = WaitFor(DataService::GetInstance().SearchAppsAsync(QString()));
            QVERIFY(!apps.isEmpty());
            DataService::GetInstance().SetCurrentApp(apps.constFirst());
        }
        QVERIFY(_shell->ContentFrame->Navigate(page, parameter));
        Settle();
        // The frame must report the page type that was asked for, not some other page it fell back
        // to.
        QCOMPARE(_shell->ContentFrame->SourcePageType(), page);
        if (page == PageTypes::SearchPage) {
            // The search box takes the keyboard on arrival.
            QQuickItem* box = Items(u"SearchTextBox"_qs).value(0);
            QVERIFY(box && box->hasActiveFocus());
            // Typing "e" fills the results before the keyboard and naming checks run over them.
            ContentOf<SearchPage>(_shell->ContentFrame)->setSearchText(u"e"_qs);
            Settle();
        }
        CheckKeyboardAndNames(page);
        // The folder is made each time; the file is named after the page type.
        QDir().mkpath(u"screenshots"_qs);
        _window->grabWindow().save(u"screenshots/"_qs + page + u".png"_qs);
        // The back button is required only when there is history to go back to.
        QVERIFY(HasControl(QAccessible::Button, _shell->BackButtonName()) || !_shell->ContentFrame->CanGoBack());
        QVERIFY(HasControl(QAccessible::Button, _shell->HamburgerButtonName()));
        // The row's named control may be a button or a text field.
        if (!control.isEmpty())
            QVERIFY2(HasControl(QAccessible::Button, control) || HasControl(QAccessible::EditableText, control),
                     qPrintable(control));
    }

    void paneAndDialogsAreNamed()
    {
        // Starts from home, checks the open pane, then closes it before the dialog.
        _shell->ContentFrame->Navigate(PageTypes::HomePage);
        _shell->togglePane();
        Settle();
        CheckKeyboardAndNames(u"pane"_qs);
        QVERIFY(HasControl(QAccessible::ListItem, u"Settings"_qs));
        QVERIFY(HasControl(QAccessible::ListItem, u"Games"_qs));
        _shell->togglePane();
        Settle();

        QList<ContentDialogResult> answers;
        // Runs up to co_await and waits there while the test goes on; the answer is appended only
        // when the dialog closes.
        auto ask = [](QueuedDialogHost* host, QList<ContentDialogResult>* results) -> QCoro::Task<> {
            results->append(co_await host->Show(u"(ᵔ◡ᵔ) (￣▽￣) ╮(￣ω￣;)╭"_qs, u"Restart now?"_qs, u"Restart"_qs,
                                                u"Later"_qs));
        };
        ask(_dialogs.get(), &answers);
        Settle();
        CheckKeyboardAndNames(u"dialog"_qs);
        _window->grabWindow().save(u"screenshots/dialog.png"_qs);
        QVERIFY(HasControl(QAccessible::Button, u"Restart"_qs));
        QVERIFY(HasControl(QAccessible::Button, u"Later"_qs));
        // Escape closes the dialog without either button, which answers None.
        QTest::keyClick(_window, Qt::Key_Escape);
        Settle();
        QCOMPARE(answers, QList<ContentDialogResult>{ContentDialogResult::None});
        QVERIFY(!_dialogs->IsOpen());
    }

    // Dialogs are named by their message, not by the emoticon; a confirmation that destroys something opens on
    // Cancel, so Enter keeps things; simple information is a notice in place; the system repository offers no Remove.
    void dialogsAndNotices()
    {
        QList<ContentDialogResult> answers;
        // A confirmation of something that destroys: its secondary button is the cancel one.
        auto confirm = [](QueuedDialogHost* host, QList<ContentDialogResult>* results) -> QCoro::Task<> {
            results->append(co_await host->Confirm(u"【・_・?】"_qs, u"Forget Chess?"_qs, u"Forget"_qs, u"Cancel"_qs));
        };
        confirm(_dialogs.get(), &answers);
        Settle();
        bool named = false;
        // No accessible node may carry the emoticon title; the dialog node must be named by its
        // message.
        for (const Control& node : Nodes()) {
            QVERIFY2(!node.Name.contains(u"【・_・?】"_qs), qPrintable(node.Name));
            named = named || (node.Role == QAccessible::Dialog && node.Name == u"Forget Chess?"_qs);
        }
        QVERIFY(named);
        // The title is still drawn, only left out of the accessible name.
        QVERIFY(!Items(u"DialogTitle"_qs).isEmpty()); // still drawn
        // The confirmation opens with the focus on its secondary button, so Return answers
        // Secondary and nothing is forgotten.
        QCOMPARE(_window->activeFocusItem(), Items(u"SecondaryButton"_qs).value(0));
        QTest::keyClick(_window, Qt::Key_Return);
        Settle();
        QCOMPARE(answers, QList<ContentDialogResult>{ContentDialogResult::Secondary});
        // An ordinary question opens on its primary button.
        auto ask = [](QueuedDialogHost* host, QList<ContentDialogResult>* results) -> QCoro::Task<> {
            results->append(co_await host->Show(u"(ᵔ◡ᵔ)"_qs, u"Restart now?"_qs, u"Restart"_qs, u"Later"_qs));
        };
        ask(_dialogs.get(), &answers);
        Settle();
        QVERIFY(HasNode(QAccessible::Dialog, u"Restart now?"_qs));
        // An ordinary question opens with the focus on its primary button instead.
        QCOMPARE(_window->activeFocusItem(), Items(u"PrimaryButton"_qs).value(0));
        QTest::keyClick(_window, Qt::Key_Escape);
        Settle();
        QCOMPARE(answers.constLast(), ContentDialogResult::None);

        // Clearing the cache says so in place, as an alert, with no dialog.
        QVERIFY(_shell->ContentFrame->Navigate(PageTypes::SettingsPage));
        Settle();
        // The alert must not be there before the click.
        QVERIFY(!HasNode(QAccessible::AlertMessage, u"The cache was cleared."_qs));
        // Emits the button's clicked signal directly, the same signal a tap emits.
        QMetaObject::invokeMethod(Items(u"ClearCacheButton"_qs).value(0), "clicked");
        Settle();
        // No dialog opens: the notice is an alert node on the page.
        QVERIFY(!_dialogs->IsOpen());
        QVERIFY(HasNode(QAccessible::AlertMessage, u"The cache was cleared."_qs));

        // The system repository: no Remove, and the page says why.
        QVERIFY(_shell->ContentFrame->Navigate(
            PageTypes::RepoPropsPage, QVariant::fromValue(DataService::GetInstance().Repositories().At(0))));
        Settle();
        // The first registered repository is the system one: no remove button, and a line of text
        // that says why.
        QVERIFY(!HasControl(QAccessible::Button, u"Remove repository"_qs));
        QVERIFY(HasNode(QAccessible::StaticText, u"The system repository cannot be removed."_qs));
        // Back to home for the tests after this one.
        _shell->openSystemEntry(0);
        Settle();
    }

    // A progress bar tells assistive technology how far it is; nothing while the progress is unknown.
    void progressValueIsExposed()
    {
        // The progress bar made alone from its view file, owned by the unique_ptr.
        QQmlComponent component(_engine.get());
        component.loadUrl(QUrl(ViewUrl(u"ValueProgressBar"_qs)));
        std::unique_ptr<QObject> made(component.create());
        QVERIFY2(made, qPrintable(component.errorString()));
        auto* bar = qobject_cast<QQuickItem*>(made.get());
        bar->setProperty("to", 200);
        bar->setProperty("value", 50);
        // Put into the window's scene before its accessibility node is queried.
        bar->setParentItem(_window->contentItem());
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(bar);
        QVERIFY(node);
        QCOMPARE(node->role(), QAccessible::ProgressBar);
        // 50 of 200 reads "25 %"; at 200 of 200 it reads "100 %"; once indeterminate the
        // description is empty.
        QCOMPARE(node->text(QAccessible::Description), u"25 %"_qs);
        bar->setProperty("value", 200);
        QCOMPARE(node->text(QAccessible::Description), u"100 %"_qs);
        bar->setProperty("indeterminate", true);
        QCOMPARE(node->text(QAccessible::Description), QString());
    }

    // The placeholder of a focused text field is readable (4.5:1) in either theme, on the field as it is drawn.
    void focusedPlaceholderContrast_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("field");
        // Four rows: two pages, each in the light and the dark theme.
        for (const char* theme : {"light", "dark"}) {
            QTest::addRow("search %s", theme) << QString::fromLatin1(theme) << PageTypes::SearchPage
                                              << u"SearchTextBox"_qs;
            QTest::addRow("settings %s", theme) << QString::fromLatin1(theme) << PageTypes::SettingsPage
                                                << u"RepositoryUrlTextBox"_qs;
        }
    }
    void focusedPlaceholderContrast()
    {
        QFETCH(QString, theme);
        QFETCH(QString, page);
        QFETCH(QString, field);
        Theme::Instance().SetChoice(theme);
        QVERIFY(_shell->ContentFrame->Navigate(page));
        Settle();
        QQuickItem* box = Items(field).value(0);
        QVERIFY(box);
        // Focus arrives as if by Tab, the state in which the placeholder must still be readable.
        box->forceActiveFocus(Qt::TabFocusReason);
        Settle();
        QVERIFY(box->hasActiveFocus());
        auto* background = box->property("background").value<QQuickItem*>();
        QVERIFY(background);
        // What shows through a see-through field is the page.
        auto over = [](const QColor& top, const QColor& below) {
            const double a = top.alphaF();
            return QColor::fromRgbF(float(top.redF() * a + below.redF() * (1 - a)),
                                    float(top.greenF() * a + below.greenF() * (1 - a)),
                                    float(top.blueF() * a + below.blueF() * (1 - a)));
        };
        // The field's fill is its background colour over the theme's window colour, and the
        // placeholder is composited over that fill.
        const QColor fill = over(background->property("color").value<QColor>(), Theme::Instance().Window());
        const QColor placeholder = over(box->property("placeholderTextColor").value<QColor>(), fill);
        const double ratio = ContrastRatio(placeholder, fill);
        // The failure reports both colours and the ratio found.
        QVERIFY2(ratio >= 4.5, qPrintable(u"%1 on %2: %3"_qs.arg(placeholder.name(), fill.name()).arg(ratio)));
        // Back to the system theme and the home page for the tests after this one.
        Theme::Instance().SetChoice(u"system"_qs);
        _shell->openSystemEntry(0);
        Settle();
    }

    // At 800 pixels of height every category can be reached: the list scrolls, and its bar shows that it does.
    void drawerReachesEveryCategory_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("phone 400x800") << QSize(400, 800);
        QTest::newRow("desktop 1280x800") << QSize(1280, 800);
    }
    void drawerReachesEveryCategory()
    {
        QFETCH(QSize, size);
        Resize(size);
        // Below 900 pixels wide the pane is not docked, as desktopLayout checks, so it has to be
        // opened with the menu.
        if (size.width() < 900) {
            _shell->togglePane();
            Settle();
            QTest::qWait(400); // the pane slides in
        }
        QQuickItem* list = Items(u"CategoriesNavigationListView"_qs).value(0);
        QVERIFY(list);
        // Every category of the vocabulary, and "other".
        QList<CategoryData> all;
        // The vocabulary plus "other", with ids counting from 0 in that order.
        for (const QString& key : DataService::CategoryOrder() + QStringList{u"other"_qs})
            all << CategoryData{QString::number(all.size()), key, DataService::GetLocalizedCategoryName(key),
                                DataService::GetCategoryGlyph(key)};
        QList<CategoryData> before;
        // A copy of the pane's current rows, read until At returns null, to be put back
        // afterwards.
        for (int row = 0; _shell->categoriesNavigation()->At(row); ++row)
            before << *_shell->categoriesNavigation()->At(row);
        // Runs when the function returns, also after a failed check: the old rows come back, the
        // pane closes and the window returns to 400x720.
        const auto restore = qScopeGuard([this, before] {
            _shell->categoriesNavigation()->SetCategories(before);
            if (_shell->paneOpen())
                _shell->togglePane();
            Resize(QSize(400, 720));
        });
        _shell->categoriesNavigation()->SetCategories(all);
        Settle();
        const int count = list->property("count").toInt();
        // 14 rows are expected, the vocabulary's keys plus "other".
        QCOMPARE(count, 14);
        // The content must be taller than the list, so the list has to scroll, and its scroll bar
        // must show.
        QVERIFY(list->property("contentHeight").toReal() > list->height());
        QQuickItem* bar = Items(u"CategoriesScrollBar"_qs).value(0);
        QVERIFY(bar && bar->isVisible() && bar->width() > 0);
        // Scrolls to the end, then asks the view for the delegate of the last row.
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        Settle();
        QQuickItem* last = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, last), Q_ARG(int, count - 1));
        QVERIFY(last);
        const QRectF shown = last->mapRectToScene(QRectF(0, 0, last->width(), last->height()));
        const QRectF view = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        // The last row must lie inside the list's rectangle and end above the window's bottom
        // edge.
        QVERIFY2(view.contains(shown) && shown.bottom() <= _window->height(),
                 qPrintable(u"last row at %1..%2, list %3..%4"_qs.arg(shown.top()).arg(shown.bottom())
                                .arg(view.top()).arg(view.bottom())));
        _window->grabWindow().save(u"screenshots/pane-%1x%2.png"_qs.arg(size.width()).arg(size.height()));
    }

    // The menu button pressed by keyboard: the pane opens with its first entry focused.
    void drawerOpenedByKeyboardFocusesFirstEntry()
    {
        _shell->openSystemEntry(2); // another entry than the first is the selected one
        Settle();
        QQuickItem* menu = Items(u"HamburgerButton"_qs).value(0);
        QVERIFY(menu);
        // Focus as if by Tab, then Return presses the menu button from the keyboard.
        menu->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(_window, Qt::Key_Return);
        Settle();
        // Waits out the slide of the pane.
        QTest::qWait(400);
        QVERIFY(_shell->paneOpen());
        QQuickItem* list = Items(u"SystemNavigationListView"_qs).value(0);
        QVERIFY(list);
        QVERIFY(list->hasActiveFocus());
        // The focus lands on entry 0, not on entry 2, the one selected.
        QCOMPARE(list->property("currentIndex").toInt(), 0);
        QTest::keyClick(_window, Qt::Key_Down);
        QCOMPARE(list->property("currentIndex").toInt(), 1);
        _shell->togglePane();
        Settle();
        QTest::qWait(400);
        // Closes the pane and returns home for the tests after this one.
        _shell->openSystemEntry(0);
        Settle();
    }

    // A focused control that goes (hidden, or a row removed) leaves the focus on a visible control, not on a
    // container that shows nothing.
    void focusMovesOnWhenItsControlGoes()
    {
        // Entry 2 is the installed applications page, which holds the check button.
        _shell->openSystemEntry(2);
        Settle();
        QQuickItem* check = Items(u"CheckUpdatesButton"_qs).value(0);
        QVERIFY(check);
        check->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(_window, Qt::Key_F13); // the keyboard is in use
        check->setVisible(false);
        Settle();
        QQuickItem* focus = _window->activeFocusItem();
        QVERIFY(focus);
        // The focus must have moved to a visible item that shows the keyboard mark; the failure
        // names the item that took it.
        QVERIFY2(KeyboardNavigation::showsMark(focus) && focus->isVisible(),
                 qPrintable(QString::fromLatin1(focus->metaObject()->className()) + u" "_qs + focus->objectName()));
        // The button is shown again before leaving the page.
        check->setVisible(true);
        _shell->openSystemEntry(0);
        Settle();
    }

    // The folder picker: its rows and buttons have names; Enter on a row opens that folder, and Choose picks it.
    void folderPickerIsNamed()
    {
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath(u"alpha"_qs) && QDir(root.path()).mkpath(u"beta"_qs));
        FolderPicker::SetHandler({});
        // Starts as a marker that is not empty, so the Escape case can show that the result was
        // set to an empty string.
        QString picked = u"(none)"_qs;
        auto pick = [](QString* result) -> QCoro::Task<> { *result = co_await FolderPicker::PickSingleFolderAsync(); };
        // Runs until the picker answers; the result is written when a folder is chosen or the
        // picker is cancelled.
        pick(&picked);
        Settle();
        // The picker's view is found by object name under the window.
        QObject* view = _engine->rootObjects().constFirst()->findChild<QObject*>(u"FolderPickerView"_qs);
        QVERIFY(view);
        QVERIFY(view->property("opened").toBool());
        // Points the picker at the temporary root, which holds only the two folders made above.
        view->setProperty("folder", QUrl::fromLocalFile(root.path()));
        QQuickItem* list = Items(u"FolderPickerList"_qs).value(0);
        QVERIFY(list);
        // The rows arrive after the folder is set, so the test waits for both.
        QTRY_COMPARE(list->property("count").toInt(), 2);
        Settle();
        CheckKeyboardAndNames(u"folder picker"_qs);
        QDir().mkpath(u"screenshots"_qs);
        _window->grabWindow().save(u"screenshots/folder-picker.png"_qs);
        QVERIFY(HasControl(QAccessible::ListItem, u"alpha"_qs));
        QVERIFY(HasControl(QAccessible::Button, u"Up one folder"_qs));
        QVERIFY(HasControl(QAccessible::Button, u"Choose this folder"_qs));
        QVERIFY(HasControl(QAccessible::Button, u"Cancel"_qs));
        // The list holds the focus while the picker is open.
        QVERIFY(list->hasActiveFocus());
        list->setProperty("currentIndex", 0);
        // Return on row 0 opens alpha.
        QTest::keyClick(_window, Qt::Key_Return);
        Settle();
        QCOMPARE(view->property("folder").toUrl(), QUrl::fromLocalFile(root.path() + u"/alpha"_qs));
        // and up again
        QVERIFY(Items(u"FolderUpButton"_qs).value(0)->isEnabled());
        QMetaObject::invokeMethod(Items(u"FolderUpButton"_qs).value(0), "clicked");
        QCOMPARE(view->property("folder").toUrl(), QUrl::fromLocalFile(root.path()));
        // Back into alpha, then Choose picks the folder shown, not a row.
        view->setProperty("folder", QUrl::fromLocalFile(root.path() + u"/alpha"_qs));
        QMetaObject::invokeMethod(Items(u"ChooseFolderButton"_qs).value(0), "clicked");
        Settle();
        // Separators are made forward first, so the comparison holds on a system that uses
        // backslashes.
        QCOMPARE(QDir::fromNativeSeparators(picked), root.path() + u"/alpha"_qs);
        QVERIFY(!FolderPicker::Instance().IsOpen());
        // Escape cancels.
        pick(&picked);
        Settle();
        QTest::keyClick(_window, Qt::Key_Escape);
        Settle();
        // Escape cancels with an empty string, and the picker closes.
        QCOMPARE(picked, QString());
        QVERIFY(!FolderPicker::Instance().IsOpen());
    }

    void keysAndMouseGoBack()
    {
        // Home clears the history; category, details and details again make a back stack of three,
        // counted from home.
        _shell->ContentFrame->Navigate(PageTypes::HomePage);
        _shell->openCategory(0);
        _shell->ContentFrame->Navigate(PageTypes::AppPage);
        _shell->ContentFrame->Navigate(PageTypes::AppPage);
        Settle();
        QCOMPARE(_shell->ContentFrame->BackStack().size(), 3);

        // Escape, Alt+Left and the mouse's back button each remove exactly one page: 3, then 2,
        // then 1, then home.
        QTest::keyClick(_window, Qt::Key_Escape);
        QCOMPARE(_shell->ContentFrame->BackStack().size(), 2);
        QTest::keyClick(_window, Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(_shell->ContentFrame->BackStack().size(), 1);
        QTest::mouseClick(_window, Qt::BackButton, Qt::NoModifier, QPoint(200, 400));
        Settle();
        QVERIFY(ContentOf<HomePage>(_shell->ContentFrame));
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n')));
    }


    void detailsPageDrawsTheDescription()
    {
        auto app = std::make_shared<AppItem>();
        app->Name = u"Sampler"_qs;
        app->Publisher = u"Tests"_qs;
        app->AppType = u"uwp"_qs;
        app->Capabilities = {u"Internet"_qs};
        // A heading, inline emphasis and code, an absolute and a relative link, a quote, a
        // bulleted and a numbered item, a code block and a rule.
        app->Description = u"# Sampler\n\nPlain with **bold**, *italic*, ~~struck~~ and `code`, a [site](https://example.org/x) "
                           u"and a [page](page.html).\n\n> Quoted\n\n- One\n1. Two\n\n```\nline one\n  line two\n```\n\n"
                           u"---\n\nLast words."_qs;
        DataService::GetInstance().SetCurrentApp(app);
        QVERIFY(_shell->ContentFrame->Navigate(PageTypes::AppPage));
        Settle();
        auto* page = ContentOf<AppPage>(_shell->ContentFrame);
        QVERIFY(page);
        QVERIFY(page->toggleDescriptionButtonVisible());

        // Collapsed: five lines (title, paragraph, quote, two items); the code box and the rule are not even made.
        auto* description = Items(u"DescriptionText"_qs).value(0);
        QVERIFY(description);
        QVERIFY(Items(u"DescriptionBox"_qs).isEmpty());
        const QList<QQuickItem*> collapsed = Items(u"DescriptionParagraph"_qs);
        QCOMPARE(collapsed.size(), 5);
        // The height of five lines: the first paragraphs whole, the one where the fifth line ends cut after it.
        const qreal collapsedHeight = description->height();
        // Bounds on the collapsed height: at least the first four paragraphs' rows, at most those
        // plus the whole fifth row, with half a pixel of tolerance at each end.
        qreal firstFour = 0;
        for (int i = 0; i < 4; ++i)
            firstFour += collapsed.at(i)->parentItem()->height();
        QVERIFY(collapsedHeight >= firstFour - 0.5);
        QVERIFY(collapsedHeight <= firstFour + collapsed.at(4)->parentItem()->height() + 0.5);

        // What was drawn: the texts, as read aloud too, and the links' targets.
        QVERIFY(HasNode(QAccessible::StaticText, u"Sampler"_qs));
        const QString plain = u"Plain with bold, italic, struck and code, a site and a page."_qs;
        QVERIFY(HasNode(QAccessible::StaticText, plain));
        QVERIFY(HasNode(QAccessible::StaticText, u"┃ Quoted"_qs));
        QVERIFY(HasNode(QAccessible::StaticText, u"• One"_qs));
        // The fifth paragraph is read only when the lines before it leave it one of the five (the paragraph of
        // plain text may wrap): what the cut hides is not read.
        int linesBefore = 0;
        for (int i = 0; i < 4; ++i)
            linesBefore += std::max(1, collapsed.at(i)->property("lineCount").toInt());
        QCOMPARE(HasNode(QAccessible::StaticText, u"1. Two"_qs), linesBefore < 5);
        QQuickItem* text = nullptr;
        // The paragraph whose text holds the absolute link; the last one found is kept.
        for (QQuickItem* paragraph : collapsed) {
            if (paragraph->property("text").toString().contains(u"example.org"_qs))
                text = paragraph;
        }
        QVERIFY(text);
        // Finds the rectangle of the character one past the word's start in the plain text and
        // asks the paragraph for the link under its centre; this relies on the shown text having
        // the plain text's character positions.
        auto linkAt = [text](const QString& word, const QString& in) {
            QRectF rect;
            QMetaObject::invokeMethod(text, "positionToRectangle", Q_RETURN_ARG(QRectF, rect),
                                      Q_ARG(int, int(in.indexOf(word)) + 1));
            QString link;
            QMetaObject::invokeMethod(text, "linkAt", Q_RETURN_ARG(QString, link), Q_ARG(qreal, rect.center().x()),
                                      Q_ARG(qreal, rect.center().y()));
            return link;
        };
        QCOMPARE(linkAt(u"site"_qs, plain), u"https://example.org/x"_qs);
        QCOMPARE(linkAt(u"page"_qs, plain), QString()); // a relative address: shown, opens nothing
        QCOMPARE(linkAt(u"bold"_qs, plain), QString());

        LinkCatcher catcher;
        // Both schemes go to the catcher, so whatever the page opens lands there instead of in a
        // browser.
        QDesktopServices::setUrlHandler(u"https"_qs, &catcher, "open");
        QDesktopServices::setUrlHandler(u"file"_qs, &catcher, "open");
        // The absolute link is activated as a click would activate it; the relative link and a
        // file link are handed to openLink directly.
        QMetaObject::invokeMethod(text, "linkActivated", Q_ARG(QString, u"https://example.org/x"_qs));
        page->openLink(u"page.html"_qs);
        page->openLink(u"file:///etc/passwd"_qs);
        QDesktopServices::unsetUrlHandler(u"https"_qs);
        QDesktopServices::unsetUrlHandler(u"file"_qs);
        // Only the absolute https link reached the catcher; the relative and the file link opened
        // nothing.
        QCOMPARE(catcher.Opened, QStringList{u"https://example.org/x"_qs});

        // Expanded: everything, the code box with its text and the one-pixel rule.
        page->toggleDescription();
        Settle();
        const QList<QQuickItem*> boxes = Items(u"DescriptionBox"_qs);
        // Two boxes when expanded: the code block, then the rule, exactly one pixel high.
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes.at(1)->height(), 1.0);
        QVERIFY(HasNode(QAccessible::StaticText, u"line one\n  line two"_qs));
        QVERIFY(HasNode(QAccessible::StaticText, u"Last words."_qs));
        QVERIFY(HasNode(QAccessible::StaticText, u"1. Two"_qs));
        QVERIFY(description->height() > collapsedHeight);
        // Expanded, the text takes its full height.
        QCOMPARE(description->height(), description->property("fullHeight").toReal());
        QVERIFY(HasControl(QAccessible::Button, u"Show less"_qs));
        QVERIFY(HasNode(QAccessible::StaticText, u"App type: uwp"_qs)); // the fixed label, in English here
        QVERIFY(HasNode(QAccessible::StaticText, u"Capabilities"_qs));
        QVERIFY(HasNode(QAccessible::StaticText, u"Tests"_qs));
        QVERIFY(HasNode(QAccessible::StaticText, u"Version: unknown"_qs));
        CheckKeyboardAndNames(u"details"_qs);
        _window->grabWindow().save(u"screenshots/AppPage-description.png"_qs);
    }

    void detailsPageOfTheSample()
    {
        // The richest application of the sample: versions, screenshots, a description with every construct.
        const auto apps = WaitFor(DataService::GetInstance().SearchAppsAsync(u"Pocket Notes"_qs));
        // Only the bundled sample has this application; without it the test skips.
        if (apps.isEmpty())
            QSKIP("the sample repository is not bundled");
        DataService::GetInstance().SetCurrentApp(apps.constFirst());
        QVERIFY(_shell->ContentFrame->Navigate(PageTypes::AppPage));
        Settle();
        auto* page = ContentOf<AppPage>(_shell->ContentFrame);
        QVERIFY(page->versionComboBoxVisible());
        QVERIFY(page->screenshotsVisible());
        // Both images must load and show no placeholder.
        for (const QString& name : {u"AppIcon"_qs, u"AppBannerImage"_qs}) {
            auto* image = Items(name).value(0);
            QVERIFY2(image, qPrintable(name));
            // Status 1 is Ready.
            QTRY_COMPARE(image->property("status").toInt(), 1 /* Ready */);
            QVERIFY(!image->property("showsPlaceholder").toBool());
        }
        QVERIFY(HasNode(QAccessible::Graphic, u"Application icon"_qs));
        QVERIFY(HasControl(QAccessible::ComboBox, u"1.2.0"_qs));
        QVERIFY(HasControl(QAccessible::Button, u"Download"_qs));
        QVERIFY(HasControl(QAccessible::Button, u"Screenshot 1"_qs));
        Settle();
        _window->grabWindow().save(u"screenshots/AppPage.png"_qs);
        QVERIFY(_window->grabWindow().save(u"screenshots/AppPage-sample.png"_qs));

        // The title bar names the application.
        QCOMPARE(_shell->titleText(), u"Pocket Notes"_qs);

        // A tap on a screenshot shows it over the whole window, with the close button.
        auto* first = Items(u"ScreenshotsListView"_qs).value(0);
        QVERIFY(first);
        // Scrolls the screenshot list into view before clicking inside it.
        KeyboardNavigation::ensureVisible(first);
        Settle();
        QTest::mouseClick(_window, Qt::LeftButton, Qt::NoModifier,
                          first->mapToScene(QPointF(16 + 75, 100)).toPoint());
        Settle();
        // The viewer opens on screenshot 0 and is not a dialog.
        QCOMPARE(page->screenshotIndex(), 0);
        QVERIFY(!_dialogs->IsOpen());
        QVERIFY(HasControl(QAccessible::Button, u"Close"_qs));
        QQuickItem* image = Items(u"ScreenshotViewerImage"_qs).value(0);
        QVERIFY(image);
        QTRY_COMPARE(image->property("status").toInt(), 1);
        _window->grabWindow().save(u"screenshots/AppPage-screenshot.png"_qs);
        page->closeScreenshot();
        Settle();
        QVERIFY(Items(u"ScreenshotViewerImage"_qs).isEmpty());
    }

    // The screenshot viewer fills the window and says where it is; Left and Right go through the screenshots (not
    // past the ends), Escape closes it and leaves the page where it was.
    void screenshotViewerByKeys()
    {
        const auto apps = WaitFor(DataService::GetInstance().SearchAppsAsync(u"Pocket Notes"_qs));
        if (apps.isEmpty())
            QSKIP("the sample repository is not bundled");
        // A copy of the sample application, so the data service's own record is left as it was.
        auto app = std::make_shared<AppItem>(*apps.constFirst());
        app->EntryJsonUrl.clear();
        const QString shot = _server.BaseUrl() + u"/apps/notes/screen-%1.png"_qs;
        // Five screenshots made of two files, enough to test the ends of the range.
        app->Screenshots = {shot.arg(1), shot.arg(2), shot.arg(1), shot.arg(2), shot.arg(1)};
        DataService::GetInstance().SetCurrentApp(app);
        QVERIFY(_shell->ContentFrame->Navigate(PageTypes::AppPage));
        Settle();
        auto* page = ContentOf<AppPage>(_shell->ContentFrame);
        QVERIFY(page);
        page->showScreenshot(0);
        Settle();
        QQuickItem* viewer = Items(u"ScreenshotViewerImage"_qs).value(0);
        QVERIFY(viewer);
        const QRectF area = viewer->mapRectToScene(QRectF(0, 0, viewer->width(), viewer->height()));
        // The viewer nearly fills the window: within 140 pixels of its width and 80 of its height.
        QVERIFY2(area.width() >= _window->width() - 140 && area.height() >= _window->height() - 80,
                 qPrintable(u"%1x%2"_qs.arg(area.width()).arg(area.height())));
        QVERIFY(HasNode(QAccessible::StaticText, u"1 of 5"_qs));
        QTest::keyClick(_window, Qt::Key_Right);
        // The position text follows the key at once; the accessible node follows after settling.
        QCOMPARE(page->screenshotPositionText(), u"2 of 5"_qs);
        Settle();
        QVERIFY(HasNode(QAccessible::StaticText, u"2 of 5"_qs));
        CheckKeyboardAndNames(u"screenshot viewer"_qs);
        QVERIFY(HasControl(QAccessible::Button, u"Previous screenshot"_qs));
        QVERIFY(HasControl(QAccessible::Button, u"Next screenshot"_qs));
        // Five more presses from the second screenshot would reach seven, but the viewer stops at
        // 5.
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(_window, Qt::Key_Right);
        QCOMPARE(page->screenshotPositionText(), u"5 of 5"_qs);
        QTest::keyClick(_window, Qt::Key_Left);
        QCOMPARE(page->screenshotPositionText(), u"4 of 5"_qs);
        Settle();
        _window->grabWindow().save(u"screenshots/AppPage-viewer.png"_qs);
        QTest::keyClick(_window, Qt::Key_Escape);
        Settle();
        // Index -1 means the viewer is closed.
        QCOMPARE(page->screenshotIndex(), -1);
        QCOMPARE(ContentOf<AppPage>(_shell->ContentFrame), page); // Escape closed the viewer, not the page
        QVERIFY(Items(u"ScreenshotViewerImage"_qs).isEmpty());
    }

    // "Show more" shows exactly when the description has lines the limit hides at this width, and those lines are
    // hidden from assistive technology until it is pressed.
    void showMoreOnlyWhenThereIsMore_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("more");
        // fiveOf80 is five paragraphs of that sentence; long401 is one paragraph of five sentences
        // joined by spaces, ending in " End.".
        const QString sentence = u"A sentence of a description that is eighty characters long, give or take a few."_qs;
        const QString fiveOf80 = QStringList(5, sentence).join(u"\n\n"_qs);
        const QString long401 = QStringList(5, sentence).join(u' ') + u" End."_qs;
        QTest::newRow("three short paragraphs") << u"One.\n\nTwo.\n\nThree."_qs << 400 << false;
        // Against the five-line limit: six short paragraphs are more at any width, while the
        // expectations say the longer texts wrap past five lines on a phone and fit on a desktop.
        QTest::newRow("six short paragraphs") << u"One.\n\nTwo.\n\nThree.\n\nFour.\n\nFive.\n\nSix."_qs << 1280
                                              << true;
        QTest::newRow("five of 80, phone") << fiveOf80 << 400 << true;
        QTest::newRow("five of 80, desktop") << fiveOf80 << 1280 << false;
        QTest::newRow("one of 401, phone") << long401 << 400 << true;
        QTest::newRow("one of 401, desktop") << long401 << 1280 << false;
    }
    void showMoreOnlyWhenThereIsMore()
    {
        QFETCH(QString, description);
        QFETCH(int, width);
        QFETCH(bool, more);
        Resize(QSize(width, 760));
        // Put back to 400x720 when the function returns, also after a failed check.
        const auto restore = qScopeGuard([this] { Resize(QSize(400, 720)); });
        auto app = std::make_shared<AppItem>();
        app->Name = u"Reader"_qs;
        app->Summary = u"Short"_qs;
        const QString last = u"The very last words."_qs;
        // When more is expected, a last paragraph is added after the limit so that the test can
        // see it stay hidden until the description is expanded.
        app->Description = description + u"\n\n"_qs + last;
        if (!more)
            app->Description = description; // what fits has no hidden end
        DataService::GetInstance().SetCurrentApp(app);
        QVERIFY(_shell->ContentFrame->Navigate(PageTypes::AppPage));
        Settle();
        auto* page = ContentOf<AppPage>(_shell->ContentFrame);
        QVERIFY(page);
        // The button exists exactly when there is more, and it is named "Show more".
        QCOMPARE(!Items(u"ToggleDescriptionButton"_qs).isEmpty(), more);
        QCOMPARE(HasControl(QAccessible::Button, u"Show more"_qs), more);
        if (!more)
            return;
        // Neither the added paragraph nor the end of a long cut paragraph is read before
        // expanding.
        QVERIFY(!HasNode(QAccessible::StaticText, last));
        for (const Control& node : Nodes())
            QVERIFY2(!node.Name.contains(u"End."_qs), qPrintable(node.Name)); // a paragraph is read as far as shown
        page->toggleDescription();
        Settle();
        QVERIFY(HasNode(QAccessible::StaticText, last));
        QVERIFY(HasControl(QAccessible::Button, u"Show less"_qs));
    }

    void failedImagesShowAPlaceholder()
    {
        auto app = std::make_shared<AppItem>();
        app->Name = u"Broken pictures"_qs;
        app->Icon = _server.BaseUrl() + u"/missing/icon.png"_qs;
        app->Banner = _server.BaseUrl() + u"/missing/banner.png"_qs;
        DataService::GetInstance().SetCurrentApp(app);
        // The failed loads are reported as warnings; these are expected for both addresses.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"missing/icon.png"_qs));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"missing/banner.png"_qs));
        QVERIFY(_shell->ContentFrame->Navigate(PageTypes::AppPage));
        Settle();
        for (const QString& name : {u"AppIcon"_qs, u"AppBannerImage"_qs}) {
            auto* image = Items(name).value(0);
            QVERIFY2(image, qPrintable(name));
            // Status 3 is Error; both images then show their placeholder.
            QTRY_COMPARE(image->property("status").toInt(), 3 /* Error */);
            QVERIFY(image->property("showsPlaceholder").toBool());
        }
        g_warnings.clear(); // the image loader's own report of the failures, expected above
    }

    // A hostile application: markup naming a tracking picture and a local file in every text, a title and a
    // summary of a megabyte. Every text is shown as it is, cut to a readable length; nothing it names is fetched;
    // the record keeps the whole text.
    void hostileTextsAreShownLiterallyAndCut()
    {
        // Markup naming an image on this server and a local file, put in front of every text.
        const QString markup = u"<b>T</b><img src=\""_qs + _server.BaseUrl() +
                               u"/track/title.png\"><img src=\"file:///tmp/local.png\">"_qs;
        auto app = std::make_shared<AppItem>();
        // Each a megabyte past the markup.
        app->Name = markup + QString(1024 * 1024, u'x');
        app->Summary = markup + QString(1024 * 1024, u'y');
        app->Publisher = markup;
        app->Capabilities = {markup};
        app->Versions = {{markup + u"1"_qs, _server.BaseUrl() + u"/a.appx"_qs},
                         {markup + u"2"_qs, _server.BaseUrl() + u"/b.appx"_qs}};
        DataService::GetInstance().SetCurrentApp(app);
        QVERIFY(_shell->ContentFrame->Navigate(PageTypes::AppPage));
        Settle();

        // The expected shown length is each limit plus one, for the ellipsis character U+2026 the
        // cut adds at the end.
        const struct
        {
            QString Item;
            qsizetype Length;
        } texts[] = {{u"AppNameText"_qs, ShownText::NameLength + 1}, {u"SummaryText"_qs, ShownText::SummaryLength + 1}};
        for (const auto& [item, length] : texts) {
            QQuickItem* label = Items(item).value(0);
            QVERIFY2(label, qPrintable(item));
            const QString shown = label->property("text").toString();
            QCOMPARE(shown.size(), length);
            // The text starts with the markup itself, so the tags are shown as text, not rendered.
            QVERIFY(shown.startsWith(markup));
            QVERIFY(shown.endsWith(QChar(0x2026)));
        }
        // The publisher, short enough to fit, is shown whole.
        QCOMPARE(Items(u"PublisherText"_qs).value(0)->property("text").toString(), markup);
        // The record keeps the full name; only what is shown is cut.
        QCOMPARE(app->Name.size(), markup.size() + 1024 * 1024);
        // No request for the image the markup names reached the server.
        QCOMPARE(_server.RequestCount(u"/track/title.png"_qs), 0);
        _shell->ContentFrame->GoBack();
        Settle();
    }

    void installedPageListsAnUpdate()
    {
        // The first registered repository, the system one, whose address both installed
        // applications record.
        const QString repository = DataService::GetInstance().Repositories().At(0)->Url;
        // Two installed applications: notes with its application address, and tiletris with none.
        WaitFor(LocalAppsManager::RegisterInstalledAppAsync(u"notes"_qs, u"Pocket Notes"_qs, QString(), u"1.0.0"_qs,
                                                            repository, repository + u"/apps/notes/"_qs));
        WaitFor(LocalAppsManager::RegisterInstalledAppAsync(u"tiletris"_qs, u"Tiletris"_qs, QString(), u"9.0"_qs,
                                                            repository, QString()));
        UpdateableApp update;
        update.Id = u"notes"_qs;
        update.Name = u"Pocket Notes"_qs;
        update.InstalledVersion = u"1.0.0"_qs;
        update.NewVersion = u"1.2.0"_qs;
        update.RepositoryUrl = repository;
        update.AppUrl = repository + u"/apps/notes/"_qs;
        update.Icon = update.AppUrl + u"icon.png"_qs;
        // Only notes has an update, from 1.0.0 to 1.2.0.
        UpdateChecker::SetCachedUpdates({update});

        _shell->openSystemEntry(2);
        Settle();
        auto* page = ContentOf<InstalledAppPage>(_shell->ContentFrame);
        QVERIFY(page);
        QVERIFY(page->updatesListVisible());
        QVERIFY(HasControl(QAccessible::Button, u"Check for updates"_qs));
        QVERIFY(HasControl(QAccessible::Button, u"Update"_qs));
        QVERIFY(HasControl(QAccessible::Button, u"Forget"_qs));
        QVERIFY(HasControl(QAccessible::Button, u"Details"_qs));
        QVERIFY(HasControl(QAccessible::ListItem, u"Tiletris"_qs));
        // The update row shows the installed version and the new one.
        QVERIFY(HasNode(QAccessible::StaticText, u"1.0.0 ➔ 1.2.0"_qs));
        QVERIFY(HasNode(QAccessible::StaticText, u"Version: 9.0"_qs));
        QVERIFY(HasNode(QAccessible::StaticText, u"Updates"_qs));
        // With applications installed, the page's empty text is absent.
        QVERIFY(!HasNode(QAccessible::StaticText, u"No applications installed through Velmora yet."_qs));
        CheckKeyboardAndNames(u"installed"_qs);
        QVERIFY(_window->grabWindow().save(u"screenshots/InstalledAppPage.png"_qs));
        // The navigation pane tells which entry is selected.
        _shell->togglePane();
        Settle();
        QTest::qWait(400);
        bool selected = false;
        // Reads the selected state of the list item named "Installed"; if several match, the last
        // one visited decides.
        std::function<void(QAccessibleInterface*)> find = [&](QAccessibleInterface* node) {
            if (!node)
                return;
            if (node->role() == QAccessible::ListItem && node->text(QAccessible::Name) == u"Installed"_qs)
                selected = node->state().selected;
            for (int i = 0; i < node->childCount(); ++i)
                find(node->child(i));
        };
        find(QAccessible::queryAccessibleInterface(_window));
        QVERIFY(selected);
        _shell->togglePane();
        Settle();
        QTest::qWait(400);
        // Clears the cached updates for the tests after this one.
        UpdateChecker::SetCachedUpdates({});
    }

    void loadingRingIsNamed()
    {
        // The loading ring is an Indicator named "Loading", and it is gone again once loading
        // ends.
        _shell->SetLoading(true);
        Settle();
        QVERIFY(HasNode(QAccessible::Indicator, u"Loading"_qs));
        _shell->SetLoading(false);
        Settle();
        QVERIFY(!HasNode(QAccessible::Indicator, u"Loading"_qs));
    }

    void namelessRepositoryShowsItsAddressOnce()
    {
        const QString system = DataService::GetInstance().Repositories().At(0)->Url;
        // An address no repository answers at, so this repository never gets a name.
        const QString nameless = u"http://127.0.0.1:9/nameless"_qs;
        UseRegistry({system, nameless});
        QVERIFY(_shell->ContentFrame->Navigate(PageTypes::SettingsPage));
        Settle();
        int shown = 0;
        for (const Control& node : Nodes()) {
            if (node.Role == QAccessible::StaticText && node.Name == nameless)
                ++shown;
        }
        // The address is shown once, as its list item's name, and not a second time as a separate
        // line.
        QCOMPARE(shown, 1);
        QVERIFY(HasControl(QAccessible::ListItem, nameless));
        // The registry holds only the system repository again, and the page returns home.
        UseRegistry({system});
        QVERIFY(_shell->ContentFrame->Navigate(PageTypes::HomePage));
        Settle();
    }

    // ---- Keyboard, layout, states and themes

    void listKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("horizontal");
        QTest::addColumn<int>("expected"); // -1: the key is not the list's
        QTest::newRow("down") << int(Qt::Key_Down) << 3 << 10 << false << 4;
        QTest::newRow("down at the end stays") << int(Qt::Key_Down) << 9 << 10 << false << 9;
        QTest::newRow("up at the start stays") << int(Qt::Key_Up) << 0 << 10 << false << 0;
        // -1 means no current row; Down then picks the first.
        QTest::newRow("down with no current row") << int(Qt::Key_Down) << -1 << 10 << false << 0;
        QTest::newRow("home") << int(Qt::Key_Home) << 7 << 10 << false << 0;
        QTest::newRow("end") << int(Qt::Key_End) << 2 << 10000 << false << 9999;
        // Page size is 5 here, the fourth argument in listKeys: 2 goes to 7, from 97 it stops at
        // 99, and from 3 up it stops at 0.
        QTest::newRow("page down") << int(Qt::Key_PageDown) << 2 << 100 << false << 7;
        QTest::newRow("page down near the end") << int(Qt::Key_PageDown) << 97 << 100 << false << 99;
        QTest::newRow("page up near the start") << int(Qt::Key_PageUp) << 3 << 100 << false << 0;
        QTest::newRow("right across") << int(Qt::Key_Right) << 0 << 3 << true << 1;
        // An arrow across the list's axis, a key of another kind and any key on an empty list give
        // -1, leaving the key to others.
        QTest::newRow("right in a column is not the list's") << int(Qt::Key_Right) << 0 << 3 << false << -1;
        QTest::newRow("down in a row is not the list's") << int(Qt::Key_Down) << 0 << 3 << true << -1;
        QTest::newRow("empty list") << int(Qt::Key_Down) << -1 << 0 << false << -1;
        QTest::newRow("other key") << int(Qt::Key_A) << 0 << 3 << false << -1;
    }
    void listKeys()
    {
        QFETCH(int, key);
        QFETCH(int, current);
        QFETCH(int, count);
        QFETCH(bool, horizontal);
        // Arguments: key, current row, row count, page size 5, and whether the list runs across.
        QTEST(KeyboardNavigation::NextIndex(key, current, count, 5, horizontal), "expected");
    }

    // A list of results is one stop of the Tab chain: Down moves inside it, one Tab leaves it, Enter opens the row.
    void listIsOneTabStop()
    {
        QVERIFY(_shell->ContentFrame->Navigate(PageTypes::SearchPage));
        Settle();
        auto* search = ContentOf<SearchPage>(_shell->ContentFrame);
        search->setSearchText(u"e"_qs);
        Settle();
        QQuickItem* list = Items(u"SearchResultsList"_qs).value(0);
        QVERIFY(list);
        QVERIFY(list->property("count").toInt() >= 2);
        QVERIFY(Items(u"SearchTextBox"_qs).value(0)->hasActiveFocus());
        // Enter in the box searches again (the view handles the key itself).
        QSignalSpy searches(search, &Page::IsBusyChanged);
        QTest::keyClick(_window, Qt::Key_Return);
        QVERIFY(!searches.isEmpty());
        Settle();
        QVERIFY(Items(u"SearchTextBox"_qs).value(0)->hasActiveFocus());
        QTest::keyClick(_window, Qt::Key_Tab);
        QVERIFY(list->hasActiveFocus()); // the list, or its current row within it
        // The first Tab into the list lands on row 0.
        QCOMPARE(list->property("currentIndex").toInt(), 0);
        QTest::keyClick(_window, Qt::Key_Down);
        QCOMPARE(list->property("currentIndex").toInt(), 1);
        QVERIFY(list->hasActiveFocus());
        QTest::keyClick(_window, Qt::Key_End);
        QCOMPARE(list->property("currentIndex").toInt(), list->property("count").toInt() - 1);
        QTest::keyClick(_window, Qt::Key_Home);
        QCOMPARE(list->property("currentIndex").toInt(), 0);
        // One Tab leaves the list, and Shift+Tab comes back to it.
        QTest::keyClick(_window, Qt::Key_Tab);
        QVERIFY(!list->hasActiveFocus());
        QTest::keyClick(_window, Qt::Key_Tab, Qt::ShiftModifier);
        QVERIFY(list->hasActiveFocus());
        // Return opens the current row's details; Escape goes back to the search.
        QTest::keyClick(_window, Qt::Key_Return);
        Settle();
        QVERIFY(ContentOf<AppPage>(_shell->ContentFrame));
        QTest::keyClick(_window, Qt::Key_Escape);
        Settle();
    }

    // Enter on a focused button presses it; in a dialog Enter presses the default button it opens with.
    void enterActivatesTheFocusedButton()
    {
        auto app = std::make_shared<AppItem>();
        app->Name = u"Keys"_qs;
        // Twelve lines, more than the limit of five, so the toggle button is shown.
        app->Description = QString(u"A line of the description.\n"_qs).repeated(12);
        DataService::GetInstance().SetCurrentApp(app);
        QVERIFY(_shell->ContentFrame->Navigate(PageTypes::AppPage));
        Settle();
        auto* page = ContentOf<AppPage>(_shell->ContentFrame);
        QQuickItem* toggle = Items(u"ToggleDescriptionButton"_qs).value(0);
        QVERIFY(toggle);
        toggle->forceActiveFocus(Qt::TabFocusReason);
        QCOMPARE(page->descriptionMaxLines(), 5);
        // Return expands the description, and keypad Enter collapses it again.
        QTest::keyClick(_window, Qt::Key_Return);
        QCOMPARE(page->descriptionMaxLines(), AppPage::Unlimited);
        QTest::keyClick(_window, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(page->descriptionMaxLines(), 5);

        QList<ContentDialogResult> answers;
        auto ask = [](QueuedDialogHost* host, QList<ContentDialogResult>* results) -> QCoro::Task<> {
            // A dialog with a single button: Return presses it, which answers Primary.
            results->append(co_await host->Show(u"(⇀‸↼‶)"_qs, u"It failed."_qs, u"OK"_qs));
        };
        ask(_dialogs.get(), &answers);
        Settle();
        QVERIFY(_dialogs->IsOpen());
        QTest::keyClick(_window, Qt::Key_Return);
        Settle();
        QCOMPARE(answers, QList<ContentDialogResult>{ContentDialogResult::Primary});
        QVERIFY(!_dialogs->IsOpen());
        QTest::keyClick(_window, Qt::Key_Escape);
        Settle();
    }

    // The focus mark is plain to see: it changes a good part of a focused button's pixels, dialogs included.
    void focusMarkIsVisible_data()
    {
        QTest::addColumn<bool>("inDialog");
        QTest::newRow("page button") << false;
        QTest::newRow("dialog button") << true;
    }
    void focusMarkIsVisible()
    {
        QFETCH(bool, inDialog);
        QList<ContentDialogResult> answers;
        QQuickItem* button = nullptr;
        if (inDialog) {
            auto ask = [](QueuedDialogHost* host, QList<ContentDialogResult>* results) -> QCoro::Task<> {
                results->append(co_await host->Show(u"(⇀‸↼‶)"_qs, u"It failed."_qs, u"OK"_qs, u"Cancel"_qs));
            };
            ask(_dialogs.get(), &answers);
            Settle();
            button = Items(u"SecondaryButton"_qs).value(0);
        } else {
            QVERIFY(_shell->ContentFrame->Navigate(PageTypes::SettingsPage));
            Settle();
            button = Items(u"ClearCacheButton"_qs).value(0);
        }
        QVERIFY(button);
        KeyboardNavigation::ensureVisible(button);
        Settle();
        // The grabbed area reaches 4 pixels past each side of the button, to take in a mark drawn
        // around it.
        const QRectF area = button->mapRectToScene(QRectF(-4, -4, button->width() + 8, button->height() + 8));
        auto grabArea = [this, &area] { return _window->grabWindow().copy(area.toAlignedRect()); };
        // A tap first: the mark is for the keyboard, not for taps.
        QTest::mousePress(_window, Qt::LeftButton, Qt::NoModifier, QPoint(1, _window->height() - 2));
        QTest::mouseRelease(_window, Qt::LeftButton, Qt::NoModifier, QPoint(1, _window->height() - 2));
        Settle();
        const QImage before = grabArea();
        button->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(_window, Qt::Key_F13); // the keyboard is in use now (a key that does nothing)
        Settle();
        QVERIFY(button->hasActiveFocus());
        const QImage after = grabArea();
        _window->grabWindow().save(inDialog ? u"screenshots/focus-dialog.png"_qs : u"screenshots/focus-button.png"_qs);
        QCOMPARE(after.size(), before.size());
        int changed = 0;
        for (int y = 0; y < after.height(); ++y) {
            for (int x = 0; x < after.width(); ++x)
                changed += before.pixel(x, y) != after.pixel(x, y);
        }
        // At least one pixel in 50 must change: a 100x40 button, grabbed as 108x48, which is 5184
        // pixels, needs 104.
        QVERIFY2(changed * 50 >= after.width() * after.height(),
                 qPrintable(u"%1 of %2 pixels"_qs.arg(changed).arg(after.width() * after.height())));
        // The dialog row closes its dialog.
        if (inDialog) {
            QTest::keyClick(_window, Qt::Key_Escape);
            Settle();
        }
    }

    // From about 900 pixels the pane is docked and the reading column bounded; the details page shows its name and
    // Download without scrolling, the banner takes at most 40 % of the height.
    void desktopLayout_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("docked");
        QTest::newRow("phone 400x760") << QSize(400, 760) << false;
        QTest::newRow("narrow 899x800") << QSize(899, 800) << false;
        // The docked layout starts between 899 and 1280 pixels of width.
        QTest::newRow("desktop 1280x800") << QSize(1280, 800) << true;
    }
    void desktopLayout()
    {
        QFETCH(QSize, size);
        QFETCH(bool, docked);
        const auto apps = WaitFor(DataService::GetInstance().SearchAppsAsync(u"Pocket Notes"_qs));
        if (apps.isEmpty())
            QSKIP("the sample repository is not bundled");
        Resize(size);
        DataService::GetInstance().SetCurrentApp(apps.constFirst());
        QVERIFY(_shell->ContentFrame->Navigate(PageTypes::AppPage));
        Settle();
        QTRY_COMPARE(Items(u"AppBannerImage"_qs).value(0)->property("status").toInt(), 1 /* Ready */);
        Settle();
        // The menu button shows only when the pane is not docked, and the docked pane only when it
        // is.
        QCOMPARE(Items(u"HamburgerButton"_qs).isEmpty(), docked);
        QCOMPARE(!Items(u"DockedPane"_qs).isEmpty(), docked);
        if (docked)
            QVERIFY(HasControl(QAccessible::ListItem, u"Settings"_qs)); // the pane, without the menu button
        auto onScreen = [this](const QString& name) {
            QQuickItem* item = Items(name).value(0);
            if (!item)
                return false;
            const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            // Inside the window on all four sides.
            return rect.top() >= 0 && rect.bottom() <= _window->height() && rect.left() >= 0
                && rect.right() <= _window->width();
        };
        QVERIFY(onScreen(u"AppNameText"_qs));
        QVERIFY(onScreen(u"DownloadButton"_qs));
        QQuickItem* banner = Items(u"AppBannerImage"_qs).value(0);
        // At most 40 % of the window's height, with half a pixel of tolerance.
        QVERIFY(banner->height() <= 0.4 * _window->height() + 0.5);
        for (QQuickItem* paragraph : Items(u"DescriptionParagraph"_qs))
            QVERIFY(paragraph->width() <= 960);
        Resize(QSize(400, 720));
    }

    // The home page's categories and repositories are lists on a phone and grids of cards on a wide window.
    void homeGridOrList_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("grid");
        QTest::newRow("phone 400x800") << QSize(400, 800) << false;
        QTest::newRow("desktop 1280x800") << QSize(1280, 800) << true;
    }
    void homeGridOrList()
    {
        QFETCH(QSize, size);
        QFETCH(bool, grid);
        Resize(size);
        _shell->openSystemEntry(0);
        Settle();
        for (const QString& name : {u"CategoryTilesView"_qs, u"RepositoryRowsView"_qs}) {
            QQuickItem* view = Items(name).value(0);
            QVERIFY2(view, qPrintable(name));
            // One column on a phone, two or more on a wide window.
            const int columns = view->property("columns").toInt();
            QVERIFY2(grid ? columns >= 2 : columns == 1, qPrintable(name + u' ' + QString::number(columns)));
            // The first child of the view's content item, taken as its first row or card.
            auto* first = view->property("contentItem").value<QQuickItem*>()->childItems().value(0);
            QVERIFY(first);
            // A list row spans the list; a card shares the width with the others of its line.
            QVERIFY2(grid ? first->width() < view->width() / 2 + 1 : first->width() > view->width() - 10,
                     qPrintable(name));
        }
        CheckKeyboardAndNames(u"home"_qs);
        Resize(QSize(400, 720));
    }

    // The category tiles are one stop of the Tab chain at every width: the arrows move as the tiles lie (across
    // and down a grid, down a list), the page scrolls to the tile, and Enter opens its category.
    void homeGridKeys_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("phone 400x800") << QSize(400, 800);
        QTest::newRow("desktop 1280x800") << QSize(1280, 800);
    }
    void homeGridKeys()
    {
        QFETCH(QSize, size);
        Resize(size);
        _shell->openSystemEntry(0);
        Settle();
        QQuickItem* tiles = Items(u"CategoryTilesView"_qs).value(0);
        QVERIFY(tiles);
        const int columns = tiles->property("columns").toInt();
        // Needs at least two whole lines and one more tile: with 3 columns, 7 tiles.
        if (tiles->property("count").toInt() < 2 * columns + 1)
            QSKIP("too few categories for two lines");
        tiles->forceActiveFocus(Qt::TabFocusReason);
        tiles->setProperty("currentIndex", 0);
        QTest::keyClick(_window, Qt::Key_Down);
        // Down moves by the number of columns, to the tile below.
        QCOMPARE(tiles->property("currentIndex").toInt(), columns); // the tile below
        if (columns > 1) {
            QTest::keyClick(_window, Qt::Key_Right);
            QCOMPARE(tiles->property("currentIndex").toInt(), columns + 1);
            QTest::keyClick(_window, Qt::Key_Left);
            QCOMPARE(tiles->property("currentIndex").toInt(), columns);
        }
        QTest::keyClick(_window, Qt::Key_End);
        const int last = tiles->property("count").toInt() - 1;
        QCOMPARE(tiles->property("currentIndex").toInt(), last);
        // The current tile is on the screen.
        auto* current = tiles->property("currentItem").value<QQuickItem*>();
        QVERIFY(current);
        const QRectF rect = current->mapRectToScene(QRectF(0, 0, current->width(), current->height()));
        QVERIFY2(rect.bottom() <= _window->height() && rect.top() >= 0, qPrintable(QString::number(rect.top())));
        // The last tile's data, read before Return, to compare with the page opened.
        const CategoryData expected = *ContentOf<HomePage>(_shell->ContentFrame)->categoryTiles()->At(last);
        QTest::keyClick(_window, Qt::Key_Return);
        Settle();
        QCOMPARE(_shell->ContentFrame->SourcePageType(), PageTypes::CategoryPage);
        QCOMPARE(_shell->ContentFrame->CurrentParameter().value<CategoryData>().Key, expected.Key);
        QCOMPARE(_shell->titleText(), expected.Name);
        Resize(QSize(400, 720));
        _shell->openSystemEntry(0);
        Settle();
    }

    // A first start without a network: the page says so with a way to try again, in every size and theme.
    void homeOffline()
    {
        // An address that cannot be reached, so the home page starts offline.
        UseRegistry({u"http://127.0.0.1:1/none"_qs});
        QDir().mkpath(u"screenshots"_qs);
        // Four combinations of size and theme, each with its checks and its screenshot.
        for (const QSize size : {QSize(400, 760), QSize(1280, 800)}) {
            for (const char* theme : {"light", "dark"}) {
                Resize(size);
                Theme::Instance().SetChoice(QString::fromLatin1(theme));
                QVERIFY(_shell->ContentFrame->Navigate(PageTypes::HomePage));
                Settle();
                QVERIFY(ContentOf<HomePage>(_shell->ContentFrame)->offline());
                QVERIFY(!Items(u"OfflineText"_qs).isEmpty());
                QVERIFY(HasControl(QAccessible::Button, Strings(u"TryAgainButton"_qs)));
                CheckKeyboardAndNames(u"offline home"_qs);
                QVERIFY(_window->grabWindow().save(
                    u"screenshots/home-offline-%1x%2-%3.png"_qs.arg(size.width()).arg(size.height()).arg(
                        QString::fromLatin1(theme))));
            }
        }
        Theme::Instance().SetChoice(u"system"_qs);
        UseRegistry({});
        Resize(QSize(400, 720));
        _shell->openSystemEntry(0);
        Settle();
    }

    // Tab after Tab to Download: the focused control is scrolled into view each time.
    void tabScrollsTheFocusIntoView_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("phone") << QSize(400, 560);
        QTest::newRow("desktop") << QSize(1280, 800);
    }
    void tabScrollsTheFocusIntoView()
    {
        QFETCH(QSize, size);
        auto app = std::make_shared<AppItem>();
        app->Name = u"Far below"_qs;
        // A long summary pushes the lower controls below the window's edge.
        app->Summary = QString(u"A long summary that takes many lines. "_qs).repeated(40);
        // Long enough to be cut at either width, so that "Show more" is offered.
        app->Description = QString(u"A line of the description.\n"_qs).repeated(40);
        Resize(size);
        DataService::GetInstance().SetCurrentApp(app);
        QVERIFY(_shell->ContentFrame->Navigate(PageTypes::AppPage));
        Settle();
        // Focus on the window's root, so that the first Tab starts from the top of the page.
        _window->contentItem()->forceActiveFocus();
        auto onScreen = [this](QQuickItem* item) {
            const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            return rect.top() >= 0 && rect.bottom() <= _window->height();
        };
        QQuickItem* target = nullptr;
        bool downloadSeen = false;
        // At most 40 Tabs, until the toggle button takes focus; Download must be on screen
        // whenever it has the focus.
        for (int i = 0; i < 40 && !target; ++i) {
            QTest::keyClick(_window, Qt::Key_Tab);
            Settle();
            QQuickItem* focus = _window->activeFocusItem();
            if (focus && focus->objectName() == u"DownloadButton") {
                downloadSeen = true;
                QVERIFY(onScreen(focus));
            }
            if (focus && focus->objectName() == u"ToggleDescriptionButton")
                target = focus;
        }
        QVERIFY(downloadSeen);
        QVERIFY(target);
        const QRectF rect = target->mapRectToScene(QRectF(0, 0, target->width(), target->height()));
        QVERIFY2(rect.top() >= 0 && rect.bottom() <= _window->height(),
                 qPrintable(u"at %1..%2 of %3"_qs.arg(rect.top()).arg(rect.bottom()).arg(_window->height())));
        Resize(QSize(400, 720));
    }

    // A description's links are stops of the Tab chain, one after the other; Enter opens the one marked.
    void descriptionLinksByKeyboard()
    {
        auto app = std::make_shared<AppItem>();
        app->Name = u"Links"_qs;
        // Two absolute links and one relative link.
        app->Description = u"See [one](https://example.org/one) or [two](https://example.org/two), "
                           u"not [none](page.html)."_qs;
        DataService::GetInstance().SetCurrentApp(app);
        QVERIFY(_shell->ContentFrame->Navigate(PageTypes::AppPage));
        Settle();
        QQuickItem* paragraph = Items(u"DescriptionParagraph"_qs).value(0);
        QVERIFY(paragraph);
        QVERIFY(paragraph->activeFocusOnTab());
        LinkCatcher catcher;
        QDesktopServices::setUrlHandler(u"https"_qs, &catcher, "open");
        paragraph->forceActiveFocus(Qt::TabFocusReason);
        // Return opens the first link; Tab moves to the second within the same paragraph.
        QTest::keyClick(_window, Qt::Key_Return);
        QTest::keyClick(_window, Qt::Key_Tab);
        QVERIFY(paragraph->hasActiveFocus()); // the second link of the same paragraph
        QTest::keyClick(_window, Qt::Key_Return);
        QTest::keyClick(_window, Qt::Key_Tab);
        // The relative link is not a stop, so the third Tab leaves the paragraph.
        QVERIFY(!paragraph->hasActiveFocus()); // past the last link, on to the next control
        QDesktopServices::unsetUrlHandler(u"https"_qs);
        // The catcher got both absolute links, in order.
        QCOMPARE(catcher.Opened, (QStringList{u"https://example.org/one"_qs, u"https://example.org/two"_qs}));
    }

    // Each state speaks: a search or a filter without a match, updates not checked yet.
    void emptyStatesSpeak()
    {
        QVERIFY(_shell->ContentFrame->Navigate(PageTypes::SearchPage));
        Settle();
        ContentOf<SearchPage>(_shell->ContentFrame)->setSearchText(u"zzzz-no-such-app"_qs);
        Settle();
        // A search with no match shows its no-results text.
        QVERIFY(!Items(u"NoResultsText"_qs).isEmpty());

        const CategoryData games{u"0"_qs, u"games"_qs, u"Games"_qs, DataService::GetCategoryGlyph(u"games"_qs)};
        QVERIFY(_shell->ContentFrame->Navigate(PageTypes::CategoryPage, QVariant::fromValue(games)));
        Settle();
        // Before filtering, the category shows no no-match text.
        QVERIFY(Items(u"CategoryNoMatchText"_qs).isEmpty());
        ContentOf<CategoryPage>(_shell->ContentFrame)->setSearchText(u"zzzz-no-such-app"_qs);
        Settle();
        QVERIFY(HasNode(QAccessible::StaticText, Strings(u"CategoryNoMatchText"_qs)));

        // With the cache forgotten, the installed page says updates were not checked yet.
        UpdateChecker::ForgetCachedUpdates();
        QVERIFY(_shell->ContentFrame->Navigate(PageTypes::InstalledAppPage));
        Settle();
        QVERIFY(HasNode(QAccessible::StaticText, Strings(u"UpdatesNotCheckedText"_qs)));
        UpdateChecker::SetCachedUpdates({});
        QVERIFY(_shell->ContentFrame->Navigate(PageTypes::HomePage));
        Settle();
    }

    // The views' singletons that hold the application's state are the application's own objects, not copies that
    // the engine made for itself (a copied folder picker would never answer the page that asked).
    void viewSingletonsAreTheApplicationsObjects_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QObject*>("expected");
        QTest::newRow("Theme") << u"Theme"_qs << static_cast<QObject*>(&Theme::Instance());
        QTest::newRow("Keyboard") << u"Keyboard"_qs << static_cast<QObject*>(&KeyboardNavigation::Instance());
        QTest::newRow("FolderPicker") << u"FolderPicker"_qs << static_cast<QObject*>(&FolderPicker::Instance());
    }
    void viewSingletonsAreTheApplicationsObjects()
    {
        QFETCH(QString, name);
        QFETCH(QObject*, expected);
        // The QML type's id, or a negative value when no type of that name is registered.
        const int type = qmlTypeId("Velmora.Native", 1, 0, name.toLatin1().constData());
        QVERIFY(type >= 0);
        // The engine's instance must be the same object as the application's.
        QObject* seen = _engine->singletonInstance<QObject*>(type);
        QCOMPARE(seen, expected);
    }

    // The theme follows the desktop's preference through the settings portal: dark home for "prefer dark".
    void followsTheDesktopsColourScheme_data()
    {
        QTest::addColumn<uint>("scheme");
        QTest::addColumn<bool>("dark");
        // The portal's scheme values as the rows use them: 1 prefer dark, 2 prefer light.
        QTest::newRow("prefer dark") << 1u << true;
        QTest::newRow("prefer light") << 2u << false;
    }
    void followsTheDesktopsColourScheme()
    {
        QFETCH(uint, scheme);
        QFETCH(bool, dark);
        if (!_busStarted)
            QSKIP("no session bus of our own");
        PortalScope portal{QVariant(scheme)};
        // The portal must be registered on the private bus before the theme listens to it.
        QVERIFY(portal.Registered());
        Theme::Instance().FollowDesktop(QDBusConnection::sessionBus());
        QTRY_COMPARE(Theme::Instance().IsDark(), dark);
        QVERIFY(_shell->ContentFrame->Navigate(PageTypes::HomePage));
        Settle();
        const QImage shot = _window->grabWindow();
        // below the title bar, beside the content: the page's own background
        const double luminance = RelativeLuminance(shot.pixelColor(shot.width() - 4, shot.height() - 4));
        QVERIFY2(dark ? luminance < 0.2 : luminance > 0.8, qPrintable(QString::number(luminance)));
        // A bus that does not exist stops the theme from following the portal, and the theme must
        // go back to light.
        Theme::Instance().FollowDesktop(QDBusConnection(u"no-such-bus"_qs));
        QTRY_VERIFY(!Theme::Instance().IsDark());
    }

    // Every page at phone and desktop size, light and dark, for people to look at.
    void screenshotsOfEveryPage_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("theme");
        for (const QSize size : {QSize(400, 760), QSize(1280, 800)}) {
            for (const char* theme : {"light", "dark"})
                QTest::addRow("%dx%d %s", size.width(), size.height(), theme) << size << QString::fromLatin1(theme);
        }
    }
    void screenshotsOfEveryPage()
    {
        QFETCH(QSize, size);
        QFETCH(QString, theme);
        Resize(size);
        Theme::Instance().SetChoice(theme);
        const QString suffix = u"-%1x%2-%3.png"_qs.arg(size.width()).arg(size.height()).arg(theme);
        QDir().mkpath(u"screenshots"_qs);
        // Settles, then saves the window under the name plus the size and theme suffix.
        auto save = [&](const QString& name) {
            Settle();
            QVERIFY(_window->grabWindow().save(u"screenshots/"_qs + name + suffix));
        };
        _shell->openSystemEntry(0);
        save(u"home"_qs);
        _shell->openCategory(0);
        save(u"category"_qs);
        _shell->openSystemEntry(1);
        Settle();
        ContentOf<SearchPage>(_shell->ContentFrame)->setSearchText(u"o"_qs);
        save(u"search"_qs);
        // Best matches first: a slip, said what it was taken for, and words in another order.
        ContentOf<SearchPage>(_shell->ContentFrame)->setSearchText(u"pocket ntoes"_qs);
        save(u"search-slip"_qs);
        ContentOf<SearchPage>(_shell->ContentFrame)->setSearchText(u"dungeon pixel"_qs);
        save(u"search-reordered"_qs);
        auto app = std::make_shared<AppItem>();
        app->Name = u"Pocket Notes"_qs;
        app->Publisher = u"Sample Software"_qs;
        app->AppType = u"uwp"_qs;
        app->Description = u"Notes that go where you go. Tap the `+` button to start one, or see "
                           u"[the guide](https://example.org/guide).\n\n> Quick and quiet.\n\n"
                           u"```\nnotes --new \"Shopping\"\nnotes --list\n```\n\n- Sync\n- Search\n\n---\n\nThanks."_qs;
        const auto sample = WaitFor(DataService::GetInstance().SearchAppsAsync(u"Pocket Notes"_qs));
        // The sample's application when bundled, else the one built above.
        DataService::GetInstance().SetCurrentApp(sample.isEmpty() ? app : sample.constFirst());
        QVERIFY(_shell->ContentFrame->Navigate(PageTypes::AppPage));
        Settle();
        // The description is expanded when it can be, so the details screenshot shows all of it.
        if (auto* details = ContentOf<AppPage>(_shell->ContentFrame); details->toggleDescriptionButtonVisible())
            details->toggleDescription();
        save(u"details"_qs);
        // The code box exists only once the description is expanded.
        if (QQuickItem* code = Items(u"DescriptionBox"_qs).value(0)) {
            KeyboardNavigation::ensureVisible(code); // the description's code, further down
            save(u"details-code"_qs);
        }
        _shell->openSystemEntry(2);
        save(u"installed"_qs);
        _shell->openSettingsEntry(0);
        save(u"settings"_qs);
        Theme::Instance().SetChoice(u"system"_qs);
        Resize(QSize(400, 720));
        _shell->openSystemEntry(0);
        Settle();
    }

    void screenshotOfTheShell()
    {
        _shell->openSystemEntry(0);
        Settle();
        QDir().mkpath(u"screenshots"_qs);
        QVERIFY(_window->grabWindow().save(u"screenshots/home.png"_qs));
        _shell->togglePane();
        Settle();
        QTest::qWait(400); // the pane slides in
        const QImage shot = _window->grabWindow();
        // The grab is in device pixels: the window's size times its device pixel ratio.
        QCOMPARE(shot.size(), _window->size() * _window->devicePixelRatio());
        QVERIFY(shot.save(u"screenshots/shell.png"_qs));
        qInfo("screenshot: %s", qPrintable(QDir(u"screenshots"_qs).absoluteFilePath(u"shell.png"_qs)));
        _shell->togglePane();
        Settle();
        QTest::qWait(400);
    }
};

QTEST_MAIN(TestAppViews)
#include "tst_appviews.moc"
