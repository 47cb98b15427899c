// The application's start, the shell's navigation, titles and back handling.

#include "App.h"
#include "AppPage.h"
#include "CategoryPage.h"
#include "HomePage.h"
#include "MainPage.h"
#include "PageTypes.h"
#include "Platform/Async.h"
#include "Platform/LocalSettings.h"
#include "Shell/SystemNavigation.h"
#include "SearchPage.h"
#include "Services/Settings/Preferences.h"
#include "Services/Catalog/DataService.h"
#include "Services/Updates/UpdateChecker.h"

#include "AppTestSupport.h"
#include "RegistryFixture.h"
#include "ScriptedDialogHost.h"
#include "TestEnvironment.h"
#include "TestServer.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <memory>

using namespace Velmora;
using namespace Velmora::Platform;
using namespace Velmora::Shell;

namespace {

// Drives the whole App against a local test server whose one registered repository serves the
// two-package index below, a game and a tool, which is why the categories pane starts with exactly
// two rows. Each test function gets a fresh TestEnvironment and registry in init, then launches
// through Launch, which waits for OnLaunched and for the shell and its first page to go idle. The
// tests then work the shell's public slots and the shared SystemNavigationManager's back requests.
// cleanup destroys the App and flushes deferred deletes so that every launch starts from nothing.
const QByteArray Index = J("{'repo_name':'Shell','creator':'c','last_updated':'d','packages':{"
                           "'a.chess':{'title':'Chess','category':'games','app_type':'uwp'},"
                           "'a.notes':{'title':'Notes','category':'tools','app_type':'uwp'}}}");

// True only when the file opened and every byte was written; a short write counts as a failure, so
// a test that plants a damaged file stops at once if the file could not be planted.
bool WriteFileAt(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The one back-request manager, shared by every launch; back-button visibility and requestBack are
// read from it rather than from the shell.
SystemNavigationManager& Navigation()
{
    return SystemNavigationManager::Instance();
}

} // namespace

class TestAppShell : public QObject
{
    Q_OBJECT

private:
    // Serves the test repository under /repo and the default repository under /system; init clears
    // it, so no route of one test is left for the next.
    TestServer _server;
    std::unique_ptr<TestEnvironment> _environment;
    // Owned here so that cleanup can destroy it between tests, and so that
    // damagedFilesAreToldOnceAtStart can destroy it and launch again in the middle of a test.
    std::unique_ptr<App> _app;
    // Counts the calls made through the starter installed in initTestCase; init sets it back to
    // zero, so each data row of backgroundCheckNeedsAStoredTrue counts only its own launch.
    int _backgroundChecks = 0;

    QString Repo() const { return _server.BaseUrl() + QStringLiteral("/repo"); }

    // Launches the application and waits until the shell shows its first page.
    MainPage* Launch()
    {
        // A new App for each call; assigning to the unique_ptr destroys any App left from an
        // earlier launch.
        _app = std::make_unique<App>();
        WaitFor(_app->OnLaunched());
        auto* shell = ContentOf<MainPage>(_app->RootFrame());
        // Returns null when the shell never goes idle, so each caller's QVERIFY(shell) fails at
        // that point rather than at some later check.
        if (!WaitIdle(shell))
            return nullptr;
        WaitIdle(shell->ContentFrame->Content());
        return shell;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Set once for all test functions: page registration, the default repository address and
        // the check starter are not reset by init or cleanup.
        App::RegisterPageTypes();
        DataService::SetDefaultRepoUrl(_server.BaseUrl() + QStringLiteral("/system"));
        // Replaces the background update check with a counter, which
        // backgroundCheckNeedsAStoredTrue compares with the number of checks it expects.
        MainPage::SetBackgroundCheckStarter([this] { ++_backgroundChecks; });
    }

    void init()
    {
        // A new environment for each test; damagedFilesAreToldOnceAtStart writes its damaged files
        // into its path before launching.
        _environment = std::make_unique<TestEnvironment>();
        _server.Clear();
        _server.RouteJson(QStringLiteral("/repo/index.json"), Index);
        // Each test starts with only the /repo repository registered;
        // unreachableRepositoryStillShowsHome replaces it before launching.
        UseRegistry({Repo()});
        _backgroundChecks = 0;
    }

    void cleanup()
    {
        _app.reset();
        // Objects the App released with deleteLater are destroyed now, before the next test
        // launches, rather than at some later turn of the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void startShowsHomeWithCategories()
    {
        MainPage* shell = Launch();
        QVERIFY(shell);
        QVERIFY(_app->WindowActivated());
        QVERIFY(ContentOf<HomePage>(shell->ContentFrame));
        QCOMPARE(shell->systemNavigationSelectedIndex(), 0);
        QCOMPARE(shell->titleText(), QStringLiteral("Home"));
        QVERIFY(!shell->loading());
        // Two rows: one for each category the index uses, games and tools.
        QCOMPARE(shell->categoriesNavigation()->rowCount(), 2);
        // Home is the first page and has no history, so the shell shows no back button.
        QVERIFY(!Navigation().AppViewBackButtonVisible());
    }

    // Damaged local files found while starting are kept aside and told in one dialog, once.
    void damagedFilesAreToldOnceAtStart()
    {
        ScriptedDialogHost dialogs;
        // A JSON object cut off after its first key, and text that is not JSON at all: both must
        // be found damaged during start.
        QVERIFY(WriteFileAt(_environment->FilePath(QStringLiteral("settings.json")), "{\"AppLanguage\":"));
        QVERIFY(WriteFileAt(_environment->FilePath(QStringLiteral("repositories.json")), "garbage"));
        MainPage* shell = Launch();
        QVERIFY(shell);
        QVERIFY(ContentOf<HomePage>(shell->ContentFrame));
        // QTRY waits, since the dialog may come after the home page is already shown; both file
        // names must be in that one dialog.
        QTRY_COMPARE(dialogs.Shown.size(), 1);
        QVERIFY(dialogs.Shown.first().Content.contains(QLatin1String("settings.json")));
        QVERIFY(dialogs.Shown.first().Content.contains(QLatin1String("repositories.json")));
        // Each damaged file was kept aside under a name holding .unreadable-, two files in all.
        QCOMPARE(QDir(_environment->Path()).entryList({QStringLiteral("*.unreadable-*")}, QDir::Files).size(), 2);

        // A second start in the same environment: the damaged files are no longer in place, so
        // after a short wait the dialog count must still be 1.
        cleanup();
        QVERIFY(Launch());
        QTest::qWait(50);
        QCOMPARE(dialogs.Shown.size(), 1);
    }

    void unreachableRepositoryStillShowsHome()
    {
        // A path the server has no route for, so nothing can be read at launch.
        UseRegistry({_server.BaseUrl() + QStringLiteral("/gone")});
        MainPage* shell = Launch();
        QVERIFY(shell);
        QVERIFY(ContentOf<HomePage>(shell->ContentFrame));
        QVERIFY(!shell->loading());
        // Nothing could be read: the home page says so, and the pane keeps every category of the vocabulary.
        QVERIFY(ContentOf<HomePage>(shell->ContentFrame)->offline());
        // The same count the drawer test builds from CategoryOrder plus "other": the vocabulary's
        // rows are kept even though no repository could be read.
        QCOMPARE(shell->categoriesNavigation()->rowCount(), DataService::CategoryOrder().size() + 1);
        QCOMPARE(shell->categoriesNavigation()->At(0)->Key, u"games"_qs);
        shell->openCategory(0);
        auto* category = ContentOf<CategoryPage>(shell->ContentFrame);
        QVERIFY(WaitIdle(category));
        QCOMPARE(shell->titleText(), u"Games"_qs);
        // No application could be loaded, so the category page opens empty rather than failing.
        QCOMPARE(category->apps()->rowCount(), 0);
    }

    // A repository's row on the home page opens its applications, under the repository's name.
    void repositoryRowOpensItsApplications()
    {
        MainPage* shell = Launch();
        QVERIFY(shell);
        auto* home = ContentOf<HomePage>(shell->ContentFrame);
        QVERIFY(home);
        // One row, for the single registered repository.
        QCOMPARE(home->repositoryRows()->rowCount(), 1);
        home->openRepository(0);
        auto* repository = ContentOf<CategoryPage>(shell->ContentFrame);
        QVERIFY(WaitIdle(repository));
        // The title expected is the repository's address exactly as it was registered.
        QCOMPARE(shell->titleText(), Repo());
        // The page lists exactly as many applications as DataService returns for the same address,
        // and that count must be above zero.
        QCOMPARE(repository->apps()->rowCount(), int(WaitFor(DataService::GetInstance().GetAppsFromRepositoryAsync(Repo())).size()));
        QVERIFY(repository->apps()->rowCount() > 0);
    }

    void backGoesThroughTheHistoryOnePageAtATime()
    {
        MainPage* shell = Launch();
        QVERIFY(shell);
        Frame* content = shell->ContentFrame;

        // Row 0 is Games; the back button appears as soon as there is a page to go back to.
        shell->openCategory(0);
        auto* category = ContentOf<CategoryPage>(content);
        QVERIFY(category);
        QVERIFY(WaitIdle(category));
        QCOMPARE(shell->titleText(), QStringLiteral("Games"));
        QVERIFY(Navigation().AppViewBackButtonVisible());

        // Chess is the only game in the index, so it is row 0 of the category.
        category->openApp(0);
        QVERIFY(ContentOf<AppPage>(content));
        QCOMPARE(shell->titleText(), QStringLiteral("Chess")); // the details page names its application

        // Each back request removes exactly one page and restores that page's title; once home is
        // reached, requestBack returns false.
        QVERIFY(Navigation().requestBack());
        QVERIFY(ContentOf<CategoryPage>(content));
        QCOMPARE(shell->titleText(), QStringLiteral("Games"));
        QVERIFY(Navigation().AppViewBackButtonVisible());

        QVERIFY(Navigation().requestBack());
        QVERIFY(ContentOf<HomePage>(content));
        QCOMPARE(shell->titleText(), QStringLiteral("Home"));
        QVERIFY(!Navigation().AppViewBackButtonVisible());
        QVERIFY(!Navigation().requestBack());
    }

    void topLevelPagesClearTheHistory()
    {
        MainPage* shell = Launch();
        QVERIFY(shell);
        shell->openCategory(0);
        QVERIFY(shell->ContentFrame->CanGoBack());

        // Entry 1 of the system list is Search; opening a top-level page empties the back stack,
        // so the category visited before cannot be returned to.
        shell->openSystemEntry(1);
        QVERIFY(ContentOf<SearchPage>(shell->ContentFrame));
        QVERIFY(!shell->ContentFrame->CanGoBack());
        QVERIFY(!Navigation().AppViewBackButtonVisible());
        QCOMPARE(shell->titleText(), QStringLiteral("Search"));
    }

    void paneClicksClearTheOtherSelections_data()
    {
        // Each row clicks one list at one index and names the page type that must follow; settings
        // row 0 is the settings page, system row 2 the installed applications page.
        QTest::addColumn<QString>("list"); // the list clicked
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("page");
        QTest::newRow("category") << u"categories"_qs << 1 << PageTypes::CategoryPage;
        QTest::newRow("settings") << u"settings"_qs << 0 << PageTypes::SettingsPage;
        QTest::newRow("downloads") << u"system"_qs << 2 << PageTypes::InstalledAppPage;
    }

    void paneClicksClearTheOtherSelections()
    {
        QFETCH(QString, list);
        QFETCH(int, index);
        MainPage* shell = Launch();
        QVERIFY(shell);
        // Start with a selection in every list.
        shell->SelectCategory(0);
        shell->SelectSettingsEntry(0);
        // The pane is opened first so that the click can be seen to close it.
        shell->togglePane();
        QVERIFY(shell->paneOpen());

        // Each list's selected-index getter, keyed by the list's name, so that one loop can check
        // all three lists.
        const QHash<QString, int (MainPage::*)() const> lists{
            {u"system"_qs, &MainPage::systemNavigationSelectedIndex},
            {u"settings"_qs, &MainPage::settingsNavigationSelectedIndex},
            {u"categories"_qs, &MainPage::categoriesNavigationSelectedIndex}};
        if (list == u"system")
            shell->openSystemEntry(index);
        else if (list == u"settings")
            shell->openSettingsEntry(index);
        else
            shell->openCategory(index);

        // Only the clicked list keeps a selection: for the "category" row, categories must read 1
        // while system and settings read -1, although all three had one before.
        for (auto it = lists.cbegin(); it != lists.cend(); ++it)
            QCOMPARE((shell->*it.value())(), it.key() == list ? index : -1);
        QTEST(shell->ContentFrame->SourcePageType(), "page");
        // A click in the pane closes it; the two toggles after it show that it still opens and
        // closes.
        QVERIFY(!shell->paneOpen());

        shell->togglePane();
        QVERIFY(shell->paneOpen());
        shell->togglePane();
        QVERIFY(!shell->paneOpen());
    }

    // The installed applications' entry shows how many updates the last check found, whenever the pane opens or a
    // page is shown, and none once they are gone.
    void installedEntryCountsUpdates()
    {
        MainPage* shell = Launch();
        QVERIFY(shell);
        QCOMPARE(shell->updateCount(), 0);
        // The installed entry's row is the system list's row for InstalledAppPage, and it exists.
        QCOMPARE(shell->installedEntryRow(), shell->systemNavigation()->RowOf(PageTypes::InstalledAppPage));
        QVERIFY(shell->installedEntryRow() >= 0);
        UpdateableApp first;
        first.Id = u"a"_qs;
        UpdateableApp second;
        second.Id = u"b"_qs;
        // Two cached updates; the count is only read again when the pane opens or a page is shown.
        UpdateChecker::SetCachedUpdates({first, second});
        // Opening the pane recounts: 2.
        shell->togglePane();
        QCOMPARE(shell->updateCount(), 2);
        // One update removed, then a page is shown, which recounts: 1.
        UpdateChecker::RemoveCachedUpdate(first);
        shell->openSystemEntry(0);
        QCOMPARE(shell->updateCount(), 1);
        // With the cache forgotten, opening the pane counts 0.
        UpdateChecker::ForgetCachedUpdates();
        shell->togglePane();
        QCOMPARE(shell->updateCount(), 0);
    }

    // The pane marks the page shown, also after going back; a details page keeps the mark of its list.
    void paneSelectionFollowsBack()
    {
        MainPage* shell = Launch();
        QVERIFY(shell);
        // Selected indexes in the order system, categories, settings.
        auto selection = [shell] {
            return QList<int>{shell->systemNavigationSelectedIndex(),
                              shell->categoriesNavigationSelectedIndex(),
                              shell->settingsNavigationSelectedIndex()};
        };
        shell->openCategory(1);
        QCOMPARE(selection(), (QList<int>{-1, 1, -1}));
        // A details page keeps the mark of the category it was opened from, and going back to the
        // category keeps it too.
        shell->ContentFrame->Navigate(PageTypes::AppPage);
        QCOMPARE(selection(), (QList<int>{-1, 1, -1}));
        QVERIFY(Navigation().requestBack());
        QCOMPARE(selection(), (QList<int>{-1, 1, -1}));
        QVERIFY(Navigation().requestBack());
        QVERIFY(ContentOf<HomePage>(shell->ContentFrame));
        // Back at home, the mark moves to system entry 0 and leaves the categories.
        QCOMPARE(selection(), (QList<int>{0, -1, -1}));
        // a page reached without the pane is marked too
        shell->ContentFrame->Navigate(PageTypes::SettingsPage);
        // Reached through the frame, not the pane, the settings page still marks settings entry 0.
        QCOMPARE(selection(), (QList<int>{-1, -1, 0}));
    }

    void clicksOnOtherItemsDoNothing()
    {
        MainPage* shell = Launch();
        QVERIFY(shell);
        // No row 99 exists, so nothing changes: still home, still system entry 0.
        shell->openCategory(99); // no such row
        QVERIFY(ContentOf<HomePage>(shell->ContentFrame));
        QCOMPARE(shell->systemNavigationSelectedIndex(), 0);
    }

    void titles_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QVariant>("parameter");
        QTest::addColumn<QString>("title");
        // A shared Repository with a fixed address and the given name, wrapped as the page's
        // parameter.
        auto repository = [](const QString& name) {
            return QVariant::fromValue(std::make_shared<Repository>(Repository{u"http://x"_qs, name, {}, {}}));
        };
        QTest::newRow("category") << PageTypes::CategoryPage
                                  << QVariant::fromValue(CategoryData{u"0"_qs, u"tools"_qs, u"Tools"_qs, {}})
                                  << u"Tools"_qs;
        // Without category data, the category page falls back to a fixed title, the one this row
        // expects.
        QTest::newRow("category without data") << PageTypes::CategoryPage << QVariant() << u"Категория"_qs;
        QTest::newRow("repository") << PageTypes::RepoPropsPage << repository(u"Mine"_qs) << u"Mine"_qs;
        // A repository with an empty name falls back to a fixed title too, not to an empty one.
        QTest::newRow("repository without name")
            << PageTypes::RepoPropsPage << repository(QString()) << u"Репозиторий"_qs;
        QTest::newRow("settings") << PageTypes::SettingsPage << QVariant() << u"Settings"_qs;
        QTest::newRow("installed") << PageTypes::InstalledAppPage << QVariant() << u"Installed"_qs;
        // Expects the name of the current application that titles() sets before navigating.
        QTest::newRow("details name the application") << PageTypes::AppPage << QVariant() << u"Radio"_qs;
    }

    void titles()
    {
        QFETCH(QString, page);
        QFETCH(QVariant, parameter);
        MainPage* shell = Launch();
        QVERIFY(shell);
        auto app = std::make_shared<AppItem>();
        app->Name = u"Radio"_qs;
        // Set before navigating, because the details page takes its title from the data service's
        // current application.
        DataService::GetInstance().SetCurrentApp(app);
        QVERIFY(shell->ContentFrame->Navigate(page, parameter));
        QTEST(shell->titleText(), "title");
        // Waits for the page's own loading to end before cleanup destroys the App under it.
        WaitIdle(shell->ContentFrame->Content());
    }

    void backgroundCheckNeedsAStoredTrue_data()
    {
        QTest::addColumn<QVariant>("stored"); // invalid: absent
        QTest::addColumn<int>("checks");
        QTest::newRow("absent") << QVariant() << 0;
        QTest::newRow("false") << QVariant(false) << 0;
        QTest::newRow("text true") << QVariant(u"true"_qs) << 0;
        QTest::newRow("true") << QVariant(true) << 1;
    }

    void backgroundCheckNeedsAStoredTrue()
    {
        QFETCH(QVariant, stored);
        const QString key = QString::fromLatin1(Preferences::BackgroundUpdateCheckEnabled);
        // A bool is stored as a bool and any other valid value as text, so the "text true" row
        // stores a string, which must not count as enabled; an invalid value stores nothing.
        if (stored.metaType() == QMetaType::fromType<bool>())
            LocalSettings::Set(key, stored.toBool());
        else if (stored.isValid())
            LocalSettings::Set(key, stored.toString());
        // The check starts during launch: exactly one call when a bool true was stored, none
        // otherwise.
        QVERIFY(Launch());
        QTEST(_backgroundChecks, "checks");
    }

    void oneBackRequestAfterSuspensionAndRelaunch()
    {
        MainPage* shell = Launch();
        QVERIFY(shell);
        shell->openCategory(0);
        QVERIFY(WaitIdle(shell->ContentFrame->Content()));
        ContentOf<CategoryPage>(shell->ContentFrame)->openApp(0);
        QVERIFY(ContentOf<AppPage>(shell->ContentFrame));

        // Suspends, then launches again while the same App lives on.
        _app->OnSuspending();
        WaitFor(_app->OnLaunched());
        // The second launch reuses the shell and keeps its history: the details page is still
        // shown.
        QCOMPARE(ContentOf<MainPage>(_app->RootFrame()), shell); // nothing reloaded
        // One back request moves one page, details to category, and after another launch one more
        // moves to home; a request going back two pages would fail either check.
        QVERIFY(Navigation().requestBack());
        QVERIFY(ContentOf<CategoryPage>(shell->ContentFrame));

        WaitFor(_app->OnLaunched()); // a launch while running
        QVERIFY(Navigation().requestBack());
        QVERIFY(ContentOf<HomePage>(shell->ContentFrame));
    }

    void failedRootNavigationIsFatal()
    {
        QVERIFY(Launch());
        QStringList messages;
        // Collects every FatalError message the App sends from here on.
        connect(_app.get(), &App::FatalError, this, [&](const QString& message) { messages << message; });
        // Navigating the root frame to a page type never registered fails and sends exactly one
        // fatal error, naming that page.
        QVERIFY(!_app->RootFrame()->Navigate(u"NoSuchPage"_qs));
        QCOMPARE(messages, QStringList{u"Failed to load Page NoSuchPage"_qs});
    }
};

QTEST_MAIN(TestAppShell)
#include "tst_appshell.moc"
