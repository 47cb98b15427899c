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
#include "Shell/IconFont.h"
#include "Shell/RepositoryImages.h"
#include "Platform/ShownText.h"
#include "QmlTypes.h"
#include "SearchPage.h"
#include "Services/Catalog/DataService.h"
#include "Services/Updates/LocalAppsManager.h"
#include "Services/Updates/UpdateChecker.h"

#include "AppTestSupport.h"
#include "RegistryFixture.h"
#include "TestEnvironment.h"
#include "TestServer.h"

#include <QAccessible>
#include <QDesktopServices>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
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

// Every node of the accessibility tree that a person perceives (not hidden), with its role and name.
void CollectNodes(QAccessibleInterface* node, QList<Control>& nodes, int depth = 0)
{
    if (!node || depth > 64)
        return;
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
    QStringList Opened;
public Q_SLOTS:
    void open(const QUrl& url) { Opened << url.toString(); }
};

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
            std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
                if (item->inherits("QQuickImage") && item->property("status").toInt() == 2 /* Loading */)
                    loading = true;
                for (QQuickItem* child : item->childItems())
                    walk(child);
            };
            walk(_window->contentItem());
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

    QList<Control> Nodes()
    {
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
        RepositoryImages::Install(*_engine);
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
            // The search box takes the keyboard on arrival.
            QQuickItem* box = Items(u"SearchTextBox"_qs).value(0);
            QVERIFY(box && box->hasActiveFocus());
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


    void detailsPageDrawsTheDescription()
    {
        auto app = std::make_shared<AppItem>();
        app->Name = u"Sampler"_qs;
        app->Publisher = u"Tests"_qs;
        app->AppType = u"uwp"_qs;
        app->Capabilities = {u"Internet"_qs};
        app->Description = u"# Sampler\n\nPlain with **bold**, *italic*, ~~struck~~ and `code`, a [site](https://example.org/x) "
                           u"and a [page](page.html).\n\n> Quoted\n\n- One\n1. Two\n\n```\nline one\n  line two\n```\n\n"
                           u"---\n\nLast words."_qs;
        DataService::GetInstance().SetCurrentApp(app);
        QVERIFY(_shell->ContentFrame->Navigate(PageTypes::AppPage));
        Settle();
        auto* page = ContentOf<AppPage>(_shell->ContentFrame);
        QVERIFY(page);
        QVERIFY(page->ToggleDescriptionButton->IsVisible());

        // Collapsed: five lines (title, paragraph, quote, two items); the code box and the rule are not even made.
        auto* description = Items(u"DescriptionText"_qs).value(0);
        QVERIFY(description);
        QVERIFY(Items(u"DescriptionBox"_qs).isEmpty());
        const QList<QQuickItem*> collapsed = Items(u"DescriptionParagraph"_qs);
        QCOMPARE(collapsed.size(), 5);
        // The height of five lines: the first paragraphs whole, the one where the fifth line ends cut after it.
        const qreal collapsedHeight = description->height();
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
        QVERIFY(HasNode(QAccessible::StaticText, u"1. Two"_qs));
        QQuickItem* text = nullptr;
        for (QQuickItem* paragraph : collapsed) {
            if (paragraph->property("text").toString().contains(u"example.org"_qs))
                text = paragraph;
        }
        QVERIFY(text);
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
        QDesktopServices::setUrlHandler(u"https"_qs, &catcher, "open");
        QDesktopServices::setUrlHandler(u"file"_qs, &catcher, "open");
        QMetaObject::invokeMethod(text, "linkActivated", Q_ARG(QString, u"https://example.org/x"_qs));
        page->openLink(u"page.html"_qs);
        page->openLink(u"file:///etc/passwd"_qs);
        QDesktopServices::unsetUrlHandler(u"https"_qs);
        QDesktopServices::unsetUrlHandler(u"file"_qs);
        QCOMPARE(catcher.Opened, QStringList{u"https://example.org/x"_qs});

        // Expanded: everything, the code box with its text and the one-pixel rule.
        page->ToggleDescriptionButton_Click();
        Settle();
        const QList<QQuickItem*> boxes = Items(u"DescriptionBox"_qs);
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes.at(1)->height(), 1.0);
        QVERIFY(HasNode(QAccessible::StaticText, u"line one\n  line two"_qs));
        QVERIFY(HasNode(QAccessible::StaticText, u"Last words."_qs));
        QVERIFY(description->height() > collapsedHeight);
        QCOMPARE(description->height(), description->property("fullHeight").toReal());
        QVERIFY(HasControl(QAccessible::Button, u"Show less"_qs));
        QVERIFY(HasNode(QAccessible::StaticText, u"Тип приложения: uwp"_qs));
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
        if (apps.isEmpty())
            QSKIP("the sample repository is not bundled");
        DataService::GetInstance().SetCurrentApp(apps.constFirst());
        QVERIFY(_shell->ContentFrame->Navigate(PageTypes::AppPage));
        Settle();
        auto* page = ContentOf<AppPage>(_shell->ContentFrame);
        QVERIFY(page->VersionComboBox->IsVisible());
        QVERIFY(page->ScreenshotsScrollViewer->IsVisible());
        for (const QString& name : {u"AppIcon"_qs, u"AppBannerImage"_qs}) {
            auto* image = Items(name).value(0);
            QVERIFY2(image, qPrintable(name));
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

        // A tap on a screenshot shows it enlarged in a dialog with the close button.
        auto* shot = Items(u"ScreenshotsListView"_qs).value(0);
        QVERIFY(shot);
        page->screenshotTapped(page->ScreenshotsListView->ItemAt(0).toString());
        Settle();
        QVERIFY(_dialogs->IsOpen());
        QCOMPARE(_dialogs->Image(), page->ScreenshotsListView->ItemAt(0).toString());
        QVERIFY(HasControl(QAccessible::Button, u"Close"_qs));
        QTRY_COMPARE(Items(u"DialogImage"_qs).value(0)->property("status").toInt(), 1);
        QCOMPARE(Items(u"DialogImage"_qs).value(0)->size(), QSizeF(300, 400));
        _window->grabWindow().save(u"screenshots/AppPage-screenshot.png"_qs);
        _dialogs->close(1);
        Settle();
    }

    void failedImagesShowAPlaceholder()
    {
        auto app = std::make_shared<AppItem>();
        app->Name = u"Broken pictures"_qs;
        app->Icon = _server.BaseUrl() + u"/missing/icon.png"_qs;
        app->Banner = _server.BaseUrl() + u"/missing/banner.png"_qs;
        DataService::GetInstance().SetCurrentApp(app);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"missing/icon.png"_qs));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"missing/banner.png"_qs));
        QVERIFY(_shell->ContentFrame->Navigate(PageTypes::AppPage));
        Settle();
        for (const QString& name : {u"AppIcon"_qs, u"AppBannerImage"_qs}) {
            auto* image = Items(name).value(0);
            QVERIFY2(image, qPrintable(name));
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
        const QString markup = u"<b>T</b><img src=\""_qs + _server.BaseUrl() +
                               u"/track/title.png\"><img src=\"file:///tmp/local.png\">"_qs;
        auto app = std::make_shared<AppItem>();
        app->Name = markup + QString(1024 * 1024, u'x');
        app->Summary = markup + QString(1024 * 1024, u'y');
        app->Publisher = markup;
        app->Capabilities = {markup};
        app->Versions = {{markup + u"1"_qs, _server.BaseUrl() + u"/a.appx"_qs},
                         {markup + u"2"_qs, _server.BaseUrl() + u"/b.appx"_qs}};
        DataService::GetInstance().SetCurrentApp(app);
        QVERIFY(_shell->ContentFrame->Navigate(PageTypes::AppPage));
        Settle();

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
            QVERIFY(shown.startsWith(markup));
            QVERIFY(shown.endsWith(QChar(0x2026)));
        }
        QCOMPARE(Items(u"PublisherText"_qs).value(0)->property("text").toString(), markup);
        QCOMPARE(app->Name.size(), markup.size() + 1024 * 1024);
        QCOMPARE(_server.RequestCount(u"/track/title.png"_qs), 0);
        _shell->ContentFrame->GoBack();
        Settle();
    }

    void installedPageListsAnUpdate()
    {
        const QString repository = DataService::GetInstance().Repositories().At(0)->Url;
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
        UpdateChecker::SetCachedUpdates({update});

        _shell->systemNavigationListViewItemClick(2);
        Settle();
        auto* page = ContentOf<InstalledAppPage>(_shell->ContentFrame);
        QVERIFY(page);
        QVERIFY(page->UpdatesListView->IsVisible());
        QVERIFY(HasControl(QAccessible::Button, u"Check for updates"_qs));
        QVERIFY(HasControl(QAccessible::Button, u"Update"_qs));
        QVERIFY(HasControl(QAccessible::Button, u"Forget"_qs));
        QVERIFY(HasControl(QAccessible::Button, u"Details"_qs));
        QVERIFY(HasControl(QAccessible::ListItem, u"Tiletris"_qs));
        QVERIFY(HasNode(QAccessible::StaticText, u"1.0.0 ➔ 1.2.0"_qs));
        QVERIFY(HasNode(QAccessible::StaticText, u"Версия: 9.0"_qs));
        QVERIFY(HasNode(QAccessible::StaticText, u"Updates"_qs));
        QVERIFY(!HasNode(QAccessible::StaticText, u"No applications installed through Velmora yet."_qs));
        CheckKeyboardAndNames(u"installed"_qs);
        QVERIFY(_window->grabWindow().save(u"screenshots/InstalledAppPage.png"_qs));
        // The navigation pane tells which entry is selected.
        _shell->HamburgerButton_Click();
        Settle();
        QTest::qWait(400);
        bool selected = false;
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
        _shell->HamburgerButton_Click();
        Settle();
        QTest::qWait(400);
        UpdateChecker::SetCachedUpdates({});
    }

    void loadingRingIsNamed()
    {
        _shell->LoadingRing->SetIsVisible(true);
        _shell->LoadingRing->SetIsActive(true);
        Settle();
        QVERIFY(HasNode(QAccessible::Indicator, u"Loading"_qs));
        _shell->LoadingRing->SetIsActive(false);
        _shell->LoadingRing->SetIsVisible(false);
        Settle();
        QVERIFY(!HasNode(QAccessible::Indicator, u"Loading"_qs));
    }

    void namelessRepositoryShowsItsAddressOnce()
    {
        const QString system = DataService::GetInstance().Repositories().At(0)->Url;
        const QString nameless = u"http://127.0.0.1:9/nameless"_qs;
        UseRegistry({system, nameless});
        QVERIFY(_shell->ContentFrame->Navigate(PageTypes::SettingsPage));
        Settle();
        int shown = 0;
        for (const Control& node : Nodes()) {
            if (node.Role == QAccessible::StaticText && node.Name == nameless)
                ++shown;
        }
        QCOMPARE(shown, 1);
        QVERIFY(HasControl(QAccessible::ListItem, nameless));
        UseRegistry({system});
        QVERIFY(_shell->ContentFrame->Navigate(PageTypes::HomePage));
        Settle();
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
