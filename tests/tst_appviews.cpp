// The views: every page loads in the real window without a single QML warning, every control can be reached with
// the keyboard and tells assistive technology its name, and a screenshot of the shell is saved for people to look at.

#include "App.h"
#include "CategoryPage.h"
#include "HomePage.h"
#include "MainPage.h"
#include "PageTypes.h"
#include "Platform/Async.h"
#include "Platform/DialogHost.h"
#include "Platform/IconFont.h"
#include "QmlTypes.h"
#include "SearchPage.h"
#include "Services/Catalog/DataService.h"

#include "AppTestSupport.h"
#include "RegistryFixture.h"
#include "TestEnvironment.h"
#include "TestServer.h"

#include <QAccessible>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Velmora;
using namespace Velmora::Platform;

namespace {

QStringList g_warnings;
QtMessageHandler g_previousHandler = nullptr;

void CollectWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_warnings << message;
    g_previousHandler(type, context, message);
}

// A small repository written for this test: three applications with real icons.
void WriteRepository(const QString& folder)
{
    QDir(folder).mkpath(u"apps"_qs);
    const QList<std::pair<const char*, QColor>> apps{
        {"chess", QColor(0x2b, 0x57, 0x9a)}, {"notes", QColor(0xf2, 0xa9, 0x00)}, {"radio", QColor(0x10, 0x7c, 0x10)}};
    for (const auto& [name, color] : apps) {
        QImage icon(64, 64, QImage::Format_ARGB32);
        icon.fill(color);
        QDir(folder).mkpath(u"apps/"_qs + QString::fromLatin1(name));
        icon.save(folder + u"/apps/"_qs + QString::fromLatin1(name) + u"/icon.png"_qs);
    }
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

struct Control
{
    QAccessible::Role Role;
    QString Name;
};

// Every button, check box, selector, text field and list entry that the accessibility tree offers, with its name.
void CollectControls(QAccessibleInterface* node, QList<Control>& controls, int depth = 0)
{
    if (!node || depth > 64)
        return;
    static const QList<QAccessible::Role> interactive{
        QAccessible::Button,   QAccessible::CheckBox, QAccessible::ComboBox, QAccessible::EditableText,
        QAccessible::ListItem, QAccessible::RadioButton};
    if (interactive.contains(node->role()) && !node->state().invisible)
        controls.append({node->role(), node->text(QAccessible::Name)});
    for (int i = 0; i < node->childCount(); ++i)
        CollectControls(node->child(i), controls, depth + 1);
}

bool IsInteractive(const QQuickItem* item)
{
    return item->inherits("QQuickAbstractButton") || item->inherits("QQuickTextField") ||
           item->inherits("QQuickComboBox");
}

void CollectInteractiveItems(QQuickItem* item, QList<QQuickItem*>& items)
{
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
    QTemporaryDir _repository;
    std::unique_ptr<TestEnvironment> _environment;
    std::unique_ptr<QueuedDialogHost> _dialogs;
    std::unique_ptr<App> _app;
    std::unique_ptr<QQmlApplicationEngine> _engine;
    QQuickWindow* _window = nullptr;
    MainPage* _shell = nullptr;

    // Lets the views settle: pending work done and the images that are loading loaded.
    void Settle()
    {
        for (int round = 0; round < 200; ++round) {
            QTest::qWait(10);
            bool loading = false;
            for (QQuickItem* item : _window->contentItem()->findChildren<QQuickItem*>()) {
                if (item->inherits("QQuickImage") && item->property("status").toInt() == 2 /* Loading */)
                    loading = true;
            }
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
        for (QQuickItem* item : items) {
            const QString name = item->objectName().isEmpty() ? QString::fromLatin1(item->metaObject()->className())
                                                              : item->objectName();
            QVERIFY2(item->activeFocusOnTab(), qPrintable(where + u": not reachable by keyboard: "_qs + name));
        }
        int named = 0;
        for (const Control& control : Controls()) {
            QVERIFY2(!control.Name.trimmed().isEmpty(),
                     qPrintable(where + u": a control without a name, role "_qs + QString::number(control.Role)));
            ++named;
        }
        QVERIFY2(named >= items.size(), qPrintable(where + u": controls missing from the accessibility tree"_qs));
    }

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
        g_previousHandler = qInstallMessageHandler(CollectWarnings);
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        QQuickStyle::setStyle(u"Universal"_qs);
        QAccessible::setActive(true);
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
            _server.RouteJson(u"/index.json"_qs,
                              index.readAll().replace("http://127.0.0.1:8080", _server.BaseUrl().toUtf8()));
        } else {
            WriteRepository(_repository.path());
            _server.SetRoot(_repository.path());
        }
        DataService::SetDefaultRepoUrl(_server.BaseUrl());

        _environment = std::make_unique<TestEnvironment>();
        _dialogs = std::make_unique<QueuedDialogHost>();
        DialogHost::SetCurrent(_dialogs.get());
        _app = std::make_unique<App>();
        _engine = std::make_unique<QQmlApplicationEngine>();
        _engine->setInitialProperties({{u"app"_qs, QVariant::fromValue(_app.get())},
                                       {u"dialogHost"_qs, QVariant::fromValue(_dialogs.get())}});
        _engine->load(QUrl(ViewUrl(u"Main"_qs)));
        QCOMPARE(_engine->rootObjects().size(), 1);
        _window = qobject_cast<QQuickWindow*>(_engine->rootObjects().constFirst());
        QVERIFY(_window);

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
        _engine.reset();
        _app.reset();
        qInstallMessageHandler(g_previousHandler);
    }

    void init() { g_warnings.clear(); }

    void cleanup() { QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n'))); }

    void everyPageLoadsCleanly_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QVariant>("parameter");
        QTest::addColumn<QString>("control"); // one control the page must offer by name
        const CategoryData games{u"0"_qs, u"games"_qs, u"Games"_qs, DataService::GetCategoryGlyph(u"games"_qs)};
        QTest::newRow("home") << PageTypes::HomePage << QVariant() << QString();
        QTest::newRow("category") << PageTypes::CategoryPage << QVariant::fromValue(games) << u"Filter by name"_qs;
        QTest::newRow("search") << PageTypes::SearchPage << QVariant() << u"Search applications"_qs;
        QTest::newRow("installed") << PageTypes::InstalledAppPage << QVariant() << QString();
        QTest::newRow("details") << PageTypes::AppPage << QVariant() << QString();
        QTest::newRow("repository") << PageTypes::RepoPropsPage << QVariant() << u"Remove repository"_qs;
        QTest::newRow("settings") << PageTypes::SettingsPage << QVariant() << u"Repository address"_qs;
    }

    void everyPageLoadsCleanly()
    {
        QFETCH(QString, page);
        QFETCH(QVariant, parameter);
        QFETCH(QString, control);
        if (page == PageTypes::RepoPropsPage)
            parameter = QVariant::fromValue(DataService::GetInstance().Repositories().At(0));
        if (page == PageTypes::AppPage) {
            const auto apps = WaitFor(DataService::GetInstance().SearchAppsAsync(QString()));
            QVERIFY(!apps.isEmpty());
            DataService::GetInstance().SetCurrentApp(apps.constFirst());
        }
        QVERIFY(_shell->ContentFrame->Navigate(page, parameter));
        Settle();
        QCOMPARE(_shell->ContentFrame->SourcePageType(), page);
        if (page == PageTypes::SearchPage) {
            ContentOf<SearchPage>(_shell->ContentFrame)->SearchTextBox->SetText(u"e"_qs);
            Settle();
        }
        CheckKeyboardAndNames(page);
        QDir().mkpath(u"screenshots"_qs);
        _window->grabWindow().save(u"screenshots/"_qs + page + u".png"_qs);
        QVERIFY(HasControl(QAccessible::Button, _shell->BackButtonName()) || !_shell->ContentFrame->CanGoBack());
        QVERIFY(HasControl(QAccessible::Button, _shell->HamburgerButtonName()));
        if (!control.isEmpty())
            QVERIFY2(HasControl(QAccessible::Button, control) || HasControl(QAccessible::EditableText, control),
                     qPrintable(control));
    }

    void paneAndDialogsAreNamed()
    {
        _shell->ContentFrame->Navigate(PageTypes::HomePage);
        _shell->HamburgerButton_Click();
        Settle();
        CheckKeyboardAndNames(u"pane"_qs);
        QVERIFY(HasControl(QAccessible::ListItem, u"Settings"_qs));
        QVERIFY(HasControl(QAccessible::ListItem, u"Games"_qs));
        _shell->HamburgerButton_Click();
        Settle();

        QList<ContentDialogResult> answers;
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
        QTest::keyClick(_window, Qt::Key_Escape);
        Settle();
        QCOMPARE(answers, QList<ContentDialogResult>{ContentDialogResult::None});
        QVERIFY(!_dialogs->IsOpen());
    }

    void keysAndMouseGoBack()
    {
        _shell->ContentFrame->Navigate(PageTypes::HomePage);
        _shell->categoriesNavigationListViewItemClick(0);
        _shell->ContentFrame->Navigate(PageTypes::AppPage);
        _shell->ContentFrame->Navigate(PageTypes::AppPage);
        Settle();
        QCOMPARE(_shell->ContentFrame->BackStack().size(), 3);

        QTest::keyClick(_window, Qt::Key_Escape);
        QCOMPARE(_shell->ContentFrame->BackStack().size(), 2);
        QTest::keyClick(_window, Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(_shell->ContentFrame->BackStack().size(), 1);
        QTest::mouseClick(_window, Qt::BackButton, Qt::NoModifier, QPoint(200, 400));
        Settle();
        QVERIFY(ContentOf<HomePage>(_shell->ContentFrame));
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n')));
    }

    void screenshotOfTheShell()
    {
        _shell->systemNavigationListViewItemClick(0);
        Settle();
        QDir().mkpath(u"screenshots"_qs);
        QVERIFY(_window->grabWindow().save(u"screenshots/home.png"_qs));
        _shell->HamburgerButton_Click();
        Settle();
        QTest::qWait(400); // the pane slides in
        const QImage shot = _window->grabWindow();
        QCOMPARE(shot.size(), _window->size() * _window->devicePixelRatio());
        QVERIFY(shot.save(u"screenshots/shell.png"_qs));
        qInfo("screenshot: %s", qPrintable(QDir(u"screenshots"_qs).absoluteFilePath(u"shell.png"_qs)));
        _shell->HamburgerButton_Click();
        Settle();
        QTest::qWait(400);
    }
};

QTEST_MAIN(TestAppViews)
#include "tst_appviews.moc"
