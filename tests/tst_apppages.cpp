// The content pages' view-models against a loopback repository: home, category, search, repository properties and
// settings, with a scripted dialog host.

#include "App.h"
#include "AppPage.h"
#include "CategoryPage.h"
#include "HomePage.h"
#include "InstalledAppPage.h"
#include "PageTypes.h"
#include "Shell/AppRestart.h"
#include "Platform/ApplicationLanguages.h"
#include "Platform/Async.h"
#include "Platform/Error.h"
#include "Shell/FolderPicker.h"
#include "Platform/Launcher.h"
#include "Platform/LocalFolder.h"
#include "Platform/LocalSettings.h"
#include "Platform/ShownText.h"
#include "Shell/PackageVersion.h"
#include "Shell/ViewResourceLoader.h"
#include "RepoPropsPage.h"
#include "SearchPage.h"
#include "Services/Catalog/DataService.h"
#include "Services/Pictures/RepositoryPictures.h"
#include "Services/Settings/Preferences.h"
#include "Services/Updates/LocalAppsManager.h"
#include "Services/Updates/UpdateChecker.h"
#include "SettingsPage.h"

#include "AppTestSupport.h"
#include "RegistryFixture.h"
#include "ScriptedDialogHost.h"
#include "TestEnvironment.h"
#include "TestServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QLocale>
#include <QTest>
#include <QAbstractItemModelTester>

#include <memory>

#include <csignal>

#include <sys/resource.h>

using namespace Velmora;
using namespace Velmora::Platform;
using namespace Velmora::Shell;

namespace {

// Repository A: three games and a tool; repository B offers Chess again.
const QByteArray IndexA = J("{'repo_name':'Alpha','creator':'Alpha team','last_updated':'2026-01-02','packages':{"
                            "'a.chess':{'title':'Chess','category':'games','author':'knightworks',"
                            "'summary':'Classic board game','app_type':'uwp'},"
                            "'a.checkers':{'title':'Checkers','category':'games','summary':'Jump the pieces',"
                            "'app_type':'uwp'},"
                            "'a.sudoku':{'title':'Sudoku','category':'games','app_type':'uwp'},"
                            "'a.notes':{'title':'Notes','category':'tools','app_type':'uwp'}}}");
// Beta offers Chess again, as a WinRT package whose author also contains "knight". A search for
// "KNIGHT" therefore finds both Chess rows, and hiding WinRT takes the games count from 4 (Alpha's
// three plus this one) down to 3 and leaves Beta's row with no applications.
const QByteArray IndexB = J("{'repo_name':'Beta','creator':'b','last_updated':'x','packages':{"
                            "'b.chess':{'title':'Chess','category':'games','author':'Knightworks Ltd',"
                            "'app_type':'winrt'}}}");

// The games category, in the form the category page takes as its navigation parameter. Wrapped in
// a QVariant, it makes the page list the games of every repository: Alpha's three, then Beta's
// Chess. A bare text parameter instead leaves the page empty.
CategoryData Games()
{
    // The glyph comes from the service's own lookup, so the value matches whatever the service
    // itself would build for this category.
    return CategoryData{u"0"_qs, u"games"_qs, u"Games"_qs, DataService::GetCategoryGlyph(u"games"_qs)};
}

// Renders a stored setting as one comparable text: "absent" when nothing is stored, "true" or
// "false" for a bool, and "text:" plus the string otherwise. A stored string "false" therefore
// reads "text:false", apart from a bool false. That difference is what lets the tests check that a
// mistyped value is not read as a tick.
QString Setting(const char* key)
{
    // Get gives an optional value. An empty optional means the key was never written, which is how
    // the tests tell that opening a page wrote nothing.
    const auto value = LocalSettings::Get(QString::fromLatin1(key));
    if (!value)
        return u"absent"_qs;
    // get_if yields a null pointer when the variant holds something other than a bool, so only
    // real bools reach this branch.
    if (const bool* flag = std::get_if<bool>(&*value))
        return *flag ? u"true"_qs : u"false"_qs;
    // Any value that is not a bool is read as a string here. The prefix keeps a stored "true" or
    // "false" text from being mistaken for the bool texts.
    return u"text:"_qs + std::get<QString>(*value);
}

// An application of repository A as the catalog would give it, with its entry.json at /a/apps/<folder>/entry.json.
AppItemPtr CatalogApp(const QString& base, const QString& folder)
{
    // Each field is filled the way a catalog record carries it, so a details page has something to
    // show before its entry.json answers. For folder "x" the record is id "a.x", name "Catalog x",
    // version "0.9", base <server>/a and folder <server>/a/apps/x/.
    auto app = std::make_shared<AppItem>();
    app->Id = u"a."_qs + folder;
    app->Name = u"Catalog "_qs + folder;
    app->Summary = u"From the index"_qs;
    app->Version = u"0.9"_qs;
    app->BaseUrl = base + u"/a"_qs;
    // The trailing slash matters: relative file names in an entry are combined with this folder.
    // So "b.appx" becomes <server>/a/apps/x/b.appx, as detailsVersions expects, and "img/icon.png"
    // becomes <server>/a/apps/x/img/icon.png in detailsElements.
    app->AppUrl = base + u"/a/apps/"_qs + folder + u"/"_qs;
    // Tests that want no entry request clear this address after the call. The details page then
    // has nothing to wait for and is idle as soon as it arrives.
    app->EntryJsonUrl = app->AppUrl + u"entry.json"_qs;
    return app;
}

// Lists the chooser's version texts in the order the model holds them, so a test can compare both
// which versions show and their order (for example 1.10, 1.9, 1.0) in one comparison.
QStringList VersionsShown(const VersionListModel* list)
{
    QStringList versions;
    for (const AppVersionInfo& version : list->Versions())
        versions << version.Version;
    return versions;
}

// What the download progress bar went through, one "visible/indeterminate/value" text per change.
struct ProgressLog
{
    // Starts at "idle" so that the first change to a visible bar is recorded as a step away from
    // the hidden state, and a run that never shows the bar stays a single "idle".
    QStringList States{u"idle"_qs};
    // One entry per signal, never collapsed. Its first entry tells whether the button was already
    // disabled when the bar first changed.
    QList<bool> ButtonEnabled;
    // Watch is called after the page has arrived, so changes made during arrival are not logged
    // and every log starts from the hidden bar.
    void Watch(AppPage* page)
    {
        auto record = [this, page] {
            // The state is derived from three properties. A hidden bar gives "idle", a visible
            // indeterminate bar gives "busy", and a visible determinate bar gives its value as a
            // number, for example "50" halfway through a download whose length is declared.
            const QString state = !page->downloadProgressVisible()         ? u"idle"_qs
                                  : page->downloadProgressIndeterminate() ? u"busy"_qs
                                                                          : QString::number(page->downloadProgressValue());
            // Up to three signals can fire for one visible change, so a state equal to the last
            // one logged is dropped. The list then holds each distinct step once, such as idle,
            // busy, 0, 50, 100, busy, idle.
            if (States.isEmpty() || States.constLast() != state)
                States << state;
            ButtonEnabled << page->downloadButtonEnabled();
        };
        // The page is the context object of each connection, so the connections end when the page
        // is deleted and the lambda never reads a deleted page.
        QObject::connect(page, &AppPage::downloadProgressVisibleChanged, page, record);
        QObject::connect(page, &AppPage::downloadProgressIndeterminateChanged, page, record);
        QObject::connect(page, &AppPage::downloadProgressValueChanged, page, record);
    }
};

} // namespace

// Qt Test runs each private slot as a test, calling init before it and cleanup after it;
// initTestCase runs once before all of them. A slot ending in _data supplies the rows for the slot
// of the same name, which then runs once per row.
class TestAppPages : public QObject
{
    Q_OBJECT

private:
    // A single server for the whole run. Its address stays the same across tests, while init
    // clears its routes and sets Alpha's and Beta's indexes again before each test.
    TestServer _server;
    // Rebuilt for each test in init, before anything else is set up. FilePath is used to find
    // files it holds, such as settings.json.
    std::unique_ptr<TestEnvironment> _environment;
    // Records each dialog a page shows in Shown and answers them from Answers, which a test fills
    // before the action that asks. Rebuilt for each test, so Shown starts empty.
    std::unique_ptr<ScriptedDialogHost> _dialogs;
    // Reset in cleanup, so each test begins with a new frame and an empty back history.
    std::unique_ptr<Frame> _frame;

    // Alpha's repository address. init routes its index.json to IndexA.
    QString A() const { return _server.BaseUrl() + u"/a"_qs; }
    // Beta's repository address. init routes its index.json to IndexB.
    QString B() const { return _server.BaseUrl() + u"/b"_qs; }
    // The address initTestCase makes the default repository. No test routes anything under
    // /system, so it never answers with a catalog: the signed-repository test expects it named as
    // could not be reached.
    QString System() const { return _server.BaseUrl() + u"/system"_qs; }

    // The details page of an application whose package the server answers with `package`; the launcher counts the
    // hand-overs and the log follows the progress bar.
    AppPage* OpenPackagePage(const TestServer::Response& package, int& launches, ProgressLog& log)
    {
        // The route is set before the page opens. A test that wants another answer for a later
        // download routes the same path again, as downloadCancel does.
        _server.Route(u"/pkg/Big.appx"_qs, package);
        // The handler captures the caller's counter by reference, so the caller's int must outlive
        // the page's downloads; every caller clears the handler at its end. The outer lambda is
        // not a coroutine: it counts at once and returns the task of an immediately called inner
        // coroutine. So no coroutine frame keeps a reference into the outer lambda after it
        // returns.
        Launcher::SetHandler([&launches](QString) -> QCoro::Task<bool> {
            ++launches;
            return []() -> QCoro::Task<bool> { co_return true; }();
        });
        auto app = CatalogApp(_server.BaseUrl(), u"x"_qs);
        // With no entry.json address the page waits for no entry, so it is idle as soon as it
        // arrives, and the download address set below is the one the download uses.
        app->EntryJsonUrl.clear();
        app->DownloadUrl = _server.BaseUrl() + u"/pkg/Big.appx"_qs;
        // The details page shows whatever application the service holds as current, so it has to
        // be set before navigating.
        DataService::GetInstance().SetCurrentApp(app);
        auto* page = Open<AppPage>(PageTypes::AppPage);
        // Watched only once the page has arrived. A null page is returned as it is, for the
        // caller's QVERIFY.
        if (page)
            log.Watch(page);
        return page;
    }

    // Shows a page in a fresh frame and waits for its arrival to finish.
    template <typename T>
    T* Open(const QString& type, const QVariant& parameter = QVariant())
    {
        // Navigate creates the page, ContentOf reads it back from the frame, and WaitIdle waits
        // until its loading ends. A page that does not settle is returned as null, which is why
        // every caller checks the result before use.
        _frame->Navigate(type, parameter);
        T* page = ContentOf<T>(_frame.get());
        return WaitIdle(page) ? page : nullptr;
    }

    // Each repository row as "name health health-text count preview-names", the test server's address left out
    // of the names (a repository registered by address alone is named by it).
    QStringList RowTexts(const HomePage* home) const
    {
        // Builds the texts from the model's roles rather than from Rows(), so the tests read what
        // a view would read. For Alpha with every type shown a row reads "/a read Read 4
        // Chess,Checkers,Sudoku,Notes". A row with no preview ends in a space, like "/b read Read
        // 0 ".
        QStringList rows;
        const RepositoryRowListModel* model = home->repositoryRows();
        for (int i = 0; i < model->rowCount(); ++i) {
            const QModelIndex at = model->index(i);
            QStringList preview;
            // Each preview entry is a map; only its "name" key is kept for the text.
            for (const QVariant& app : model->data(at, RepositoryRowListModel::PreviewRole).toList())
                preview << app.toMap().value(u"name"_qs).toString();
            // The server's address is removed from the whole joined text. A row named by its
            // address, such as <server>/a, then reads "/a", and the expected texts do not depend
            // on the port the server happens to get.
            rows << QStringList{model->data(at, RepositoryRowListModel::NameRole).toString(),
                                model->data(at, RepositoryRowListModel::HealthRole).toString(),
                                model->data(at, RepositoryRowListModel::HealthTextRole).toString(),
                                model->data(at, RepositoryRowListModel::AppCountRole).toString(), preview.join(u',')}
                        .join(u' ')
                        .replace(_server.BaseUrl(), QString());
        }
        return rows;
    }

    // Titles in the order the dialogs were shown, so a test checks both which dialogs came and
    // their sequence in one comparison.
    QStringList DialogTitles() const
    {
        QStringList titles;
        for (const ContentDialog& dialog : _dialogs->Shown)
            titles << dialog.Title;
        return titles;
    }

private Q_SLOTS:
    // Runs once before all tests. The page types must be registered before any Navigate, and the
    // default repository address must be set before any registry is built.
    void initTestCase()
    {
        App::RegisterPageTypes();
        DataService::SetDefaultRepoUrl(System());
        // As at the application's start: the view keeps the language it started with.
        ViewResourceLoader::SetViewTable(u"en-US"_qs);
    }

    // Runs before each test, giving each a fresh environment, dialog host and frame, and putting
    // the shared server and the service back into a known state. The registry holds Alpha then
    // Beta in that order, which tests rely on when they open row or repository 1.
    void init()
    {
        _environment = std::make_unique<TestEnvironment>();
        _dialogs = std::make_unique<ScriptedDialogHost>();
        _frame = std::make_unique<Frame>();
        // Old routes are dropped before the two indexes are routed again. Tests such as
        // categoryWithoutCategoryStaysEmpty expect an empty request list right after this setup.
        _server.Clear();
        _server.RouteJson(u"/a/index.json"_qs, IndexA);
        _server.RouteJson(u"/b/index.json"_qs, IndexB);
        UseRegistry({A(), B()});
        // No current application, so a details page opened without setting one has nothing to
        // show; downloadWithoutApplicationOrAddress relies on this.
        DataService::GetInstance().SetCurrentApp(nullptr);
        // An empty restart handler and no version override undo what language and versionText set,
        // so neither leaks into the next test.
        AppRestart::SetHandler({});
        PackageVersion::SetVersionTextForTesting(std::nullopt);
    }

    // The frame goes first. Pending deleteLater deletions then run at once, so the pages removed
    // during the test are destroyed before the next init replaces the environment they were built
    // on.
    void cleanup()
    {
        _frame.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // ---- Home

    void homeFeaturing_data()
    {
        // Each row names the index the repository serves, whether every application type is
        // hidden, and what the home page is expected to show: name, summary, icon path, banner and
        // status.
        QTest::addColumn<QByteArray>("index");
        QTest::addColumn<bool>("hideAll");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<bool>("banner");
        QTest::addColumn<QString>("status");

        // Read online now: the status says how old what is shown is.
        const QString count = u"Repositories connected: 1\nUpdated just now"_qs;
        const QString error = u"Could not load the repositories. Check the connection and try again."_qs;
        // A relative icon is combined with the repository address and the application's folder.
        // app_url "apps/only" and icon "icon.png" give <server>/r/apps/only/icon.png, with a slash
        // put between the folder and the file.
        QTest::newRow("one application")
            << J("{'packages':{'x':{'title':'Only','summary':'Short','description':'Long','app_url':'apps/only',"
                 "'icon':'icon.png'}}}")
            << false << u"Only"_qs << u"Short"_qs << u"/r/apps/only/icon.png"_qs << true << count;
        // Without a summary, the description is shown in its place.
        QTest::newRow("no summary") << J("{'packages':{'x':{'title':'Only','description':'Long text'}}}") << false
                                    << u"Only"_qs << u"Long text"_qs << QString() << true << count;
        // An icon that is not a valid address. The application is still named, but the banner is
        // expected hidden and the status line holds the load error instead of the count.
        QTest::newRow("malformed icon") << J("{'packages':{'x':{'title':'Only','summary':'S','icon':'http://[x'}}}")
                                        << false << u"Only"_qs << u"S"_qs << QString() << false << error;
        // The only application is of a hidden type. Nothing is featured, yet the repository was
        // read, so it still counts as connected.
        QTest::newRow("every type hidden") << J("{'packages':{'x':{'title':'Only','app_type':'uwp'}}}") << true
                                           << QString() << QString() << QString() << false << count;
        // A repository that answers with something that is not a catalog is not counted as connected, and is named
        // with why.
        QTest::newRow("an HTML page") << QByteArray("<!doctype html><html><body>Sign in</body></html>") << false
                                      << QString() << QString() << QString() << false
                                      << u"Repositories connected: 0\n"_qs + _server.BaseUrl()
                                             + u"/r does not serve a catalog: index.json is a web page, not a catalog"_qs;
        // A repository that did not answer is not counted as connected, and is named.
        QTest::newRow("unreachable") << QByteArray() << false << QString() << QString() << QString() << false
                                     << u"Repositories connected: 0\n"_qs + _server.BaseUrl()
                                            + u"/r could not be reached"_qs;
    }

    // An empty index in the row means no route for /r/index.json; that row expects the repository
    // named as could not be reached.
    void homeFeaturing()
    {
        QFETCH(QByteArray, index);
        QFETCH(bool, hideAll);
        QFETCH(QString, icon);
        if (!index.isEmpty())
            _server.RouteJson(u"/r/index.json"_qs, index);
        UseRegistry({_server.BaseUrl() + u"/r"_qs});
        // Turning off all three types hides the row's only application, which is a uwp one.
        if (hideAll) {
            for (const char* key :
                 {Preferences::ShowAppTypeSilverlight, Preferences::ShowAppTypeWinRT, Preferences::ShowAppTypeUWP})
                LocalSettings::Set(QString::fromLatin1(key), false);
        }

        auto* home = Open<HomePage>(PageTypes::HomePage);
        QVERIFY(home);
        QTEST(home->featuredAppName(), "name");
        QTEST(home->featuredAppSummary(), "summary");
        // The icon column holds only the path, so it is prefixed with the server's address here;
        // an empty column means no icon is expected.
        QCOMPARE(home->featuredAppIcon(), icon.isEmpty() ? QString() : _server.BaseUrl() + icon);
        QTEST(home->featuredBannerVisible(), "banner");
        QTEST(home->repoStatusText(), "status");
        QVERIFY(!home->loading());
    }

    // Each repository that could not be read is named on the status line, with why; the others are counted.
    void homeNamesRepositoriesThatWereNotRead()
    {
        // The header declares 300 MiB (300 × 1024 × 1024 = 314572800 bytes) while the body is two
        // bytes. The status expects the declared size alone to be refused against the 256 MiB
        // limit.
        TestServer::Response huge;
        huge.Body = "{}";
        huge.DeclaredLength = 300LL * 1024 * 1024;
        _server.Route(u"/huge/index.json"_qs, huge);
        // Failures are named in registry order after the count line: /huge first, then /none.
        // Alpha is the one connected.
        UseRegistry({_server.BaseUrl() + u"/huge"_qs, A(), _server.BaseUrl() + u"/none"_qs});
        auto* home = Open<HomePage>(PageTypes::HomePage);
        QVERIFY(home);
        QVERIFY(home->FeaturedApp());
        QCOMPARE(home->repoStatusText(),
                 u"Repositories connected: 1\nUpdated just now\n"_qs + _server.BaseUrl()
                     + u"/huge is not shown: its index is 300 MiB, more than the 256 MiB Velmora reads\n"_qs
                     + _server.BaseUrl() + u"/none could not be reached"_qs);

        // Many failing: three are named, the rest counted (each is named on its row).
        QStringList many{A()};
        // Alpha plus six failing addresses make seven repositories. The status names three (/none0
        // to /none2) and counts the other three, while each of the seven keeps a row.
        for (int i = 0; i < 6; ++i)
            many << _server.BaseUrl() + u"/none"_qs + QString::number(i);
        UseRegistry(many);
        home = Open<HomePage>(PageTypes::HomePage);
        QVERIFY(home);
        QCOMPARE(home->repoStatusText(),
                 u"Repositories connected: 1\nUpdated just now\n"_qs + _server.BaseUrl() + u"/none0 could not be reached\n"_qs
                     + _server.BaseUrl() + u"/none1 could not be reached\n"_qs + _server.BaseUrl()
                     + u"/none2 could not be reached\n…and 3 more, named under Repositories below"_qs);
        QCOMPARE(home->repositoryRows()->rowCount(), 7);
    }

    // A repository that fails after a good read is featured from its saved copy, and the status line says so.
    void homeShowsSavedCopyOfRepositoryThatFails()
    {
        // The first request gets a catalog and every later one a 503, since the last answer of a
        // sequence repeats for all requests after.
        const QString url = _server.BaseUrl() + u"/off"_qs;
        _server.RouteSequence(u"/off/index.json"_qs,
                              {TestServer::Answer(200, J("{'packages':{'x':{'title':'Only','summary':'Short'}}}")),
                               TestServer::Answer(503, "down")});
        DataService& service = UseRegistry({url});
        // This first read succeeds and leaves a saved copy of the index in the local folder.
        QCOMPARE(WaitFor(service.SearchAppsAsync(QString())).size(), 1);
        // A fresh start: the caches in memory are gone, the saved copies stay.
        const QString saved = LocalFolder::Path() + u"/saved-indexes"_qs;
        const QString aside = LocalFolder::Path() + u"/aside"_qs;
        // The saved folder is moved out of the way while UseRegistry sets the service up again,
        // and put back after. The copy from the first read is then still there when the home page
        // reads, while the in-memory state is new.
        QVERIFY(QDir().rename(saved, aside));
        UseRegistry({url});
        QVERIFY(QDir().rename(aside, saved));
        auto* home = Open<HomePage>(PageTypes::HomePage);
        QVERIFY(home);
        QCOMPARE(home->featuredAppName(), u"Only"_qs);
        const QDir copies(saved);
        // The expected time is the saved file's modification time, in local time as hours and
        // minutes. With one repository, the folder's first file is its copy.
        const QString savedAt = copies.entryInfoList(QDir::Files).first().lastModified().toLocalTime().toString(u"HH:mm");
        QCOMPARE(home->repoStatusText(),
                 u"Repositories connected: 0\n"_qs + url + u" is offline: shown as saved at "_qs + savedAt);
    }

    // At the interface's start the home page shows the saved catalog while the server has not answered, says it
    // is updating, and when the fresh read ends features the new record and says how old it is.
    void homeShowsSavedCatalogThenTheFreshOne()
    {
        // The first answer fills the saved copy with one application; the second, delayed 1.5 s,
        // carries two. The page can so be seen on the saved copy before the fresh read ends.
        const QString url = _server.BaseUrl() + u"/late"_qs;
        TestServer::Response late = TestServer::Answer(
            200, J("{'packages':{'x':{'title':'Only','summary':'New'},'y':{'title':'Second','summary':'Added'}}}"));
        late.DelayMs = 1500;
        _server.RouteSequence(u"/late/index.json"_qs,
                              {TestServer::Answer(200, J("{'packages':{'x':{'title':'Only','summary':'Old'}}}")), late});
        DataService& service = UseRegistry({url});
        QCOMPARE(WaitFor(service.SearchAppsAsync(QString())).size(), 1);
        const QString saved = LocalFolder::Path() + u"/saved-indexes"_qs;
        const QString aside = LocalFolder::Path() + u"/aside"_qs;
        QVERIFY(QDir().rename(saved, aside));
        UseRegistry({url});
        QVERIFY(QDir().rename(aside, saved));
        // The scope guard puts the setting back on every exit, including the early return of a
        // failed QVERIFY, so later tests never start on the saved catalog.
        service.SetSavedCatalogFirst(true);
        const auto restore = qScopeGuard([&service] { service.SetSavedCatalogFirst(false); });

        auto* home = Open<HomePage>(PageTypes::HomePage);
        QVERIFY(home);
        QCOMPARE(home->featuredAppSummary(), u"Old"_qs);
        QCOMPARE(home->repoStatusText(), u"Repositories connected: 0\nUpdating…"_qs);
        // The repository's row follows: the saved copy's one application, then the fresh catalog's two.
        const RepositoryRowListModel* rows = home->repositoryRows();
        // Both read row 0 when called, so each call sees the row as it is at that moment.
        const auto rowCount = [rows] { return rows->data(rows->index(0), RepositoryRowListModel::AppCountRole).toInt(); };
        const auto rowHealth = [rows] { return rows->data(rows->index(0), RepositoryRowListModel::HealthRole).toString(); };
        QCOMPARE(rowCount(), 1);
        QCOMPARE(rowHealth(), u"saved"_qs);
        // Waits up to 15 s for the read delayed by 1.5 s. The summary changes from "Old" to "New"
        // only once the fresh catalog replaces the saved one.
        QTRY_COMPARE_WITH_TIMEOUT(home->featuredAppSummary(), u"New"_qs, 15000);
        QCOMPARE(home->featuredAppName(), u"Only"_qs);
        QCOMPARE(home->repoStatusText(), u"Repositories connected: 1\nUpdated just now"_qs);
        QCOMPARE(rowCount(), 2);
        QCOMPARE(rowHealth(), u"read"_qs);
    }

    // The featured application is one whose icon was seen before (kept on disk) when there is one, so that the
    // banner is whole at once, also offline; else any.
    void homeFeaturesAnApplicationWhosePictureIsKept()
    {
        // Three applications with icons, of which only b.png is served. The fetch below keeps that
        // picture, so B is the only candidate with a kept icon.
        _server.RouteJson(u"/k/index.json"_qs, J("{'packages':{'a':{'title':'A','icon':'a.png'},'b':{'title':'B',"
                                                 "'icon':'b.png'},'c':{'title':'C','icon':'c.png'}}}"));
        _server.Route(u"/k/b.png"_qs, TestServer::Answer(200, QByteArray("picture")));
        UseRegistry({_server.BaseUrl() + u"/k"_qs});
        RepositoryPictures pictures;
        // Fetching through the pictures service is what keeps the picture; IsKept confirms it
        // before the home page opens.
        QCOMPARE(WaitFor(pictures.FetchAsync(_server.BaseUrl() + u"/k/b.png"_qs, 1024)), QByteArray("picture"));
        QVERIFY(RepositoryPictures::IsKept(_server.BaseUrl() + u"/k/b.png"_qs));
        QStringList featured;
        // Six openings: if the choice were made among all three applications, six B's in a row
        // would be unlikely, so the run shows the kept picture decides it.
        for (int i = 0; i < 6; ++i) {
            auto* home = Open<HomePage>(PageTypes::HomePage);
            QVERIFY(home);
            featured << home->featuredAppName();
        }
        QCOMPARE(featured, QStringList(6, u"B"_qs));
    }

    void homeBannerOpensTheFeaturedApplication()
    {
        // A registry with a single unreachable repository leaves nothing to feature.
        UseRegistry({_server.BaseUrl() + u"/none"_qs});
        auto* empty = Open<HomePage>(PageTypes::HomePage);
        QVERIFY(empty);
        empty->featuredBannerTapped(); // nothing featured: nothing happens
        QCOMPARE(_frame->SourcePageType(), PageTypes::HomePage);

        // With Alpha and Beta back, something is featured, and the tap must open the details of
        // exactly that record.
        UseRegistry({A(), B()});
        auto* home = Open<HomePage>(PageTypes::HomePage);
        QVERIFY(home);
        const AppItemPtr featured = home->FeaturedApp();
        QVERIFY(featured);
        QCOMPARE(home->featuredAppName(), featured->Name);
        QCOMPARE(home->repoStatusText(), u"Repositories connected: 2\nUpdated just now"_qs);
        home->featuredBannerTapped();
        QVERIFY(ContentOf<AppPage>(_frame.get()));
        // The current application is compared as the same shared record, not as equal fields.
        QCOMPARE(DataService::GetInstance().CurrentApp(), featured);
    }

    // The tiles count the applications of each category that the settings show, over every repository that
    // answered; each repository has its row with its health and the first few of its applications.
    void homeTilesAndRows_data()
    {
        // One row shows every type; the other hides WinRT, which removes Beta's only application
        // from the counts and from its row.
        QTest::addColumn<bool>("hideWinRT");
        QTest::addColumn<QStringList>("tiles");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("every type shown")
            << false << QStringList{u"Games 4"_qs, u"Tools 1"_qs}
            << QStringList{u"/a read Read 4 Chess,Checkers,Sudoku,Notes"_qs, u"/b read Read 1 Chess"_qs};
        // Beta's only application is a WinRT one: it leaves the count, and its row shows none.
        QTest::newRow("WinRT hidden")
            << true << QStringList{u"Games 3"_qs, u"Tools 1"_qs}
            << QStringList{u"/a read Read 4 Chess,Checkers,Sudoku,Notes"_qs, u"/b read Read 0 "_qs};
    }
    // Runs once per row of homeTilesAndRows_data. The WinRT setting is written before the page
    // opens, so the page reads it on arrival.
    void homeTilesAndRows()
    {
        QFETCH(bool, hideWinRT);
        if (hideWinRT)
            LocalSettings::Set(QString::fromLatin1(Preferences::ShowAppTypeWinRT), false);
        auto* home = Open<HomePage>(PageTypes::HomePage);
        QVERIFY(home);
        // Each model tester is parented to its model, so it lives as long as the model and checks
        // every change the model announces for consistency.
        new QAbstractItemModelTester(home->categoryTiles(), home->categoryTiles());
        new QAbstractItemModelTester(home->repositoryRows(), home->repositoryRows());
        QStringList tiles;
        for (const CategoryTile& tile : home->categoryTiles()->Tiles())
            tiles << tile.Category.Name + u' ' + QString::number(tile.Count);
        QTEST(tiles, "tiles");
        // The count role of tile 0 must match the Tiles() list; the guard covers an empty list,
        // where row 0 would have no data.
        QCOMPARE(home->categoryTiles()->data(home->categoryTiles()->index(0), CategoryTileListModel::CountRole),
                 QVariant(tiles.isEmpty() ? 0 : home->categoryTiles()->Tiles().at(0).Count));
        QTEST(RowTexts(home), "rows");
        QCOMPARE(home->repositoriesSummary(), u"Read: 2 of 2. Could not be read: 0."_qs);

        // A tile opens its category, a row its repository's applications.
        home->openCategory(1);
        auto* category = ContentOf<CategoryPage>(_frame.get());
        QVERIFY(WaitIdle(category));
        QCOMPARE(ShownNames(category->apps()->Apps()), QStringList{u"Notes"_qs});
        QVERIFY(_frame->CanGoBack());
        // Going back builds a new home page, so it is read from the frame again and waited on
        // before use.
        _frame->GoBack();
        home = ContentOf<HomePage>(_frame.get());
        QVERIFY(WaitIdle(home));
        // Repository 1 is Beta. Its list is Chess, or empty when WinRT is hidden.
        home->openRepository(1);
        auto* repository = ContentOf<CategoryPage>(_frame.get());
        QVERIFY(WaitIdle(repository));
        QCOMPARE(ShownNames(repository->apps()->Apps()), hideWinRT ? QStringList() : QStringList{u"Chess"_qs});
    }

    // Each repository's row says how its read went: read, unreachable (with why), not a catalog, shown as saved.
    void homeRowsSayEachRepositorysHealth()
    {
        // The first answer is saved. The 503s after it make /off fall back to its saved copy on
        // the next read.
        const QString off = _server.BaseUrl() + u"/off"_qs;
        _server.RouteSequence(u"/off/index.json"_qs,
                              {TestServer::Answer(200, J("{'repo_name':'Off','packages':{'x':{'title':'Kept'}}}")),
                               TestServer::Answer(503, "down")});
        // A sign-in page served as the index, expected to be named "not a catalog".
        _server.Route(u"/html/index.json"_qs, TestServer::Answer(200, "<!doctype html><html><body>Sign in</body></html>"));
        // This read leaves Off's saved copy on disk before the registry is set up again.
        QCOMPARE(WaitFor(UseRegistry({off}).SearchAppsAsync(QString())).size(), 1);
        // A fresh start: the caches in memory are gone, the saved copies stay.
        const QString saved = LocalFolder::Path() + u"/saved-indexes"_qs;
        const QString aside = LocalFolder::Path() + u"/aside"_qs;
        QVERIFY(QDir().rename(saved, aside));
        // Four repositories in a fixed order, so row 0 is Alpha, 1 is /none, 2 is /html and 3 is
        // /off.
        UseRegistry({A(), _server.BaseUrl() + u"/none"_qs, _server.BaseUrl() + u"/html"_qs, off});
        QVERIFY(QDir().rename(aside, saved));
        auto* home = Open<HomePage>(PageTypes::HomePage);
        QVERIFY(home);
        const QStringList rows = RowTexts(home);
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows.at(0), u"/a read Read 4 Chess,Checkers,Sudoku,Notes"_qs);
        QVERIFY2(rows.at(1).startsWith(u"/none unreachable Unreachable: "_qs), qPrintable(rows.at(1)));
        // Without a reason the row would be exactly "/none unreachable Unreachable: 0 ". Being
        // longer shows that some text stands between the colon and the count.
        QVERIFY2(rows.at(1).size() > u"/none unreachable Unreachable: 0 "_qs.size(),
                 qPrintable(rows.at(1))); // the network's reason follows
        QCOMPARE(rows.at(2), u"/html notACatalog Not a catalog: index.json is a web page, not a catalog 0 "_qs);
        QCOMPARE(rows.at(3), u"/off saved Offline: shown as saved just now 1 Kept"_qs);
        // Alpha and the saved copy count as read, /none and /html as not read: 2 of 4.
        QCOMPARE(home->repositoriesSummary(), u"Read: 2 of 4. Could not be read: 2."_qs);
        QVERIFY(!home->offline()); // one answered, one was saved: not the first start without a network
    }

    // Every repository is read at once and its row changes when it answers: a slow one holds back only its own row.
    void homeRowsArriveOneByOne()
    {
        // The slow repository answers after 1.5 s, long enough to see Alpha's row read while this
        // one is still loading.
        TestServer::Response slow = TestServer::Answer(200, J("{'repo_name':'Slow','packages':{'s':{'title':'Snail'}}}"));
        slow.DelayMs = 1500;
        _server.Route(u"/slow/index.json"_qs, slow);
        UseRegistry({_server.BaseUrl() + u"/slow"_qs, A()});
        // Navigate without waiting, so the rows can be watched while both reads are under way.
        _frame->Navigate(PageTypes::HomePage);
        auto* home = ContentOf<HomePage>(_frame.get());
        QVERIFY(home);
        // The spy starts after navigation, so it sees only the changes the arriving reads make.
        QSignalSpy changes(home->repositoryRows(), &QAbstractItemModel::dataChanged);
        // Waits until row 1 (Alpha) is read. At that moment row 0 is expected still loading, with
        // Alpha's two tiles already shown.
        QTRY_COMPARE(home->repositoryRows()->Rows().at(1).State, RepositoryRow::Health::Read);
        QCOMPARE(home->repositoryRows()->Rows().at(0).State, RepositoryRow::Health::Loading);
        QCOMPARE(home->categoryTiles()->Tiles().size(), 2); // Alpha's games and tools already
        QCOMPARE(home->repositoriesSummary(), u"Read: 1 of 2. Could not be read: 0."_qs);
        // Only Alpha's row was told to change.
        for (const QList<QVariant>& change : changes)
            QCOMPARE(change.at(0).toModelIndex().row(), 1);
        // Now the slow read ends and its row fills in.
        QVERIFY(WaitIdle(home));
        QCOMPARE(RowTexts(home).at(0), u"/slow read Read 1 Snail"_qs);
        QCOMPARE(home->repositoriesSummary(), u"Read: 2 of 2. Could not be read: 0."_qs);
    }

    // A first start without a network and nothing saved: the page says so with the reason and offers to try again,
    // which shows the catalog once the server answers.
    void homeOfflineFirstStartTriesAgain()
    {
        // /late has no route yet, so the first read and the first retry both fail with nothing
        // saved.
        const QString late = _server.BaseUrl() + u"/late"_qs;
        UseRegistry({late});
        auto* home = Open<HomePage>(PageTypes::HomePage);
        QVERIFY(home);
        QVERIFY(home->offline());
        QVERIFY2(home->offlineText().startsWith(u"Nothing is saved to show yet."_qs), qPrintable(home->offlineText()));
        // The text is expected to end in a parenthesis with something inside it: the network's
        // reason, not an empty pair.
        QVERIFY2(home->offlineText().endsWith(u")"_qs) && !home->offlineText().endsWith(u"()"_qs),
                 qPrintable(home->offlineText())); // with the network's reason
        QVERIFY(!home->featuredBannerVisible());
        QCOMPARE(home->repositoryRows()->Rows().at(0).State, RepositoryRow::Health::Unreachable);

        home->tryAgain(); // still nothing
        QVERIFY(WaitIdle(home));
        QVERIFY(home->offline());

        // Only now does /late answer, with Beta's index, so the second retry succeeds.
        _server.RouteJson(u"/late/index.json"_qs, IndexB);
        QSignalSpy offline(home, &HomePage::offlineChanged);
        home->tryAgain();
        QVERIFY(WaitIdle(home));
        QVERIFY(!home->offline());
        // offlineChanged fires once, for the single change from offline to online.
        QCOMPARE(offline.size(), 1);
        QVERIFY(home->offlineText().isEmpty());
        QCOMPARE(home->featuredAppName(), u"Chess"_qs);
        QCOMPARE(RowTexts(home), QStringList{u"/late read Read 1 Chess"_qs});
        QCOMPARE(home->categoryTiles()->Tiles().size(), 1);
    }

    // ---- Category

    void categoryFilter()
    {
        // The category page lists the games of both repositories in catalog order: Alpha's three,
        // then Beta's Chess.
        auto* page = Open<CategoryPage>(PageTypes::CategoryPage, QVariant::fromValue(Games()));
        QVERIFY(page);
        QCOMPARE(ShownNames(page->apps()->Apps()),
                 (QStringList{u"Chess"_qs, u"Checkers"_qs, u"Sudoku"_qs, u"Chess"_qs}));
        QVERIFY(!page->loading());

        // Each step sets the text and checks the list at once, with no wait, because filtering
        // works on the list already loaded.
        const QList<std::pair<QString, QStringList>> steps{
            {u"  CH "_qs, {u"Chess"_qs, u"Checkers"_qs, u"Chess"_qs}},
            {u"board"_qs, {}}, // only in a summary
            {u"sudoku"_qs, {u"Sudoku"_qs}},
            {u"sudokou"_qs, {u"Sudoku"_qs}}, // a slip forgiven
            {u"ess ch"_qs, {u"Chess"_qs, u"Chess"_qs}}, // words in any order, the list's own order kept
            {u"chekers"_qs, {u"Checkers"_qs}},
            {u"   "_qs, {u"Chess"_qs, u"Checkers"_qs, u"Sudoku"_qs, u"Chess"_qs}},
        };
        // The request count before filtering; it must be the same after all steps.
        const int requests = _server.Requests().size();
        for (const auto& [text, names] : steps) {
            page->setSearchText(text);
            QCOMPARE(ShownNames(page->apps()->Apps()), names);
        }
        QCOMPARE(_server.Requests().size(), requests); // the filter never asks the service
    }

    void categoryWithoutCategoryStaysEmpty()
    {
        // A plain text instead of CategoryData: the page is expected to stay empty and request
        // nothing, even once a search text is set.
        auto* page = Open<CategoryPage>(PageTypes::CategoryPage, QVariant(u"games"_qs));
        QVERIFY(page);
        page->setSearchText(u"ch"_qs);
        QCOMPARE(page->apps()->rowCount(), 0);
        QVERIFY(_server.Requests().isEmpty());
    }

    void listClickOpensExactlyThatRecord()
    {
        // Games in order Chess, Checkers, Sudoku, Chess, so row 1 is Checkers.
        auto* page = Open<CategoryPage>(PageTypes::CategoryPage, QVariant::fromValue(Games()));
        QVERIFY(page);
        // The record at row 1 is kept to check that the tap opens exactly it.
        const AppItemPtr second = page->apps()->At(1);
        page->openApp(1);
        QVERIFY(ContentOf<AppPage>(_frame.get()));
        QCOMPARE(DataService::GetInstance().CurrentApp(), second);
        // The list shows the catalog's own records: what the details page changes shows in the list too.
        const QList<AppItemPtr> cached = WaitFor(DataService::GetInstance().GetAppsFromRepositoryAsync(A()));
        QVERIFY(cached.contains(second));

        auto* search = Open<SearchPage>(PageTypes::SearchPage);
        search->setSearchText(u"notes"_qs);
        QVERIFY(WaitIdle(search));
        // Row 99 does not exist: the frame is expected to stay on the search page.
        search->openApp(99); // no such row
        QCOMPARE(_frame->SourcePageType(), PageTypes::SearchPage);
        search->openApp(0);
        QCOMPARE(DataService::GetInstance().CurrentApp()->Name, u"Notes"_qs);
    }

    // ---- Search

    void search_data()
    {
        // Each row gives the search text, the names expected in order, and whether the no-results
        // text shows.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("noResults");
        QTest::newRow("spaces around") << u"  sudoku  "_qs << QStringList{u"Sudoku"_qs} << false;
        QTest::newRow("only spaces") << u"   "_qs << QStringList{} << true;
        // Matches the author, not the name, with case ignored: "knightworks" and "Knightworks Ltd"
        // both contain "knight", so both Chess rows come back.
        QTest::newRow("part of a publisher, twice")
            << u"KNIGHT"_qs << QStringList{u"Chess"_qs, u"Chess"_qs} << false;
        QTest::newRow("one letter") << u"q"_qs << QStringList{} << true;
        QTest::newRow("nothing") << u"zzz"_qs << QStringList{} << true;
    }

    void search()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        auto* page = Open<SearchPage>(PageTypes::SearchPage);
        QVERIFY(page);
        // Before any search the no-results text is hidden, so an empty page does not say that
        // nothing was found.
        QVERIFY(!page->noResultsTextVisible());
        page->setSearchText(text);
        QVERIFY(WaitIdle(page));
        QCOMPARE(ShownNames(page->results()->Apps()), names);
        QTEST(page->noResultsTextVisible(), "noResults");
    }

    // The same application from two repositories: two rows, each naming its repository (its address when the
    // registry has no name for it).
    void rowsNameTheirRepository_data()
    {
        QTest::addColumn<bool>("named");
        QTest::newRow("named repositories") << true;
        QTest::newRow("nameless repositories") << false;
    }
    // The registry file is written directly, then the service reads it and its cache is cleared,
    // so the names the rows show come from this file alone.
    void rowsNameTheirRepository()
    {
        QFETCH(bool, named);
        // The named form gives each entry a name. The other gives only addresses, so each row is
        // expected to show its repository's address.
        const QString registry = named ? QStringLiteral("[{\"url\":\"%1\",\"name\":\"Alpha\"},{\"url\":\"%2\",\"name\":\"Beta\"}]")
                                       : QStringLiteral("[{\"url\":\"%1\"},{\"url\":\"%2\"}]");
        LocalFolder::WriteText(u"repositories.json"_qs, registry.arg(A(), B()).toUtf8());
        WaitFor(DataService::GetInstance().InitializeAsync());
        DataService::GetInstance().ClearCache();
        auto* page = Open<SearchPage>(PageTypes::SearchPage);
        QVERIFY(page);
        page->setSearchText(u"chess"_qs);
        QVERIFY(WaitIdle(page));
        QAbstractItemModel* rows = page->results();
        QVERIFY(rows);
        QCOMPARE(rows->rowCount(), 2);
        // Roles are found by name. QHash::key returns 0 for a name it lacks, so role > 0 shows
        // that the model offers a "repository" role.
        const int role = rows->roleNames().key("repository");
        QVERIFY(role > 0);
        QStringList shown;
        for (int row = 0; row < rows->rowCount(); ++row) {
            QCOMPARE(rows->data(rows->index(row, 0), rows->roleNames().key("name")).toString(), u"Chess"_qs);
            shown << rows->data(rows->index(row, 0), role).toString();
        }
        // Sorted before comparing, so only the set of names is checked, not the row order.
        shown.sort();
        const QStringList expected = named ? QStringList{u"Alpha"_qs, u"Beta"_qs} : QStringList{A(), B()};
        QCOMPARE(shown, expected);
    }

    // Enter in the box (search()) runs the same search again; the rows it finds again stay where they were.
    void searchAgain()
    {
        auto* page = Open<SearchPage>(PageTypes::SearchPage);
        QVERIFY(page);
        page->setSearchText(u"notes"_qs);
        QVERIFY(WaitIdle(page));
        // Spies made after the first search count only what the repeated search does. Busy changes
        // show it ran; no reset or removal shows the Notes row stayed in place.
        QSignalSpy started(page, &Page::IsBusyChanged);
        QSignalSpy reset(page->results(), &QAbstractItemModel::modelReset);
        QSignalSpy removed(page->results(), &QAbstractItemModel::rowsRemoved);

        page->search();
        QVERIFY(WaitIdle(page));
        QVERIFY(!started.isEmpty());
        QCOMPARE(ShownNames(page->results()->Apps()), QStringList{u"Notes"_qs});
        QCOMPARE(reset.size() + removed.size(), 0);
    }

    // The order is the person's choice, kept in the preferences; a search that found only near matches says what
    // it looked for instead.
    void searchOrderAndNearMatches()
    {
        // Best first is on by default.
        auto* page = Open<SearchPage>(PageTypes::SearchPage);
        QVERIFY(page);
        QVERIFY(page->bestFirst());
        page->setSearchText(u"che"_qs);
        QVERIFY(WaitIdle(page));
        // Best first: both Chess rows, which the text covers more of, come before Checkers.
        QCOMPARE(ShownNames(page->results()->Apps()), (QStringList{u"Chess"_qs, u"Chess"_qs, u"Checkers"_qs}));
        QVERIFY(page->shownForText().isEmpty());

        // Turning best first off restores catalog order (Alpha's Chess, Checkers, Beta's Chess).
        // It is stored in the preferences, which a new page reads.
        page->setBestFirst(false);
        QVERIFY(WaitIdle(page));
        QCOMPARE(ShownNames(page->results()->Apps()), (QStringList{u"Chess"_qs, u"Checkers"_qs, u"Chess"_qs}));
        QVERIFY(!Preferences::IsSearchBestFirst());
        auto* again = Open<SearchPage>(PageTypes::SearchPage);
        QVERIFY(again && !again->bestFirst());
        // Set back on, so the near-match check below runs in best-first order.
        again->setBestFirst(true);

        // A misspelt text with spaces and capitals still finds Sudoku, and the page says it looked
        // for "sudoku" instead.
        again->setSearchText(u" SUDOKOU "_qs);
        QVERIFY(WaitIdle(again));
        QCOMPARE(ShownNames(again->results()->Apps()), QStringList{u"Sudoku"_qs});
        QVERIFY2(again->shownForText().contains(u"sudoku"_qs), qPrintable(again->shownForText()));
        QVERIFY(!again->noResultsTextVisible());
    }

    void searchIsKeptOnBack()
    {
        // A search, then a record opened from it, then back.
        auto* page = Open<SearchPage>(PageTypes::SearchPage);
        QVERIFY(page);
        page->setSearchText(u"che"_qs);
        QVERIFY(WaitIdle(page));
        page->openApp(0);
        QVERIFY(ContentOf<AppPage>(_frame.get()));
        _frame->GoBack();
        auto* back = ContentOf<SearchPage>(_frame.get());
        // Back builds a new page, so the text and results it shows have to be restored, not kept
        // in the old object.
        QVERIFY(back && back != page);
        QVERIFY(WaitIdle(back));
        QCOMPARE(back->searchText(), u"che"_qs);
        // Best matches first: the shorter name the text starts covers more of it.
        QCOMPARE(ShownNames(back->results()->Apps()), (QStringList{u"Chess"_qs, u"Chess"_qs, u"Checkers"_qs}));
        QVERIFY(!back->noResultsTextVisible());
    }

    void slowEarlierSearchDoesNotReplaceTheNewerResult()
    {
        // The first search is routed to an answer delayed 1.5 s; the second gets an immediate one.
        auto* page = Open<SearchPage>(PageTypes::SearchPage);
        QVERIFY(page);
        TestServer::Response slow;
        slow.Body = IndexA;
        slow.DelayMs = 1500; // long enough for the newer search to finish first
        _server.Route(u"/a/index.json"_qs, slow);
        page->setSearchText(u"che"_qs); // waits for the slow answer
        // Waits until the server has received the slow request, so the first search is in flight
        // before the route changes; only later requests see the fast route.
        QTRY_COMPARE(_server.RequestCount(u"/a/index.json"_qs), 1);
        _server.RouteJson(u"/a/index.json"_qs, IndexA);
        page->setSearchText(u"chess"_qs); // answered at once
        QVERIFY(WaitIdle(page));
        // Only the "chess" results: the "che" search would also have included Checkers, so its
        // late answer is not the one shown.
        QCOMPARE(ShownNames(page->results()->Apps()), (QStringList{u"Chess"_qs, u"Chess"_qs}));
    }

    // ---- Repository properties

    void repositoryProperties_data()
    {
        // Each row gives the creator stored in the repository record, the server's answer, and the
        // two texts expected once the refresh ends.
        QTest::addColumn<QString>("storedCreator");
        QTest::addColumn<TestServer::Response>("answer");
        QTest::addColumn<QString>("creator");
        QTest::addColumn<QString>("lastUpdated");

        // A 50 ms delay on every answer gives the test time to check the texts shown before the
        // refresh arrives.
        auto json = [](const char* text) {
            TestServer::Response response;
            response.Body = J(text);
            response.DelayMs = 50;
            return response;
        };
        TestServer::Response missing;
        missing.Status = 404;
        missing.DelayMs = 50;
        TestServer::Response notObject = json("['creator']");

        // A fresh index replaces both texts.
        QTest::newRow("refreshed") << QString() << json("{'creator':'Fresh','last_updated':'today'}") << u"Fresh"_qs
                                   << u"today"_qs;
        // An empty creator in the index is shown empty, not replaced by the stored one.
        QTest::newRow("empty creator is shown") << u"Old"_qs << json("{'creator':'','last_updated':'t'}")
                                                << QString() << u"t"_qs;
        // A number and null are not texts: the stored creator stays, and the date falls back to
        // the placeholder.
        QTest::newRow("other types keep the stored texts")
            << u"Old"_qs << json("{'creator':5,'last_updated':null}") << u"Old"_qs << u"Не указано"_qs;
        // A 404 and an index that is an array are both shown as "Could not load" in both fields.
        QTest::newRow("not found") << QString() << missing << u"Could not load"_qs << u"Could not load"_qs;
        QTest::newRow("not an object") << u"Old"_qs << notObject << u"Could not load"_qs << u"Could not load"_qs;
    }

    void repositoryProperties()
    {
        QFETCH(QString, storedCreator);
        QFETCH(TestServer::Response, answer);
        _server.Route(u"/p/index.json"_qs, answer);
        // A repository record built by hand, not taken from the registry, so its stored creator is
        // whatever the row says.
        auto repository = std::make_shared<Repository>(
            Repository{_server.BaseUrl() + u"/p"_qs, u"P"_qs, storedCreator, QString()});

        // Navigate without waiting, so the texts can be checked before the delayed answer arrives.
        _frame->Navigate(PageTypes::RepoPropsPage, QVariant::fromValue(repository));
        auto* page = ContentOf<RepoPropsPage>(_frame.get());
        QVERIFY(page);
        // Until the refresh answers, the stored texts (or the placeholder) show.
        QCOMPARE(page->repositoryUrl(), repository->Url);
        // With nothing stored the creator shows the placeholder; no row stores a date.
        QCOMPARE(page->creator(), storedCreator.isEmpty() ? u"Не указано"_qs : storedCreator);
        QCOMPARE(page->lastUpdated(), u"Не указано"_qs);

        QVERIFY(WaitIdle(page));
        QTEST(page->creator(), "creator");
        QTEST(page->lastUpdated(), "lastUpdated");
        QCOMPARE(page->repositoryUrl(), repository->Url);
        // The refreshed texts must not be written back into the record passed to the page.
        QCOMPARE(repository->Creator, storedCreator); // only displayed, never stored
    }

    void repositoryPropertiesFetchAfreshEachVisit()
    {
        // Registry entry 0 is Alpha.
        const QVariant repository = QVariant::fromValue(DataService::GetInstance().Repositories().At(0));
        QVERIFY(Open<RepoPropsPage>(PageTypes::RepoPropsPage, repository));
        QVERIFY(Open<RepoPropsPage>(PageTypes::RepoPropsPage, repository));
        QStringList queries;
        // Every request made is expected to be Alpha's index with a v= query. The two queries must
        // differ, so no cache in between can answer the second visit with the first one's result.
        for (const QString& target : _server.Requests()) {
            QVERIFY(target.startsWith(u"/a/index.json?v="_qs));
            queries << target;
        }
        QCOMPARE(queries.size(), 2);
        QVERIFY(queries.at(0) != queries.at(1));
    }

    void systemRepositoryIsNotRemoved_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("plain") << QString();
        QTest::newRow("properties.json") << u"/properties.json"_qs;
    }

    void systemRepositoryIsNotRemoved()
    {
        QFETCH(QString, suffix);
        // The system repository is entry 1, opened below.
        UseRegistry({A(), System() + suffix});
        RepositoryCollection& registry = DataService::GetInstance().Repositories();
        auto* page = Open<RepoPropsPage>(PageTypes::RepoPropsPage, QVariant::fromValue(registry.At(1)));
        QVERIFY(page);
        // The page offers no removal; asked all the same, it says why and asks nothing.
        QVERIFY(!page->removable());
        // Called even though removable() is false: it must show the explanation with a single OK
        // button and leave the registry as it was.
        page->removeRepository();
        QVERIFY(WaitIdle(page));
        QCOMPARE(DialogTitles(), QStringList{u"(￣▽￣)"_qs});
        QCOMPARE(_dialogs->Shown.at(0).Content, u"The system repository cannot be removed."_qs);
        QCOMPARE(_dialogs->Shown.at(0).PrimaryButtonText, u"OK"_qs);
        QCOMPARE(RegistryUrls(), (QStringList{A(), System() + suffix}));
    }

    // Removal asks first, naming the repository and the action, with Cancel as the default; a refusal (Cancel,
    // Escape) keeps it.
    void removingARepositoryGoesBackToTheList()
    {
        auto* settings = Open<SettingsPage>(PageTypes::SettingsPage);
        QVERIFY(settings);
        // Row 1 of the settings list is Beta.
        settings->openRepository(1);
        auto* page = ContentOf<RepoPropsPage>(_frame.get());
        QVERIFY(WaitIdle(page));
        QVERIFY(page->removable());
        // Cancel, then Escape, answer the first two questions. The third finds no scripted answer
        // left, and the test expects that one to remove Beta.
        _dialogs->Answers = {ScriptedDialogHost::Result::Secondary, ScriptedDialogHost::Result::None};
        page->removeRepository();
        QVERIFY(WaitIdle(page));
        page->removeRepository();
        QVERIFY(WaitIdle(page));
        // After the two refusals the same page is still shown and both repositories stay.
        QCOMPARE(ContentOf<RepoPropsPage>(_frame.get()), page);
        QCOMPARE(RegistryUrls(), (QStringList{A(), B()}));
        page->removeRepository();
        QVERIFY(WaitIdle(page));
        QCOMPARE(DialogTitles(), (QStringList(3, u"【・_・?】"_qs)));
        const ContentDialog& question = _dialogs->Shown.at(0);
        // (named by its address: this registry has no names)
        QCOMPARE(question.Content, u"Remove "_qs + B() + u"? Its applications will no longer be listed."_qs);
        QCOMPARE(question.PrimaryButtonText, u"Remove"_qs);
        QCOMPARE(question.SecondaryButtonText, u"Cancel"_qs);
        // The question is marked destructive.
        QVERIFY(question.Destructive);
        auto* back = ContentOf<SettingsPage>(_frame.get());
        QVERIFY(back);
        QCOMPARE(back->repositories()->rowCount(), 1);
        QCOMPARE(back->repositories()->At(0)->Url, A());
        QVERIFY(!QString::fromUtf8(LocalFolder::ReadText(u"repositories.json"_qs)).contains(B()));
    }

    // ---- Settings

    void openingSettingsWritesNothing()
    {
        // Settings are reloaded from disk before the page opens, so the page sees only what is
        // stored: nothing.
        LocalSettings::Reload();
        auto* page = Open<SettingsPage>(PageTypes::SettingsPage);
        QVERIFY(page);
        QVERIFY(page->silverlightChecked() && page->winRTChecked() &&
                page->uwpChecked());
        QVERIFY(!page->backgroundUpdateEnabled());
        QCOMPARE(page->SelectedLanguage(), u"en-US"_qs);
        // None of the five keys the page shows may have been written by opening it.
        for (const char* key : {Preferences::ShowAppTypeSilverlight, Preferences::ShowAppTypeWinRT,
                                Preferences::ShowAppTypeUWP, Preferences::AppLanguage,
                                Preferences::BackgroundUpdateCheckEnabled})
            QCOMPARE(Setting(key), u"absent"_qs);
        QVERIFY(!QFile::exists(_environment->FilePath(u"settings.json"_qs)));
        QVERIFY(_dialogs->Shown.isEmpty());
    }

    void storedSettingsFillTheControlsWithoutWriting()
    {
        LocalSettings::Set(QString::fromLatin1(Preferences::BackgroundUpdateCheckEnabled), true);
        // A string, not a bool: the page is expected to ignore it and keep WinRT ticked, its
        // default.
        LocalSettings::Set(QString::fromLatin1(Preferences::ShowAppTypeWinRT), u"false"_qs); // a text: default
        LocalSettings::Set(QString::fromLatin1(Preferences::AppLanguage), u"ru-RU"_qs);
        // The stored file before the page opens, compared after to show that opening changed
        // nothing.
        const QByteArray before = LocalFolder::ReadText(u"settings.json"_qs);
        auto* page = Open<SettingsPage>(PageTypes::SettingsPage);
        QVERIFY(page);
        QVERIFY(page->backgroundUpdateEnabled());
        QVERIFY(page->winRTChecked());
        // Index 0 is Russian, which the stored "ru-RU" selects.
        QCOMPARE(page->languageIndex(), 0);
        QCOMPARE(LocalFolder::ReadText(u"settings.json"_qs), before);
        QVERIFY(_dialogs->Shown.isEmpty());

        // Only a change made through the page writes, and it writes a bool.
        page->setBackgroundUpdateEnabled(false);
        QCOMPARE(Setting(Preferences::BackgroundUpdateCheckEnabled), u"false"_qs);
    }

    // A box writes only its own key: the others stay as they are stored, whatever the page showed.
    void oneTypeBoxWritesItselfAndClearsTheCaches()
    {
        DataService& service = DataService::GetInstance();
        // One search reads Alpha's index once and fills the caches.
        WaitFor(service.SearchAppsAsync(QString()));
        QCOMPARE(_server.RequestCount(u"/a/index.json"_qs), 1);

        auto* page = Open<SettingsPage>(PageTypes::SettingsPage);
        QVERIFY(page);
        // Unticking WinRT writes only its own key; the other two type keys stay absent.
        page->setWinRTChecked(false);
        QCOMPARE(Setting(Preferences::ShowAppTypeSilverlight), u"absent"_qs);
        QCOMPARE(Setting(Preferences::ShowAppTypeWinRT), u"false"_qs);
        QCOMPARE(Setting(Preferences::ShowAppTypeUWP), u"absent"_qs);

        const QList<AppItemPtr> apps = WaitFor(service.SearchAppsAsync(QString()));
        // The next search reads Alpha's index a second time, showing the caches were cleared when
        // the box changed.
        QCOMPARE(_server.RequestCount(u"/a/index.json"_qs), 2); // read again: the caches were cleared
        // Alpha's four applications; Beta's only one is WinRT and now hidden.
        QCOMPARE(apps.size(), 4);                                 // B's winrt Chess is hidden
    }

    // Another program changes a setting while the page is open: a tick in the page keeps that change, and the page
    // shows it when it is next shown.
    void stalePageKeepsAnotherProgramsChange()
    {
        auto* page = Open<SettingsPage>(PageTypes::SettingsPage);
        QVERIFY(page);
        QVERIFY(page->silverlightChecked());
        // Another program's write: Silverlight off and background checks on, with no WinRT key.
        LocalFolder::WriteText(u"settings.json"_qs, "{\"ShowAppTypeSilverlight\":false,\"BackgroundUpdateCheckEnabled\":true}");

        // The page still shows Silverlight ticked, yet writing UWP must keep the stored
        // Silverlight false and add no WinRT key.
        page->setUwpChecked(false);
        const QByteArray stored = LocalFolder::ReadText(u"settings.json"_qs);
        QVERIFY2(stored.contains("\"ShowAppTypeSilverlight\":false"), stored.constData());
        QVERIFY2(stored.contains("\"ShowAppTypeUWP\":false"), stored.constData());
        QVERIFY2(!stored.contains("ShowAppTypeWinRT"), stored.constData());

        // A new page reads what is stored now, including both of the other program's changes.
        page = Open<SettingsPage>(PageTypes::SettingsPage);
        QVERIFY(page);
        QVERIFY(!page->silverlightChecked());
        QVERIFY(page->winRTChecked());
        QVERIFY(!page->uwpChecked());
        QVERIFY(page->backgroundUpdateEnabled());
        QVERIFY(_dialogs->Shown.isEmpty());
    }

    // A setting that cannot be saved: the control goes back to what is stored and the user is told why.
    void unsavedSettingIsShown()
    {
        auto* page = Open<SettingsPage>(PageTypes::SettingsPage);
        QVERIFY(page);
        {
            // A file size limit of zero makes every write that grows a file fail. Going past the
            // limit raises SIGXFSZ, which by default ends the process, so the signal is ignored
            // while the limit holds and the write fails instead.
            struct rlimit before {};
            getrlimit(RLIMIT_FSIZE, &before);
            const auto handler = signal(SIGXFSZ, SIG_IGN);
            struct rlimit none = before;
            none.rlim_cur = 0; // nothing can be written: a full disk
            setrlimit(RLIMIT_FSIZE, &none);
            // Both changes are made under the limit; the limit and the signal handler are restored
            // right after, before the dialogs are awaited.
            page->setWinRTChecked(false);
            page->setBackgroundUpdateEnabled(true);
            setrlimit(RLIMIT_FSIZE, &before);
            signal(SIGXFSZ, handler);
        }
        // The dialogs may come after the calls return, so the test waits for both.
        QTRY_COMPARE(_dialogs->Shown.size(), 2);
        QCOMPARE(DialogTitles(), (QStringList{u"(⇀‸↼‶)"_qs, u"(⇀‸↼‶)"_qs}));
        QVERIFY2(_dialogs->Shown.at(0).Content.startsWith(u"Error: "_qs), qPrintable(_dialogs->Shown.at(0).Content));
        // Each control goes back to its stored state: WinRT ticked and background checks off, with
        // neither key written.
        QVERIFY(page->winRTChecked());
        QVERIFY(!page->backgroundUpdateEnabled());
        QCOMPARE(Setting(Preferences::ShowAppTypeWinRT), u"absent"_qs);
        QCOMPARE(Setting(Preferences::BackgroundUpdateCheckEnabled), u"absent"_qs);
    }

    void clearCache()
    {
        // A first read, so there is a cache to clear and one request counted.
        WaitFor(DataService::GetInstance().SearchAppsAsync(QString()));
        auto* page = Open<SettingsPage>(PageTypes::SettingsPage);
        QVERIFY(page);
        QVERIFY(page->cacheNotice().isEmpty());
        QSignalSpy said(page, &SettingsPage::cacheNoticeChanged);
        page->clearCache();
        QVERIFY(WaitIdle(page));
        // Said in place, with no dialog to tap away; a second clearing says it anew.
        QVERIFY(_dialogs->Shown.isEmpty());
        QCOMPARE(page->cacheNotice(), u"The cache was cleared."_qs);
        // The notice text is the same after the second clear, so the signal count, not the text,
        // shows it was said again.
        const qsizetype first = said.size();
        page->clearCache();
        QVERIFY(said.size() > first);
        QCOMPARE(page->cacheNotice(), u"The cache was cleared."_qs);
        // After clearing, the next search reads Alpha's index again: two requests in all.
        WaitFor(DataService::GetInstance().SearchAppsAsync(QString()));
        QCOMPARE(_server.RequestCount(u"/a/index.json"_qs), 2);
        // Clearing the cache leaves the registry as it was.
        QCOMPARE(RegistryUrls(), (QStringList{A(), B()}));
    }

    void addRepository_data()
    {
        // Each row gives the typed address ({server} stands for the server's address), the start
        // of the one dialog's text or empty for none, and the registry paths expected after.
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("content"); // of the one dialog; empty: no dialog
        QTest::addColumn<QStringList>("registry");

        // The registry as paths after the server's address: Alpha, then Beta.
        const QStringList unchanged{u"/a"_qs, u"/b"_qs};
        QTest::newRow("spaces only") << u"   "_qs << u"Enter the address of a repository."_qs << unchanged;
        QTest::newRow("other scheme") << u"ftp://127.0.0.1/c"_qs
                                      << u"A repository address starts with http:// or https://."_qs << unchanged;
        QTest::newRow("capital scheme") << u"HTTP://127.0.0.1/c"_qs
                                        << u"A repository address starts with http:// or https://."_qs << unchanged;
        // Spaces and an /index.json ending are dropped before comparing, so this is Alpha again
        // and must be refused.
        QTest::newRow("already added") << u" {server}/a/index.json "_qs
                                       << u"Error: The repository is already added"_qs << unchanged;
        // /nothing has no route, so the address is tried and refused. Only the start of the
        // dialog's text is checked, since the reason follows it.
        QTest::newRow("not a repository")
            << u"{server}/nothing"_qs
            << u"Error: Could not add the repository: "_qs << unchanged;
        // Spaces and the trailing slash are dropped: the registry gains /c at its end.
        QTest::newRow("added at the end") << u"  {server}/c/  "_qs << QString()
                                          << QStringList{u"/a"_qs, u"/b"_qs, u"/c"_qs};
    }

    void addRepository()
    {
        QFETCH(QString, url);
        QFETCH(QString, content);
        QFETCH(QStringList, registry);
        // Gamma's index, so the /c row has a repository to add.
        _server.RouteJson(u"/c/index.json"_qs, J("{'repo_name':'Gamma','creator':'g','last_updated':'1'}"));
        url.replace(u"{server}"_qs, _server.BaseUrl());
        auto* page = Open<SettingsPage>(PageTypes::SettingsPage);
        QVERIFY(page);
        // Counts are reset after the page opens, so only what the addition asks is counted.
        _server.ResetCounts();

        page->setRepositoryUrl(url);
        page->addRepository();
        QVERIFY(WaitIdle(page));

        // An empty content column means success: no dialog and the box cleared. Otherwise the
        // single dialog's text is checked and the typed address must stay in the box.
        if (content.isEmpty()) {
            QVERIFY(_dialogs->Shown.isEmpty());
            QCOMPARE(page->repositoryUrl(), QString());
        } else {
            QCOMPARE(DialogTitles(), QStringList{u"(⇀‸↼‶)"_qs});
            QVERIFY2(_dialogs->Shown.at(0).Content.startsWith(content), qPrintable(_dialogs->Shown.at(0).Content));
            QCOMPARE(page->repositoryUrl(), url); // the entered address stays
        }
        if (!url.contains(u"://127.0.0.1:"_qs) || content.contains(u"уже"_qs))
            QVERIFY(_server.Requests().isEmpty()); // refused before any request

        QStringList shown;
        for (int i = 0; i < page->repositories()->rowCount(); ++i)
            shown << page->repositories()->At(i)->Url.mid(_server.BaseUrl().size());
        QCOMPARE(shown, registry);
    }

    void secondAddWhileOneRunsIsIgnored()
    {
        // Enter pressed again (or the button clicked) while the first addition still waits for the network.
        TestServer::Response slow;
        // Delayed 200 ms, so the second call comes while the first still waits for it.
        slow.Body = J("{'repo_name':'Gamma','creator':'g','last_updated':'1'}");
        slow.DelayMs = 200;
        _server.Route(u"/c/index.json"_qs, slow);
        auto* page = Open<SettingsPage>(PageTypes::SettingsPage);
        QVERIFY(page);

        page->setRepositoryUrl(_server.BaseUrl() + u"/c"_qs);
        page->addRepository();
        // The button is disabled as soon as the first addition starts.
        QVERIFY(!page->addRepositoryButtonEnabled());
        page->addRepository();
        QVERIFY(WaitIdle(page));

        QVERIFY(page->addRepositoryButtonEnabled());
        QVERIFY(_dialogs->Shown.isEmpty());
        // One request and no dialog: the second call was ignored, not refused.
        QCOMPARE(_server.RequestCount(u"/c/index.json"_qs), 1);
        QCOMPARE(RegistryUrls(), (QStringList{A(), B(), _server.BaseUrl() + u"/c"_qs}));
    }

    void language_data()
    {
        // The language stored before the page opens, or empty for none.
        QTest::addColumn<QString>("saved"); // AppLanguage before
        QTest::addColumn<int>("choice");    // 0 Russian, 1 English
        QTest::addColumn<ScriptedDialogHost::Result>("answer");
        // -1 makes the handler throw; otherwise it returns this reason.
        QTest::addColumn<int>("restart"); // -1: the restart throws; otherwise an AppRestartFailureReason
        QTest::addColumn<QStringList>("dialogs");
        QTest::addColumn<int>("restarts");
        QTest::addColumn<QString>("stored");

        using R = ScriptedDialogHost::Result;
        // The reason the handler returns when the restart went through.
        const int pending = int(AppRestartFailureReason::RestartPending);
        const QString restartTitle = u"(ᵔ◡ᵔ)"_qs;
        // The saved choice selects Russian, but English is still the language in use: choosing it changes nothing.
        QTest::newRow("same language") << u"ru-RU"_qs << 1 << R::Primary << pending << QStringList{} << 0
                                       << u"text:ru-RU"_qs;
        // Russian chosen and the restart put off: one dialog, no restart, ru-RU stored.
        QTest::newRow("later") << QString() << 0 << R::Secondary << pending << QStringList{restartTitle} << 0 << u"text:ru-RU"_qs;
        QTest::newRow("restart") << QString() << 0 << R::Primary << pending << QStringList{restartTitle} << 1 << u"text:ru-RU"_qs;
        // A restart that reports Other is followed by a second dialog.
        QTest::newRow("restart refused")
            << QString() << 0 << R::Primary << int(AppRestartFailureReason::Other)
            << QStringList{restartTitle, u"(¬_¬”)|The application could not be restarted. The language changes at "
                                         u"the next start."_qs}
            << 1 << u"text:ru-RU"_qs;
        // A handler that throws: the error's text appears in the second dialog.
        QTest::newRow("restart failed") << QString() << 0 << R::Primary << -1
                                        << QStringList{restartTitle, u"(¬_¬”)|Restart failed:\nno process"_qs} << 1
                                        << u"text:ru-RU"_qs;
    }

    void language()
    {
        QFETCH(QString, saved);
        QFETCH(int, choice);
        QFETCH(ScriptedDialogHost::Result, answer);
        QFETCH(int, restart);
        QFETCH(QStringList, dialogs);
        int restarts = 0;
        // The handler counts its calls, and throws when it gets any arguments or the row says -1,
        // so a success row also checks that the restart was asked with no arguments.
        AppRestart::SetHandler([&](const QString& arguments) {
            ++restarts;
            if (!arguments.isEmpty() || restart < 0)
                throw Error(u"no process"_qs);
            return AppRestartFailureReason(restart);
        });
        _dialogs->Answers = {answer};
        if (!saved.isEmpty())
            Preferences::SetSavedLanguage(saved);

        auto* page = Open<SettingsPage>(PageTypes::SettingsPage);
        QVERIFY(page);
        // No stored language shows English (1); ru-RU shows Russian (0).
        QCOMPARE(page->languageIndex(), saved.isEmpty() ? 1 : 0);
        page->setLanguageIndex(choice);
        QVERIFY(WaitIdle(page));

        QStringList shown;
        for (const ContentDialog& dialog : _dialogs->Shown) {
            // Restart questions are checked for their buttons and recorded by title; other dialogs
            // by title and text joined with "|".
            if (dialog.Title == u"(ᵔ◡ᵔ)") {
                QCOMPARE(dialog.PrimaryButtonText, u"Restart"_qs);
                QCOMPARE(dialog.SecondaryButtonText, u"Later"_qs);
                shown << dialog.Title;
            } else {
                shown << dialog.Title + u'|' + dialog.Content;
            }
        }
        QCOMPARE(shown, dialogs);
        QTEST(restarts, "restarts");
        QTEST(Setting(Preferences::AppLanguage), "stored");
        // Any dialog means Russian was chosen, which is expected to set the primary language
        // override. It is cleared afterwards so later tests start in English.
        if (!dialogs.isEmpty())
            QCOMPARE(ApplicationLanguages::PrimaryLanguageOverride(), u"ru-RU"_qs);
        ApplicationLanguages::SetPrimaryLanguageOverride(QString());
    }

    void versionText_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("text");
        // A four-part version gets the channel name after it; an unreadable one gives no text.
        QTest::newRow("four parts") << u"1.2.3.0"_qs << u"1.2.3.0 (Public Beta)"_qs;
        QTest::newRow("unreadable") << u"1.x"_qs << QString();
    }

    void versionText()
    {
        QFETCH(QString, version);
        // Overrides the version the settings page reads; init clears it before the next test.
        PackageVersion::SetVersionTextForTesting(version);
        auto* page = Open<SettingsPage>(PageTypes::SettingsPage);
        QVERIFY(page);
        QTEST(page->versionText(), "text");
    }

    // ---- Details page

    void detailsVersions_data()
    {
        // Each row gives the entry.json body (empty: no route), the catalog version, the version
        // label expected (empty when the chooser shows instead), the chooser's texts and the name
        // expected.
        QTest::addColumn<QByteArray>("entry"); // empty: the entry answers 404
        QTest::addColumn<QString>("catalogVersion");
        QTest::addColumn<QString>("label"); // empty: the chooser shows
        QTest::addColumn<QStringList>("chooser");
        QTest::addColumn<QString>("name");

        // An entry without versions: the label uses the catalog's version, and the entry's title
        // replaces the catalog name.
        QTest::newRow("no versions") << J("{'title':'Entry name'}") << u"2.0"_qs << u"Version: 2.0"_qs
                                     << QStringList{} << u"Entry name"_qs;
        // No version anywhere: the label says unknown.
        QTest::newRow("no versions, no version") << J("{'title':'Entry name'}") << QString()
                                                 << u"Version: unknown"_qs << QStringList{} << u"Entry name"_qs;
        // A single version shows as a label, not a chooser. With no title in the entry, the
        // catalog name stays.
        QTest::newRow("one version") << J("{'versions':[{'version':'3.1','app_file':'p.appx'}]}") << u"2.0"_qs
                                     << u"Version: 3.1"_qs << QStringList{} << u"Catalog x"_qs;
        // Two items are dropped (2.0 with no file, and a bare text), and the rest are ordered
        // newest first by number: 1.10 before 1.9, though as text "1.9" would sort after "1.10".
        QTest::newRow("three versions")
            << J("{'versions':[{'version':'1.0','app_file':'a.appx'},{'version':'1.10','app_file':'b.appx'},"
                 "{'version':'1.9','download_url':'rel/c.appx'},{'version':'2.0'},'text']}")
            << u"2.0"_qs << QString() << QStringList{u"1.10"_qs, u"1.9"_qs, u"1.0"_qs} << u"Catalog x"_qs;
        // A 404 entry leaves the catalog record as it was.
        QTest::newRow("entry not found") << QByteArray() << u"2.0"_qs << u"Version: 2.0"_qs << QStringList{}
                                         << u"Catalog x"_qs;
    }

    void detailsVersions()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QString, catalogVersion);
        QFETCH(QString, label);
        QFETCH(QStringList, chooser);
        const AppItemPtr app = CatalogApp(_server.BaseUrl(), u"x"_qs);
        app->Version = catalogVersion;
        if (!entry.isEmpty())
            _server.RouteJson(u"/a/apps/x/entry.json"_qs, entry);
        DataService::GetInstance().SetCurrentApp(app);

        auto* page = Open<AppPage>(PageTypes::AppPage);
        QVERIFY(page);
        QTEST(page->appName(), "name");
        QCOMPARE(page->summary(), u"From the index"_qs);
        // The label and the chooser are never both shown.
        QCOMPARE(page->appVersionTextVisible(), label.isEmpty() ? false : true);
        QCOMPARE(page->versionComboBoxVisible(), !chooser.isEmpty());
        if (!label.isEmpty()) {
            QCOMPARE(page->appVersionText(), label);
            QVERIFY(!page->SelectedVersion());
        } else {
            QCOMPARE(VersionsShown(page->versions()), chooser);
            QCOMPARE(page->versionIndex(), 0);
            // The newest version is selected first; its relative app_file is combined with the
            // application's folder.
            QCOMPARE(page->SelectedVersion()->Version, u"1.10"_qs);
            QCOMPARE(page->SelectedVersion()->DownloadUrl, app->AppUrl + u"b.appx"_qs);
            // A relative download_url is kept as written; the chooser's choice becomes the selected version.
            page->setVersionIndex(1);
            QCOMPARE(page->SelectedVersion()->DownloadUrl, u"rel/c.appx"_qs);
        }
        QVERIFY(_dialogs->Shown.isEmpty());
    }

    void detailsElements()
    {
        // Non-text items in capabilities and screenshots (5 and 7) are there to be dropped.
        _server.RouteJson(u"/a/apps/x/entry.json"_qs,
                          J("{'creator':'Maker','app_type':'uwp','icon':'img/icon.png','banner':'HTTP://EXAMPLE.ORG/b.png',"
                            "'capabilities':['Internet',5,'Camera'],'screenshots':['s1.png',7,'http://other/s2.png'],"
                            "'description':'Short text'}"));
        const AppItemPtr app = CatalogApp(_server.BaseUrl(), u"x"_qs);
        // No summary, so the description has to stand in for it.
        app->Summary.clear();
        DataService::GetInstance().SetCurrentApp(app);
        auto* page = Open<AppPage>(PageTypes::AppPage);
        QVERIFY(page);
        QCOMPARE(page->publisher(), u"Maker"_qs);
        // A relative icon resolves against the application's folder. The banner's absolute address
        // is kept as written, upper-case scheme included.
        QCOMPARE(page->appIcon(), app->AppUrl + u"img/icon.png"_qs);
        QCOMPARE(page->appBannerImage(), u"HTTP://EXAMPLE.ORG/b.png"_qs);
        QCOMPARE(page->summary(), u"Short text"_qs); // the description stands in for the summary
        QVERIFY(page->appTypeTextVisible());
        QCOMPARE(page->appTypeText(), u"App type: uwp"_qs); // the English interface's label
        QVERIFY(page->capabilitiesVisible());
        QCOMPARE(page->capabilities()->Texts(), (QStringList{u"Internet"_qs, u"Camera"_qs}));
        QVERIFY(page->screenshotsVisible());
        // The relative screenshot resolves against the folder; the absolute one is kept as it is.
        QCOMPARE(page->screenshots()->Texts(), (QStringList{app->AppUrl + u"s1.png"_qs, u"http://other/s2.png"_qs}));
        QVERIFY(!page->toggleDescriptionButtonVisible());
        QCOMPARE(page->descriptionPlainText(), u"Short text"_qs);
        // A short description shows no toggle and is limited to five lines.
        QCOMPARE(page->descriptionMaxLines(), 5);

        // A tap on a screenshot opens the viewer on it; previous and next stop at the ends; no dialog.
        QCOMPARE(page->screenshotIndex(), -1);
        page->nextScreenshot(); // the viewer is closed: nothing moves
        QCOMPARE(page->screenshotIndex(), -1);
        page->showScreenshot(0);
        QCOMPARE(page->screenshotSource(), app->AppUrl + u"s1.png"_qs);
        QCOMPARE(page->screenshotPositionText(), u"1 of 2"_qs);
        // At the first screenshot, previous stays at 0.
        page->previousScreenshot();
        QCOMPARE(page->screenshotIndex(), 0);
        // Two steps forward from 0 stop at the last of two.
        page->nextScreenshot();
        page->nextScreenshot();
        QCOMPARE(page->screenshotSource(), u"http://other/s2.png"_qs);
        QCOMPARE(page->screenshotPositionText(), u"2 of 2"_qs);
        page->closeScreenshot();
        QCOMPARE(page->screenshotIndex(), -1);
        QVERIFY(page->screenshotSource().isEmpty());
        // Index 2 is past the end of the two screenshots: the viewer stays closed.
        page->showScreenshot(2); // no such screenshot
        QCOMPARE(page->screenshotIndex(), -1);
        QVERIFY(_dialogs->Shown.isEmpty());
    }

    // Capability identifiers are shown in words, in the view's language; one the table does not know (or that is
    // already a word) as it is.
    void capabilityWords_data()
    {
        // Each row gives the view language and the five capability texts expected.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("shown");
        // Known identifiers become words, "webcam" also becomes the camera, and an unknown
        // identifier or an existing word is shown unchanged.
        QTest::newRow("English") << u"en-US"_qs
                                 << QStringList{u"Internet and network access"_qs, u"Your location"_qs, u"Camera"_qs,
                                                u"ID_CAP_TELEPORT"_qs, u"Internet"_qs};
        QTest::newRow("Russian") << u"ru-RU"_qs
                                 << QStringList{u"Доступ к интернету и сети"_qs, u"Ваше местоположение"_qs,
                                                u"Камера"_qs, u"ID_CAP_TELEPORT"_qs, u"Internet"_qs};
    }
    void capabilityWords()
    {
        QFETCH(QString, language);
        // The scope guard sets the view back to English on every exit, including a failed check.
        ViewResourceLoader::SetViewTable(language);
        const auto restore = qScopeGuard([] { ViewResourceLoader::SetViewTable(u"en-US"_qs); });
        _server.RouteJson(u"/a/apps/x/entry.json"_qs,
                          J("{'capabilities':['ID_CAP_NETWORKING','ID_CAP_LOCATION','webcam','ID_CAP_TELEPORT',"
                            "'Internet']}"));
        DataService::GetInstance().SetCurrentApp(CatalogApp(_server.BaseUrl(), u"x"_qs));
        auto* page = Open<AppPage>(PageTypes::AppPage);
        QVERIFY(page);
        QVERIFY(page->capabilitiesVisible());
        QTEST(page->capabilities()->Texts(), "shown");
    }

    // On arrival the page shows the catalog's record at once and says that the rest is loading; the entry.json
    // then completes it.
    void loadingThenLoaded()
    {
        // Delayed 400 ms so the page can be seen loading.
        TestServer::Response slow = TestServer::Answer(
            200, J("{'title':'Entry name','description':'From the entry','capabilities':['ID_CAP_NETWORKING']}"));
        slow.DelayMs = 400;
        _server.Route(u"/a/apps/x/entry.json"_qs, slow);
        DataService::GetInstance().SetCurrentApp(CatalogApp(_server.BaseUrl(), u"x"_qs));
        // Navigate without waiting, to see the catalog's record shown at once.
        _frame->Navigate(PageTypes::AppPage);
        auto* page = ContentOf<AppPage>(_frame.get());
        QVERIFY(page);
        QVERIFY(page->loading());
        QCOMPARE(page->appName(), u"Catalog x"_qs);
        QCOMPARE(page->summary(), u"From the index"_qs);
        QCOMPARE(page->appVersionText(), u"Version: 0.9"_qs);
        QVERIFY(page->descriptionPlainText().isEmpty());
        QVERIFY(!page->capabilitiesVisible());
        QVERIFY(WaitIdle(page));
        QVERIFY(!page->loading());
        // Once the entry answers, its title and description replace the catalog's.
        QCOMPARE(page->appName(), u"Entry name"_qs);
        QCOMPARE(page->descriptionPlainText(), u"From the entry"_qs);
        QVERIFY(page->capabilitiesVisible());
        QVERIFY(page->entryUnreachableText().isEmpty());
        QVERIFY(page->downloadUnreachableText().isEmpty());

        // A record without an entry.json has nothing to wait for.
        auto bare = CatalogApp(_server.BaseUrl(), u"y"_qs);
        // No entry address: loading is false straight after navigation.
        bare->EntryJsonUrl.clear();
        DataService::GetInstance().SetCurrentApp(bare);
        _frame->Navigate(PageTypes::AppPage);
        QVERIFY(!ContentOf<AppPage>(_frame.get())->loading());
    }

    // When the entry.json's server cannot be reached the page says that the description cannot be loaded and why,
    // and, when the package is on that server too, that Download would fail; a server that answers "not found"
    // has simply nothing more to say.
    void offlineStates_data()
    {
        // Each row gives how the entry's server behaves, where the package is, and whether the two
        // unreachable texts are expected.
        QTest::addColumn<int>("entry");             // 0: the server is down, else the status it answers
        QTest::addColumn<int>("package"); // 0 on the entry's server, 1 on a server that is up, 2 no address known
        QTest::addColumn<bool>("entryText");
        QTest::addColumn<bool>("downloadText");
        // Server down, with the package on it too: both texts.
        QTest::newRow("server down") << 0 << 0 << true << true;
        QTest::newRow("server down, package elsewhere") << 0 << 1 << true << false;
        // No package address at all is still expected to give the download text.
        QTest::newRow("server down, no package address") << 0 << 2 << true << true;
        QTest::newRow("server error") << 503 << 0 << true << true;
        // A 404 is an answer: neither text.
        QTest::newRow("not found") << 404 << 0 << false << false;
    }
    void offlineStates()
    {
        QFETCH(int, entry);
        QFETCH(int, package);
        QFETCH(bool, entryText);
        QFETCH(bool, downloadText);
        // A port that nobody listens on: every connection is refused.
        QString base = _server.BaseUrl();
        // A server is started only to get a free port, and it is destroyed, closing it, at the end
        // of this block; the address then points at a port with no listener.
        if (entry == 0) {
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            base = u"http://127.0.0.1:"_qs + QString::number(closed.serverPort());
        } else {
            // A server that answers with the row's status.
            _server.Route(u"/a/apps/x/entry.json"_qs, TestServer::Answer(entry, "{}"));
        }
        auto app = CatalogApp(base, u"x"_qs);
        if (package < 2)
            app->DownloadUrl = (package == 1 ? _server.BaseUrl() + u"/a/apps/x/"_qs : app->AppUrl) + u"x.appx"_qs;
        DataService::GetInstance().SetCurrentApp(app);
        auto* page = Open<AppPage>(PageTypes::AppPage);
        QVERIFY(page);
        QVERIFY(!page->loading());
        QCOMPARE(page->appName(), u"Catalog x"_qs);
        QCOMPARE(page->summary(), u"From the index"_qs);
        QCOMPARE(!page->entryUnreachableText().isEmpty(), entryText);
        if (entryText)
            QVERIFY2(page->entryUnreachableText().startsWith(
                         u"The full description cannot be loaded: 127.0.0.1 cannot be reached ("_qs),
                     qPrintable(page->entryUnreachableText()));
        QCOMPARE(page->downloadUnreachableText(),
                 downloadText ? u"Download needs 127.0.0.1, which cannot be reached now."_qs : QString());
        QVERIFY(page->downloadButtonEnabled()); // the connection may be back by the time it is tapped
        QVERIFY(_dialogs->Shown.isEmpty());
    }

    // A pinned repository's refused documents are said where they would have shown: the home page's status and
    // the details page; its page shows the key's id.
    void signedRepositoryPages()
    {
        // Reads a fixture file; a file that cannot be opened gives an empty array.
        auto fixture = [](const QString& name) {
            QFile file(u"" VELMORA_FIXTURES "/signed/"_qs + name);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        const QString url = _server.BaseUrl() + u"/s"_qs;
        const QByteArray keyFile = fixture(u"key.pub"_qs);
        // The index, its signature and the entry's signature are served as in the fixture.
        for (const QString& name : {u"index.json"_qs, u"index.json.minisig"_qs, u"apps/notes/entry.json.minisig"_qs})
            _server.Route(u"/s/"_qs + name, TestServer::Answer(200, fixture(u"repo/"_qs + name)));
        // The entry itself is altered after signing, so its signature no longer matches it.
        _server.Route(u"/s/apps/notes/entry.json"_qs,
                      TestServer::Answer(200, fixture(u"repo/apps/notes/entry.json"_qs).replace("Signed", "Evil!!")));
        UseRegistry({System()});

        // the settings page adds it only when its index verifies with the key it names, and pins that key
        _server.Route(u"/s/index.json.minisig"_qs, TestServer::Answer(200, fixture(u"repo/index.json.other.minisig"_qs)));
        auto* settings = Open<SettingsPage>(PageTypes::SettingsPage);
        QVERIFY(settings);
        settings->setRepositoryUrl(url);
        settings->addRepository();
        QVERIFY(WaitIdle(settings));
        // One dialog, naming the other key, and the registry unchanged.
        QCOMPARE(_dialogs->Shown.size(), 1);
        QVERIFY2(_dialogs->Shown.at(0).Content.contains(u"another key"_qs), qPrintable(_dialogs->Shown.at(0).Content));
        QCOMPARE(RegistryUrls(), QStringList{System()});
        // The matching signature now: the second addition succeeds with no new dialog.
        _server.Route(u"/s/index.json.minisig"_qs, TestServer::Answer(200, fixture(u"repo/index.json.minisig"_qs)));
        settings->setRepositoryUrl(url);
        settings->addRepository();
        QVERIFY(WaitIdle(settings));
        QCOMPARE(_dialogs->Shown.size(), 1);
        QCOMPARE(RegistryUrls(), (QStringList{System(), url}));
        // The pinned key is the second line of the key file.
        QCOMPARE(DataService::GetInstance().Repositories().Items().last()->PublicKey,
                 QString::fromLatin1(keyFile.split('\n').at(1)));

        // the details: the changed entry.json is refused and nothing of it shows
        const QList<AppItemPtr> apps = WaitFor(DataService::GetInstance().GetAppsFromRepositoryAsync(url));
        // The only application is the one whose entry was altered.
        QCOMPARE(apps.size(), 1);
        DataService::GetInstance().SetCurrentApp(apps.first());
        auto* details = Open<AppPage>(PageTypes::AppPage);
        QVERIFY(details);
        QVERIFY2(details->signatureRefusalText().startsWith(url + u"/apps/notes/entry.json was refused: "_qs),
                 qPrintable(details->signatureRefusalText()));
        // Nothing of the altered entry is shown.
        QVERIFY(!details->descriptionPlainText().contains(u"Evil"_qs));

        // the home page: a changed index.json is refused, and the status says so under the count
        _server.Route(u"/s/index.json"_qs,
                      TestServer::Answer(200, fixture(u"repo/index.json"_qs).replace("Notes", "Evil!")));
        DataService::GetInstance().ClearCache();
        auto* home = Open<HomePage>(PageTypes::HomePage);
        QVERIFY(home);
        QVERIFY(!home->featuredBannerVisible());
        const QStringList status = home->repoStatusText().split(u'\n');
        // only answering, verified repositories count as connected; the unreachable system repository and the
        // refused one are each named
        QVERIFY2(status.size() == 3, qPrintable(status.join(u'|')));
        QCOMPARE(status.at(0), u"Repositories connected: 0"_qs);
        QCOMPARE(status.at(1), System() + u" could not be reached"_qs);
        QVERIFY2(status.at(2).startsWith(url + u"/index.json was refused: "_qs), qPrintable(status.at(2)));

        // the repository's page
        _frame->Navigate(PageTypes::RepoPropsPage, QVariant::fromValue(DataService::GetInstance().Repositories().Items().last()));
        auto* props = ContentOf<RepoPropsPage>(_frame.get());
        QVERIFY(props && WaitIdle(props));
        // The key id shown is the end of the key file's first line, 16 characters long.
        QVERIFY(keyFile.split('\n').at(0).endsWith(props->keyId().toLatin1()));
        QCOMPARE(props->keyId().size(), 16);
    }

    // The fixed labels: Russian as they are in the Russian interface, English in the English one.
    void fixedLabels_data()
    {
        // Each row gives the view language and the two labels expected in it.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("appType");
        QTest::addColumn<QString>("installedVersion");
        QTest::newRow("Russian") << u"ru-RU"_qs << u"Тип приложения: uwp"_qs << u"Версия: 1.2"_qs;
        QTest::newRow("English") << u"en-US"_qs << u"App type: uwp"_qs << u"Version: 1.2"_qs;
    }
    void fixedLabels()
    {
        QFETCH(QString, language);
        ViewResourceLoader::SetViewTable(language);
        const auto restore = qScopeGuard([] { ViewResourceLoader::SetViewTable(u"en-US"_qs); });
        // An entry with only an app type, whose label is checked.
        _server.RouteJson(u"/a/apps/x/entry.json"_qs, J("{'app_type':'uwp'}"));
        DataService::GetInstance().SetCurrentApp(CatalogApp(_server.BaseUrl(), u"x"_qs));
        auto* page = Open<AppPage>(PageTypes::AppPage);
        QVERIFY(page);
        QTEST(page->appTypeText(), "appType");

        // A record registered with version 1.2, which the installed page's detail text shows.
        WaitFor(LocalAppsManager::RegisterInstalledAppAsync(u"a.notes"_qs, u"Notes"_qs, QString(), u"1.2"_qs, A(),
                                                            QString()));
        auto* installed = Open<InstalledAppPage>(PageTypes::InstalledAppPage);
        QVERIFY(installed);
        QAbstractItemModel* rows = installed->installedApps();
        QVERIFY(rows && rows->rowCount() == 1);
        // The installed row's text is read through the "detail" role.
        QTEST(rows->data(rows->index(0, 0), rows->roleNames().key("detail")).toString(), "installedVersion");
    }

    void detailsImageAddresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("address");
        // Spaces around an address are dropped; a capital scheme is kept as written; a relative
        // path becomes a file in the packaged resources; a malformed address gives no image.
        QTest::newRow("address") << u" https://example.org/i.png "_qs << u"https://example.org/i.png"_qs;
        QTest::newRow("capital scheme") << u"HTTP://EXAMPLE.ORG/i.png"_qs << u"HTTP://EXAMPLE.ORG/i.png"_qs;
        QTest::newRow("packaged file") << u"Assets/StoreLogo.png"_qs << u"qrc:/packaged/Assets/StoreLogo.png"_qs;
        QTest::newRow("malformed") << u"http://[x"_qs << QString();
    }

    void detailsImageAddresses()
    {
        QFETCH(QString, text);
        QTEST(AppPage::ImageAddress(text), "address");
        // Without an application folder the text is not combined, and the page shows it as named.
        auto app = std::make_shared<AppItem>();
        app->Name = u"Plain"_qs;
        app->Icon = text;
        DataService::GetInstance().SetCurrentApp(app);
        auto* page = Open<AppPage>(PageTypes::AppPage);
        QVERIFY(page);
        QTEST(page->appIcon(), "address");
        // No request: the page is expected to show these addresses without fetching anything from
        // the server.
        QVERIFY(_server.Requests().isEmpty());
    }

    void packagedFileIsOurs()
    {
        // The resource the packaged-file row points to exists in the build, so that address names
        // a real file.
        QVERIFY(QFile::exists(u":/packaged/Assets/StoreLogo.png"_qs));
    }

    void longDescription_data()
    {
        // Each row gives a description and whether it is expected to count as long.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isLong");
        const QString line80(80, u'x');
        QTest::newRow("empty") << QString() << false;
        // Six lines, however short, are long.
        QTest::newRow("six short lines") << u"a\nb\nc\nd\ne\nf"_qs << true;
        // One line: 401 characters is long, 400 is not.
        QTest::newRow("one line of 401") << QString(401, u'x') << true;
        QTest::newRow("one line of 400") << QString(400, u'x') << false;
        // Five lines of 80 are 404 characters with their breaks, yet not long; one more break
        // after them makes the text long.
        QTest::newRow("five lines of 80") << QStringList(5, line80).join(u'\n') << false;
        QTest::newRow("five lines and a break") << QStringList(5, line80).join(u'\n') + u'\n' << true;
        // Four lines, two of them blank, are not long.
        QTest::newRow("blank lines count") << u"a\n \n\nb"_qs << false;
    }

    void longDescription()
    {
        QFETCH(QString, text);
        QFETCH(bool, isLong);
        QCOMPARE(AppPage::HasLongDescription(text), isLong);
        // An empty description is only checked through the static function.
        if (text.isEmpty())
            return;
        auto app = std::make_shared<AppItem>();
        app->Description = text;
        DataService::GetInstance().SetCurrentApp(app);
        auto* page = Open<AppPage>(PageTypes::AppPage);
        QVERIFY(page);
        QCOMPARE(page->toggleDescriptionButtonVisible(), isLong);
        QCOMPARE(page->descriptionMaxLines(), 5);
        if (!isLong)
            return;
        QCOMPARE(page->toggleDescriptionButtonText(), u"Show more"_qs);
        // Kept to show that expanding changes only the line limit: the paragraphs are the same
        // list, not rendered again.
        const QVariantList paragraphs = page->descriptionParagraphs();
        page->toggleDescription();
        QCOMPARE(page->toggleDescriptionButtonText(), u"Show less"_qs);
        // Expanded, the limit is the largest int, 2147483647.
        QCOMPARE(page->descriptionMaxLines(), 2147483647);
        QCOMPARE(page->descriptionParagraphs(), paragraphs); // not rendered again
        page->toggleDescription();
        QCOMPARE(page->toggleDescriptionButtonText(), u"Show more"_qs);
        QCOMPARE(page->descriptionMaxLines(), 5);
    }

    // Text is cut at a character boundary: never between the two halves of a character outside the basic plane.
    void cutKeepsCharactersWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("prefix");
        // One character outside the basic plane, stored as two UTF-16 units.
        const QString smile = u"\U0001F600"_qs;
        // Length 2 stops before the pair; length 3 would end inside it, so the cut falls back to
        // 2; length 4 takes the whole pair.
        QTest::newRow("before the pair") << u"ab"_qs + smile << 2 << u"ab"_qs;
        QTest::newRow("inside the pair") << u"ab"_qs + smile << 3 << u"ab"_qs;
        QTest::newRow("after the pair") << u"ab"_qs + smile + u"c"_qs << 4 << u"ab"_qs + smile;
        // A length past the end gives the whole text.
        QTest::newRow("whole") << u"ab"_qs << 5 << u"ab"_qs;
        // A high half with no low half after it is not a pair, so cutting after it keeps it.
        QTest::newRow("a lone high half") << u"a"_qs + QChar(0xD83D) + u"bc"_qs << 2 << u"a"_qs + QChar(0xD83D);
    }
    void cutKeepsCharactersWhole()
    {
        QFETCH(QString, text);
        QFETCH(int, length);
        QTEST(ShownText::Prefix(text, length), "prefix");
    }

    // A description past the rendered bound is cut there without splitting a character.
    void hugeDescriptionIsCutBetweenCharacters()
    {
        auto app = std::make_shared<AppItem>();
        // The pair sits at positions Max − 1 and Max, so a cut at the bound would split it; the
        // text shown ends before it, with Max − 1 x's.
        app->Description = QString(AppPage::MaxRenderedDescription - 1, u'x') + u"\U0001F600 and more"_qs;
        DataService::GetInstance().SetCurrentApp(app);
        auto* page = Open<AppPage>(PageTypes::AppPage);
        QVERIFY(page);
        QVERIFY(page->descriptionCutTextVisible());
        const QString shown = page->descriptionPlainText();
        QVERIFY(!shown.isEmpty());
        QVERIFY2(!shown.back().isSurrogate(), qPrintable(QString::number(shown.back().unicode(), 16)));
        QCOMPARE(shown, QString(AppPage::MaxRenderedDescription - 1, u'x'));
    }

    void hugeDescriptionIsCut()
    {
        QString line = u"A line of a description that a repository made far too long, **again**.\n"_qs;
        QString text;
        // About 8 Mi characters (8 × 1024 × 1024 = 8388608) of repeated lines.
        text.reserve(8 * 1024 * 1024);
        while (text.size() < 8 * 1024 * 1024)
            text += line;
        auto app = std::make_shared<AppItem>();
        app->Description = text;
        DataService::GetInstance().SetCurrentApp(app);
        auto* page = Open<AppPage>(PageTypes::AppPage);
        QVERIFY(page);
        QVERIFY(page->descriptionCutTextVisible());
        QCOMPARE(ViewResourceLoader().GetString("DescriptionCutNote"),
                 u"The description is too long: only its beginning is shown."_qs);
        // Cut to the bound, but not below half of it.
        QVERIFY(page->descriptionPlainText().size() <= AppPage::MaxRenderedDescription);
        QVERIFY(page->descriptionPlainText().size() > AppPage::MaxRenderedDescription / 2);
        QVERIFY(page->summary().size() <= AppPage::MaxRenderedDescription);

        // The same record, now short: a new page opened on it shows no cut note.
        app->Description = u"Short"_qs;
        auto* again = Open<AppPage>(PageTypes::AppPage);
        QVERIFY(again);
        QVERIFY(!again->descriptionCutTextVisible());
    }

    // ---- Download

    void download_data()
    {
        // Each row gives the selected version's address, the package's status, the launcher's
        // result, the dialog answers, how the folder picker behaves, the dialog titles, the file
        // expected, and whether the application is recorded as installed.
        QTest::addColumn<QString>("address");      // of the selected version; {server} is the server
        QTest::addColumn<int>("package");          // answer: 200, 404
        QTest::addColumn<bool>("launch");          // what the launcher reports
        QTest::addColumn<QList<ScriptedDialogHost::Result>>("answers");
        QTest::addColumn<int>("picker");           // 0 a folder, 1 cancelled, 2 fails
        QTest::addColumn<QStringList>("dialogs");  // titles
        QTest::addColumn<QString>("file");         // downloaded into the local folder, or saved in the picked one
        QTest::addColumn<bool>("recorded");

        using R = ScriptedDialogHost::Result;
        const QList<R> none;
        // "%20" in the address becomes a space in the file name.
        QTest::newRow("installed") << u"{server}/pkg/My%20App.appx"_qs << 200 << true << none << 0 << QStringList{}
                                   << u"My App.appx"_qs << true;
        // An address ending in a slash gives no name, so a default one is used.
        QTest::newRow("folder address") << u"{server}/pkg/"_qs << 200 << true << none << 0 << QStringList{}
                                        << u"downloaded_app.appx"_qs << true;
        // (the name the address gives is no package's: refused at the hand-over)
        QTest::newRow("name in the query") << u"{server}/pkg/get?file=x.appx"_qs << 200 << true << none << 0
                                           << QStringList{u"┐( ˘_˘ )┌"_qs} << QString() << false;
        QTest::newRow("not found") << u"{server}/pkg/App.appx"_qs << 404 << true << none << 0
                                   << QStringList{u">_<"_qs} << QString() << false;
        // A relative address cannot be downloaded: the failure dialog, and nothing recorded.
        QTest::newRow("not an address") << u"pkg/App.appx"_qs << 200 << true << none << 0
                                        << QStringList{u">_<"_qs} << QString() << false;
        // The launcher refusing: the file was downloaded, but the application is not recorded.
        QTest::newRow("launch failed") << u"{server}/pkg/App.appx"_qs << 200 << false << none << 0
                                       << QStringList{u"┐( ˘_˘ )┌"_qs} << u"App.appx"_qs << false;
        // A .XAP package, the case not mattering, is offered for saving rather than launched:
        // declining keeps nothing, while accepting in the next row puts it in the picked folder.
        QTest::newRow("xap kept") << u"{server}/pkg/App.XAP"_qs << 200 << true << QList<R>{R::Secondary} << 0
                                  << QStringList{u"(¬‿¬)"_qs} << QString() << false;
        QTest::newRow("xap saved") << u"{server}/pkg/App.XAP"_qs << 200 << true << QList<R>{R::Primary} << 0
                                   << QStringList{u"(¬‿¬)"_qs, u"(＾▽＾)"_qs} << u"App.XAP"_qs << false;
        // Picker cancelled: no further dialog. Picker throwing, or a 404, gives a failure dialog.
        QTest::newRow("xap picker cancelled") << u"{server}/pkg/App.xap"_qs << 200 << true << QList<R>{R::Primary}
                                              << 1 << QStringList{u"(¬‿¬)"_qs} << QString() << false;
        QTest::newRow("xap picker failed") << u"{server}/pkg/App.xap"_qs << 200 << true << QList<R>{R::Primary}
                                           << 2 << QStringList{u"(¬‿¬)"_qs, u"(_　_|||)"_qs} << QString() << false;
        QTest::newRow("xap not found") << u"{server}/pkg/App.xap"_qs << 404 << true << QList<R>{R::Primary} << 0
                                       << QStringList{u"(¬‿¬)"_qs, u"(_　_|||)"_qs} << QString() << false;
    }

    void download()
    {
        QFETCH(QString, address);
        QFETCH(int, package);
        QFETCH(bool, launch);
        QFETCH(QList<ScriptedDialogHost::Result>, answers);
        QFETCH(int, picker);
        QFETCH(QStringList, dialogs);
        QFETCH(QString, file);
        QFETCH(bool, recorded);
        address.replace(u"{server}"_qs, _server.BaseUrl());
        // A 1000-byte body: the four signature bytes and 996 filler bytes.
        const QByteArray body = QByteArray("PK\x03\x04", 4) + QByteArray(996, 'p'); // a zip archive's start
        // Both the spaced and the encoded spelling are routed, so the answer does not depend on
        // how the path reaches the server.
        for (const QString& path : {u"/pkg/My App.appx"_qs, u"/pkg/My%20App.appx"_qs, u"/pkg/"_qs, u"/pkg/get"_qs,
                                    u"/pkg/App.appx"_qs, u"/pkg/App.XAP"_qs, u"/pkg/App.xap"_qs})
            _server.Route(path, TestServer::Answer(package, body));

        QStringList launched;
        // Records each path handed over and returns the row's result; as in OpenPackagePage, the
        // outer lambda returns the task of an immediately called coroutine.
        Launcher::SetHandler([&launched, launch](QString path) -> QCoro::Task<bool> {
            launched << path;
            return [](bool result) -> QCoro::Task<bool> { co_return result; }(launch);
        });
        QTemporaryDir pickedFolder;
        // Picker 2 throws when called, before any task exists; 0 returns the temporary folder and
        // 1 an empty text, which the page takes as cancelled.
        FolderPicker::SetHandler([picker, &pickedFolder]() -> QCoro::Task<QString> {
            if (picker == 2)
                throw Error(u"no picker"_qs);
            return [](QString folder) -> QCoro::Task<QString> { co_return folder; }(
                picker == 0 ? pickedFolder.path() : QString());
        });
        _dialogs->Answers = answers;

        auto app = CatalogApp(_server.BaseUrl(), u"x"_qs);
        app->EntryJsonUrl.clear();
        // Two versions; the page is expected to select 2.0, whose address is the row's.
        app->Versions = {AppVersionInfo{u"1.0"_qs, _server.BaseUrl() + u"/old.appx"_qs},
                         AppVersionInfo{u"2.0"_qs, address}};
        DataService::GetInstance().SetCurrentApp(app);
        auto* page = Open<AppPage>(PageTypes::AppPage);
        QVERIFY(page);
        QCOMPARE(page->SelectedVersion()->Version, u"2.0"_qs);
        page->downloadApp();
        QVERIFY(WaitIdle(page));

        QStringList titles = DialogTitles();
        QCOMPARE(titles, dialogs);
        // Whether the row's package is saved instead of launched, decided from the file name in
        // the address.
        const bool saving = PackageInstaller::IsXapPackage(PackageInstaller::FileNameFromAddress(address));
        if (!file.isEmpty()) {
            // A saved package is in the picked folder; an installed one wherever the pipeline keeps downloads,
            // which the launcher was handed.
            QCOMPARE(launched.size(), saving ? 0 : 1);
            // A saved package is looked for in the picked folder, an installed one at the path the
            // launcher received.
            const QString path = saving ? QDir(pickedFolder.path()).filePath(file) : launched.at(0);
            QCOMPARE(QFileInfo(path).fileName(), file);
            QVERIFY2(QFile::exists(path), qPrintable(path));
            // The whole 1000-byte body was written.
            QCOMPARE(QFile(path).size(), qint64(body.size()));
            if (saving)
                QCOMPARE(_dialogs->Shown.last().Content,
                         u"The file was saved to "_qs + QDir::toNativeSeparators(pickedFolder.path()));
        }
        if (saving)
            QVERIFY(launched.isEmpty());
        if (titles.contains(u">_<"_qs))
            QVERIFY(_dialogs->Shown.last().Content.startsWith(u"The package could not be downloaded: "_qs));
        // Only a launched package the launcher accepted is recorded, with the chosen version and
        // the record's repository and folder.
        const QList<TrackedApp> tracked = WaitFor(LocalAppsManager::LoadAppsAsync());
        QCOMPARE(tracked.size(), recorded ? 1 : 0);
        if (recorded) {
            QCOMPARE(tracked.at(0).Id, app->Id);
            QCOMPARE(tracked.at(0).InstalledVersion, u"2.0"_qs); // the chosen version
            QCOMPARE(tracked.at(0).RepositoryUrl, app->BaseUrl);
            QCOMPARE(tracked.at(0).AppUrl, app->AppUrl);
        }
        QVERIFY(!page->downloadProgressVisible());
        QVERIFY(page->downloadButtonEnabled());
        // The handlers capture locals by reference, so they are cleared before those locals go.
        Launcher::SetHandler({});
        FolderPicker::SetHandler({});
    }

    // The selected version's checksum: a package that does not match is deleted, nothing is launched or saved, and
    // the failure dialog names the checksum.
    void downloadChecksum_data()
    {
        // Each row gives the package name, whether the checksum matches, and the dialog titles.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("right");
        QTest::addColumn<QStringList>("dialogs"); // titles
        QTest::newRow("installed") << u"App.appx"_qs << true << QStringList{};
        QTest::newRow("refused") << u"App.appx"_qs << false << QStringList{u">_<"_qs};
        QTest::newRow("xap saved") << u"App.xap"_qs << true << QStringList{u"(¬‿¬)"_qs, u"(＾▽＾)"_qs};
        QTest::newRow("xap refused") << u"App.xap"_qs << false << QStringList{u"(¬‿¬)"_qs, u"(_　_|||)"_qs};
    }

    void downloadChecksum()
    {
        QFETCH(QString, name);
        QFETCH(bool, right);
        QFETCH(QStringList, dialogs);
        const QByteArray body = QByteArray("PK\x03\x04", 4) + QByteArray(996, 'p'); // a zip archive's start
        _server.Route(u"/pkg/"_qs + name, TestServer::Answer(200, body));
        QStringList launched;
        Launcher::SetHandler([&launched](QString path) -> QCoro::Task<bool> {
            launched << path;
            return []() -> QCoro::Task<bool> { co_return true; }();
        });
        QTemporaryDir pickedFolder;
        FolderPicker::SetHandler([&pickedFolder]() -> QCoro::Task<QString> {
            return [](QString folder) -> QCoro::Task<QString> { co_return folder; }(pickedFolder.path());
        });
        // Primary accepts saving in the xap rows.
        _dialogs->Answers = {ScriptedDialogHost::Result::Primary};

        auto app = CatalogApp(_server.BaseUrl(), u"x"_qs);
        app->EntryJsonUrl.clear();
        // The matching checksum is the body's SHA-256 in lower-case hex, 64 characters long.
        const QString sum = right ? QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex())
                                  : QString(64, u'0');
        // The third field of the selected version carries the checksum.
        app->Versions = {AppVersionInfo{u"1.0"_qs, _server.BaseUrl() + u"/old.appx"_qs},
                         AppVersionInfo{u"2.0"_qs, _server.BaseUrl() + u"/pkg/"_qs + name, sum}};
        DataService::GetInstance().SetCurrentApp(app);
        auto* page = Open<AppPage>(PageTypes::AppPage);
        QVERIFY(page);
        page->downloadApp();
        QVERIFY(WaitIdle(page));

        QCOMPARE(DialogTitles(), dialogs);
        const bool saving = PackageInstaller::IsXapPackage(name);
        // Hidden files are listed too, so a leftover partial file would fail these checks.
        const QStringList saved = QDir(pickedFolder.path()).entryList(QDir::Files | QDir::Hidden);
        const QStringList kept = QDir(LocalFolder::PackagesPath()).entryList(QDir::Files | QDir::Hidden);
        // Only a matching xap is in the picked folder, only a matching appx in the packages
        // folder; a mismatch leaves both empty.
        QCOMPARE(saved, saving && right ? QStringList{name} : QStringList{});
        QCOMPARE(kept, !saving && right ? QStringList{name} : QStringList{});
        QCOMPARE(launched.size(), !saving && right ? 1 : 0);
        QCOMPARE(WaitFor(LocalAppsManager::LoadAppsAsync()).size(), !saving && right ? 1 : 0);
        if (!right)
            QVERIFY2(_dialogs->Shown.last().Content.contains(u"SHA-256 checksum"_qs),
                     qPrintable(_dialogs->Shown.last().Content));
        Launcher::SetHandler({});
        FolderPicker::SetHandler({});
    }

    void downloadWithoutApplicationOrAddress()
    {
        // init left no current application, so this first download shows its own dialog.
        auto* page = Open<AppPage>(PageTypes::AppPage);
        QVERIFY(page);
        page->downloadApp();
        QVERIFY(WaitIdle(page));
        // An application with no address: the second dialog says so, with an OK button.
        auto app = std::make_shared<AppItem>();
        app->Name = u"No address"_qs;
        DataService::GetInstance().SetCurrentApp(app);
        page = Open<AppPage>(PageTypes::AppPage);
        page->downloadApp();
        QVERIFY(WaitIdle(page));
        QCOMPARE(DialogTitles(), (QStringList{u"(◑_◑)"_qs, u"(｡╯︵╰｡) "_qs}));
        QCOMPARE(_dialogs->Shown.at(1).Content, u"This application has no download address."_qs);
        QCOMPARE(_dialogs->Shown.at(1).PrimaryButtonText, u"OK"_qs);
    }

    // A package handed over whose record cannot be saved (the disk fills up): the page says why.
    void handedOverButNotRecordedIsTold()
    {
        // A record with a 600-character name makes the saved installed list over 600 bytes.
        WaitFor(LocalAppsManager::RegisterInstalledAppAsync(u"a.other"_qs, QString(600, u'n'), QString(), u"1.0"_qs,
                                                            A(), QString()));
        // A 100-byte package: four signature bytes and 96 filler.
        _server.Route(u"/pkg/Small.appx"_qs, TestServer::Answer(200, QByteArray("PK\x03\x04", 4) + QByteArray(96, 's')));
        QStringList launched;
        Launcher::SetHandler([&launched](QString path) -> QCoro::Task<bool> {
            launched << path;
            return []() -> QCoro::Task<bool> { co_return true; }();
        });
        auto app = CatalogApp(_server.BaseUrl(), u"x"_qs);
        app->EntryJsonUrl.clear();
        app->DownloadUrl = _server.BaseUrl() + u"/pkg/Small.appx"_qs;
        DataService::GetInstance().SetCurrentApp(app);
        auto* page = Open<AppPage>(PageTypes::AppPage);
        QVERIFY(page);
        {
            // The package (100 bytes) and a lock file fit; the installed list (over 600 bytes) does not.
            struct rlimit before {};
            getrlimit(RLIMIT_FSIZE, &before);
            const auto handler = signal(SIGXFSZ, SIG_IGN);
            struct rlimit small = before;
            // 400 bytes: the package and a lock file fit, the installed list does not.
            small.rlim_cur = 400;
            setrlimit(RLIMIT_FSIZE, &small);
            page->downloadApp();
        QVERIFY(WaitIdle(page));
            setrlimit(RLIMIT_FSIZE, &before);
            signal(SIGXFSZ, handler);
        }
        Launcher::SetHandler({});
        // The package was launched even though its record could not be saved.
        QCOMPARE(launched.size(), 1);
        QCOMPARE(DialogTitles(), QStringList{u"(⇀‸↼‶)"_qs});
        QVERIFY2(_dialogs->Shown.at(0).Content.contains(u"installed_apps.json"_qs), qPrintable(_dialogs->Shown.at(0).Content));
        // Only the earlier record remains.
        QCOMPARE(WaitFor(LocalAppsManager::LoadAppsAsync()).size(), 1);
        QVERIFY(page->downloadButtonEnabled());
    }

    void downloadProgress_data()
    {
        // Each row gives whether the server declares the length, and the steps of the bar
        // expected.
        QTest::addColumn<bool>("length");
        QTest::addColumn<QStringList>("states");
        // Without a declared length the bar never shows a value: it stays indeterminate while the body arrives.
        QTest::newRow("declared length") << true << QStringList{u"idle"_qs, u"busy"_qs, u"0"_qs, u"50"_qs,
                                                                u"100"_qs, u"busy"_qs, u"idle"_qs};
        QTest::newRow("no length") << false << QStringList{u"idle"_qs, u"busy"_qs, u"idle"_qs};
    }

    void downloadProgress()
    {
        QFETCH(bool, length);
        // A body of two buffers, its first four bytes replaced by the signature.
        TestServer::Response response = TestServer::Answer(
            200, QByteArray(2 * PackageInstaller::BufferSize, 'z').replace(0, 4, QByteArray("PK\x03\x04", 4)));
        response.OmitLength = !length;
        // 40000-byte parts 5 ms apart, so the page sees the body arrive in steps.
        response.ChunkSize = 40000;
        response.ChunkDelayMs = 5;
        int launches = 0;
        ProgressLog log;
        auto* page = OpenPackagePage(response, launches, log);
        QVERIFY(page);

        page->downloadApp();
        // The button is disabled at once, before the download has made any progress.
        QVERIFY(!page->downloadButtonEnabled());
        page->downloadApp(); // ignored while the first run goes on
        QVERIFY(WaitIdle(page));
        QTEST(log.States, "states");
        QVERIFY(!log.ButtonEnabled.first());
        QVERIFY(page->downloadButtonEnabled());
        QCOMPARE(launches, 1);
        // One request: the second call started no second download.
        QCOMPARE(_server.RequestCount(u"/pkg/Big.appx"_qs), 1);
        QVERIFY(_dialogs->Shown.isEmpty());
        Launcher::SetHandler({});
    }

    // A download says how far it is and how much there is: in one unit, in the view's language.
    void downloadSaysPercentAndSize_data()
    {
        QTest::addColumn<bool>("length");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("pattern"); // of every text shown while the package arrives
        QTest::addColumn<QString>("last");
        // Each row gives whether the length is declared, the view language, a pattern every shown
        // text must match, and the last text expected.
        QTest::newRow("declared length") << true << u"en-US"_qs << uR"(^\d{1,3}% · \d\.\d of 7\.4 MiB$)"_qs
                                         << u"100% · 7.4 of 7.4 MiB"_qs;
        // Russian uses a decimal comma and its own word between the two sizes.
        QTest::newRow("in Russian") << true << u"ru-RU"_qs << uR"(^\d{1,3}% · \d,\d из 7,4 MiB$)"_qs
                                    << u"100% · 7,4 из 7,4 MiB"_qs;
        // Without a length only the amount received is shown, in bytes, KiB or MiB.
        QTest::newRow("no length") << false << u"en-US"_qs << uR"(^\d+(\.\d)? (bytes|KiB|MiB) received$)"_qs
                                   << u"7.4 MiB received"_qs;
    }
    void downloadSaysPercentAndSize()
    {
        QFETCH(bool, length);
        QFETCH(QString, language);
        QFETCH(QString, pattern);
        ViewResourceLoader::SetViewTable(language);
        const auto restore = qScopeGuard([] { ViewResourceLoader::SetViewTable(u"en-US"_qs); });
        // 7.4 MiB, in parts, so that the page sees it arrive.
        QByteArray body(qint64(7.4 * 1024 * 1024), 'z');
        body.replace(0, 4, QByteArray("PK\x03\x04", 4));
        TestServer::Response response = TestServer::Answer(200, body);
        response.OmitLength = !length;
        // 512 KiB parts 5 ms apart.
        response.ChunkSize = 512 * 1024;
        response.ChunkDelayMs = 5;
        int launches = 0;
        ProgressLog log;
        auto* page = OpenPackagePage(response, launches, log);
        QVERIFY(page);
        QStringList texts;
        // Empty texts are skipped, so the list holds only texts shown while the bar is visible.
        connect(page, &AppPage::downloadProgressTextChanged, page, [&texts, page] {
            if (!page->downloadProgressText().isEmpty())
                texts << page->downloadProgressText();
        });
        page->downloadApp();
        QVERIFY(WaitIdle(page));
        QCOMPARE(launches, 1);
        // At least three texts, so the page reported progress during the download, not only at its
        // end.
        QVERIFY(texts.size() >= 3);
        const QRegularExpression shape(pattern);
        for (const QString& text : std::as_const(texts))
            QVERIFY2(shape.match(text).hasMatch(), qPrintable(text));
        QTEST(texts.constLast(), "last");
        QVERIFY(page->downloadProgressText().isEmpty()); // gone with the bar
        Launcher::SetHandler({});
    }

    // The details page knows the installed list: what is installed, and an update when the catalog offers a newer
    // version.
    void installedState_data()
    {
        // Each row gives the installed version, or empty for none, and the two texts expected.
        QTest::addColumn<QString>("installed"); // the installed list's version, or empty for none
        QTest::addColumn<QString>("installedText");
        QTest::addColumn<QString>("updateText");
        QTest::newRow("not installed") << QString() << QString() << QString();
        QTest::newRow("the offered version") << u"0.9"_qs << u"Installed: 0.9"_qs << QString();
        // 0.8.1 is older than the catalog's 0.9: an update is offered.
        QTest::newRow("an older version") << u"0.8.1"_qs << u"Installed: 0.8.1"_qs << u"Update to 0.9"_qs;
        // An installed version newer than the catalog's offers no update.
        QTest::newRow("a newer version") << u"1.0"_qs << u"Installed: 1.0"_qs << QString();
    }
    void installedState()
    {
        QFETCH(QString, installed);
        const AppItemPtr app = CatalogApp(_server.BaseUrl(), u"x"_qs);
        app->EntryJsonUrl.clear();
        if (!installed.isEmpty()) {
            // Another record comes first in the list, so the page has to find this application's
            // record by its id.
            TrackedApp other{u"a.other"_qs, u"Other"_qs, {}, u"5.0"_qs, app->BaseUrl, app->AppUrl, {}};
            TrackedApp record{app->Id, app->Name, {}, installed, app->BaseUrl, app->AppUrl, {}};
            WaitFor(LocalAppsManager::SaveAppsAsync({other, record}));
        }
        DataService::GetInstance().SetCurrentApp(app);
        auto* page = Open<AppPage>(PageTypes::AppPage);
        QVERIFY(page);
        QTEST(page->installedText(), "installedText");
        QTEST(page->updateButtonText(), "updateText");
        QVERIFY(page->handedOverText().isEmpty());
    }

    // A hand-over from the page, by the download button or the update button, is confirmed on the page itself (no
    // dialog), and the page then shows the version installed.
    void handOverIsConfirmedInPlace_data()
    {
        QTest::addColumn<bool>("update");
        QTest::newRow("download") << false;
        QTest::newRow("update") << true;
    }
    void handOverIsConfirmedInPlace()
    {
        QFETCH(bool, update);
        // A 64-byte package.
        const QByteArray package = QByteArray("PK\x03\x04", 4) + QByteArray(60, 'p');
        _server.Route(u"/a/apps/x/x_0.9.appx"_qs, TestServer::Answer(200, package));
        _server.RouteJson(u"/a/apps/x/entry.json"_qs,
                          R"({"versions":[{"version":"0.9","app_file":"x_0.9.appx"}]})");
        QStringList launched;
        Launcher::SetHandler([&launched](QString path) -> QCoro::Task<bool> {
            launched << path;
            return []() -> QCoro::Task<bool> { co_return true; }();
        });
        const AppItemPtr app = CatalogApp(_server.BaseUrl(), u"x"_qs);
        app->EntryJsonUrl.clear();
        app->DownloadUrl = app->AppUrl + u"x_0.9.appx"_qs;
        // In the update row the list holds version 0.8, so an update to 0.9 is offered.
        if (update)
            WaitFor(LocalAppsManager::SaveAppsAsync(
                {TrackedApp{app->Id, app->Name, {}, u"0.8"_qs, app->BaseUrl, app->AppUrl, {}}}));
        DataService::GetInstance().SetCurrentApp(app);
        auto* page = Open<AppPage>(PageTypes::AppPage);
        QVERIFY(page);
        QCOMPARE(page->updateButtonText(), update ? u"Update to 0.9"_qs : QString());
        if (update)
            page->updateApp();
        else
            page->downloadApp();
        QVERIFY(WaitIdle(page));
        QCOMPARE(launched.size(), 1);
        QVERIFY(_dialogs->Shown.isEmpty());
        // The hand-over is said on the page; the installed text then shows 0.9 and the update
        // offer is gone.
        QCOMPARE(page->handedOverText(), u"Handed to the system's installer."_qs);
        QCOMPARE(page->installedText(), u"Installed: 0.9"_qs);
        QVERIFY(page->updateButtonText().isEmpty());
        QVERIFY(page->downloadButtonEnabled());
        Launcher::SetHandler({});
    }

    // Cancel during a download: the page returns to idle with no dialog, nothing stays or is recorded, and the next
    // download works.
    void downloadCancel()
    {
        // 300000 bytes in 1000-byte parts 20 ms apart, about 6 s in all, so the download is still
        // running when it is cancelled.
        TestServer::Response slow = TestServer::Answer(200, QByteArray(300000, 'z'));
        slow.ETag = "\"big\"";
        slow.ChunkSize = 1000;
        slow.ChunkDelayMs = 20;
        int launches = 0;
        ProgressLog log;
        auto* page = OpenPackagePage(slow, launches, log);
        QVERIFY(page);

        page->downloadApp();
        // Waits until some bytes have arrived, so the cancel lands during the transfer.
        QTRY_VERIFY(page->downloadJob() && page->downloadJob()->Received() > 0);
        QVERIFY(page->downloadJob()->IsCancellable());
        QVERIFY(page->downloadProgressVisible());
        page->cancelDownload();
        QVERIFY(WaitIdle(page));
        QCOMPARE(page->downloadJob()->GetStatus(), PackageDownload::Status::Cancelled);
        QVERIFY(!page->downloadProgressVisible());
        QCOMPARE(log.States.constLast(), u"idle"_qs);
        QVERIFY(page->downloadButtonEnabled());
        QVERIFY(_dialogs->Shown.isEmpty());
        QCOMPARE(launches, 0);
        // No file is left in the packages folder, hidden ones included, and nothing is recorded.
        QCOMPARE(QDir(LocalFolder::PackagesPath()).entryList(QDir::Files | QDir::Hidden), QStringList());
        QVERIFY(WaitFor(LocalAppsManager::LoadAppsAsync()).isEmpty());

        // A small package now, so the next download finishes and is recorded.
        _server.Route(u"/pkg/Big.appx"_qs, TestServer::Answer(200, QByteArray(1000, 'z').replace(0, 4, QByteArray("PK\x03\x04", 4))));
        page->downloadApp();
        QVERIFY(WaitIdle(page));
        QCOMPARE(page->downloadJob()->GetStatus(), PackageDownload::Status::Done);
        QCOMPARE(launches, 1);
        QVERIFY(_dialogs->Shown.isEmpty());
        QCOMPARE(WaitFor(LocalAppsManager::LoadAppsAsync()).size(), 1);
        Launcher::SetHandler({});
    }

    // ---- Installed applications

    void installedWithoutApplications()
    {
        // An empty list of cached updates, whereas updatesSectionSpeaksBeforeAndAfterACheck
        // forgets them to reach the not-checked state.
        UpdateChecker::SetCachedUpdates({});
        auto* page = Open<InstalledAppPage>(PageTypes::InstalledAppPage);
        QVERIFY(page);
        QVERIFY(page->noAppsTextVisible());
        QCOMPARE(page->installedApps()->rowCount(), 0);
        QVERIFY(!page->updatesListVisible());
        QVERIFY(!page->progressRingActive());
        QVERIFY(!page->updatesStatusIsNotice());
        // A check with nothing installed.
        page->checkForUpdates();
        QVERIFY(WaitIdle(page));
        // Nothing to update is a notice in place, not a dialog.
        QVERIFY(_dialogs->Shown.isEmpty());
        QVERIFY(page->updatesStatusTextVisible());
        QVERIFY(page->updatesStatusIsNotice());
        QCOMPARE(page->updatesStatusText(), u"All applications are up to date."_qs);
        QVERIFY(page->checkUpdatesButtonEnabled());
        QVERIFY(!page->progressRingActive());
    }

    // The updates section says what it knows: not checked yet, then nothing to update after a check.
    void updatesSectionSpeaksBeforeAndAfterACheck()
    {
        // No cached result: the section shows the not-checked text.
        UpdateChecker::ForgetCachedUpdates();
        auto* page = Open<InstalledAppPage>(PageTypes::InstalledAppPage);
        QVERIFY(page);
        QVERIFY(page->updatesStatusTextVisible());
        QCOMPARE(page->updatesStatusText(), ViewResourceLoader().GetString("UpdatesNotCheckedText"));
        QVERIFY(!page->updatesStatusText().isEmpty());
        page->checkForUpdates();
        QVERIFY(WaitIdle(page));
        QVERIFY(page->updatesStatusTextVisible());
        QCOMPARE(page->updatesStatusText(), u"All applications are up to date."_qs);
        // a later visit knows the check was made
        auto* again = Open<InstalledAppPage>(PageTypes::InstalledAppPage);
        QCOMPARE(again->updatesStatusText(), u"All applications are up to date."_qs);
        // and after a restart (nothing found in this run yet), when it was made
        const QDateTime checkedAt = Preferences::LastUpdateCheckTime();
        QVERIFY(checkedAt.isValid());
        QVERIFY(qAbs(checkedAt.secsTo(QDateTime::currentDateTimeUtc())) < 600);
        // Forgetting the cached result again stands for a restart: the page then falls back to the
        // stored time, in the locale's short format.
        UpdateChecker::ForgetCachedUpdates();
        auto* restarted = Open<InstalledAppPage>(PageTypes::InstalledAppPage);
        QVERIFY2(restarted->updatesStatusText().startsWith(u"Last checked "_qs), qPrintable(restarted->updatesStatusText()));
        QVERIFY(restarted->updatesStatusText().contains(QLocale().toString(checkedAt.toLocalTime(), QLocale::ShortFormat)));
    }

    void checkAndSingleUpdate_data()
    {
        // Each row gives the entry, the package's status, the launcher's result, and the failure
        // dialog's title, text start and button (an empty title means installed).
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<int>("package"); // status of the package's answer
        QTest::addColumn<bool>("launch");
        QTest::addColumn<QString>("title"); // empty: installed
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("button");

        // Versions 1.0 and 2.0; 2.0's file is the routed chess_2.appx.
        const QByteArray entry = J("{'versions':[{'version':'1.0','app_file':'old.appx'},"
                                   "{'version':'2.0','app_file':'chess_2.appx'}]}");
        QTest::newRow("installed") << entry << 200 << true << QString() << QString() << QString();
        // The entry offers "2.00", not the catalog's "2.0": no package for the version.
        QTest::newRow("no package for the version")
            << J("{'versions':[{'version':'2.00','app_file':'x.appx'}]}") << 200 << true << u"┐(￣ヘ￣;)┌"_qs
            << u"The repository offers no package for this version."_qs << u"OK"_qs;
        QTest::newRow("package not found") << entry << 404 << true << u"╮( ˘ ､ ˘ )╭"_qs
                                           << u"The update could not be installed.\n"_qs << u"ОК"_qs;
        QTest::newRow("launch failed") << entry << 200 << false << u"(_　_|||)"_qs
                                       << u"The update package could not be opened."_qs << u"OK"_qs;
    }

    void checkAndSingleUpdate()
    {
        QFETCH(QByteArray, entry);
        QFETCH(int, package);
        QFETCH(bool, launch);
        QFETCH(QString, title);
        QFETCH(QString, content);
        QFETCH(QString, button);
        // Chess's latest is 2.0 against its installed 1.0; Notes's latest equals what is
        // installed, so only Chess is offered. {a} is replaced with Alpha's address below.
        const QByteArray index = J("{'packages':{'a.chess':{'latest_version':'2.0','app_url':'{a}/apps/chess/'},"
                                   "'a.notes':{'latest_version':'1.0'}}}");
        _server.RouteJson(u"/a/index.json"_qs, QByteArray(index).replace("{a}", A().toUtf8()));
        _server.RouteJson(u"/a/apps/chess/entry.json"_qs, entry);
        // A 500-byte package with the signature bytes first.
        _server.Route(u"/a/apps/chess/chess_2.appx"_qs, TestServer::Answer(package, QByteArray(500, 'c').replace(0, 4, QByteArray("PK\x03\x04", 4))));
        UpdateChecker::SetCachedUpdates({});
        // Chess is installed at 1.0 with its folder; Notes at 1.0.
        WaitFor(LocalAppsManager::RegisterInstalledAppAsync(u"a.chess"_qs, u"Chess"_qs, QString(), u"1.0"_qs, A(),
                                                            A() + u"/apps/chess/"_qs));
        WaitFor(LocalAppsManager::RegisterInstalledAppAsync(u"a.notes"_qs, u"Notes"_qs, QString(), u"1.0"_qs, A(),
                                                            A() + u"/apps/notes"_qs));
        int launches = 0;
        QString launchedFile;
        Launcher::SetHandler([&launches, &launchedFile, launch](QString path) -> QCoro::Task<bool> {
            ++launches;
            launchedFile = path;
            return [](bool result) -> QCoro::Task<bool> { co_return result; }(launch);
        });

        auto* page = Open<InstalledAppPage>(PageTypes::InstalledAppPage);
        QVERIFY(page);
        QVERIFY(!page->noAppsTextVisible());
        QCOMPARE(page->installedApps()->rowCount(), 2);
        page->checkForUpdates();
        QVERIFY(WaitIdle(page));
        QVERIFY(_dialogs->Shown.isEmpty());
        QVERIFY(page->updatesListVisible());
        QCOMPARE(page->updates()->rowCount(), 1);
        const auto update = *page->updates()->At(0);
        // The update row reads installed version ➔ offered version.
        QCOMPARE(update.VersionProgress(), u"1.0 ➔ 2.0"_qs);
        QCOMPARE(UpdateChecker::CachedUpdates()->size(), 1);

        // The row is marked updating as soon as the call is made.
        page->installUpdate(0);
        // its button is disabled while it runs
        QVERIFY(page->updates()->index(0).data(UpdateListModel::UpdatingRole).toBool());
        QVERIFY(WaitIdle(page));
        QCOMPARE(page->updates()->UpdatingCount(), 0);
        QVERIFY(!page->progressRingActive());
        const QList<TrackedApp> tracked = WaitFor(LocalAppsManager::LoadAppsAsync());
        if (title.isEmpty()) {
            QVERIFY(_dialogs->Shown.isEmpty());
            QVERIFY(!page->updatesListVisible());
            QCOMPARE(page->updates()->rowCount(), 0);
            // After the update, Chess's record is the last of the list, with 2.0.
            QCOMPARE(tracked.constLast().Id, u"a.chess"_qs);
            QCOMPARE(tracked.constLast().InstalledVersion, u"2.0"_qs);
            QCOMPARE(page->installedApps()->At(1)->InstalledVersion, u"2.0"_qs);
            // The launched file is the downloaded 500-byte package.
            QCOMPARE(QFileInfo(launchedFile).fileName(), u"chess_2.appx"_qs);
            QCOMPARE(QFile(launchedFile).size(), qint64(500));
            // The installed update is not offered again when the page opens next.
            QVERIFY(UpdateChecker::CachedUpdates()->isEmpty());
            auto* again = Open<InstalledAppPage>(PageTypes::InstalledAppPage);
            QVERIFY(!again->updatesListVisible());
        } else {
            QCOMPARE(DialogTitles(), QStringList{title});
            QVERIFY2(_dialogs->Shown.at(0).Content.startsWith(content), qPrintable(_dialogs->Shown.at(0).Content));
            QCOMPARE(_dialogs->Shown.at(0).PrimaryButtonText, button);
            // A failure leaves Chess at 1.0 and the update remembered.
            QCOMPARE(tracked.at(0).InstalledVersion, u"1.0"_qs);
            QVERIFY(page->updatesListVisible());
            QCOMPARE(UpdateChecker::CachedUpdates()->size(), 1);
            // Reopened, the page lists the remembered update again.
            auto* again = Open<InstalledAppPage>(PageTypes::InstalledAppPage);
            QVERIFY(again->updatesListVisible());
            QCOMPARE(again->updates()->rowCount(), 1);
        }
        // The no-package row and the package-failure rows launch nothing; the others launch once,
        // the launch-failed row included.
        QCOMPARE(launches, title.startsWith(u"┐"_qs) || package != 200 ? 0 : 1);
        Launcher::SetHandler({});
        UpdateChecker::SetCachedUpdates({});
    }

    // Cancel beside a running update: it stops with no dialog, the update stays offered and nothing is recorded.
    void singleUpdateCancel()
    {
        // Only Chess is listed, with 2.0 on offer.
        const QByteArray index = J("{'packages':{'a.chess':{'latest_version':'2.0','app_url':'{a}/apps/chess/'}}}");
        _server.RouteJson(u"/a/index.json"_qs, QByteArray(index).replace("{a}", A().toUtf8()));
        _server.RouteJson(u"/a/apps/chess/entry.json"_qs, J("{'versions':[{'version':'2.0','app_file':'chess_2.appx'}]}"));
        // 300000 bytes in 1000-byte parts 20 ms apart, slow enough to cancel midway.
        TestServer::Response slow = TestServer::Answer(200, QByteArray(300000, 'c'));
        slow.ChunkSize = 1000;
        slow.ChunkDelayMs = 20;
        _server.Route(u"/a/apps/chess/chess_2.appx"_qs, slow);
        UpdateChecker::SetCachedUpdates({});
        WaitFor(LocalAppsManager::RegisterInstalledAppAsync(u"a.chess"_qs, u"Chess"_qs, QString(), u"1.0"_qs, A(),
                                                            A() + u"/apps/chess/"_qs));
        int launches = 0;
        Launcher::SetHandler([&launches](QString) -> QCoro::Task<bool> {
            ++launches;
            return []() -> QCoro::Task<bool> { co_return true; }();
        });
        auto* page = Open<InstalledAppPage>(PageTypes::InstalledAppPage);
        QVERIFY(page);
        page->checkForUpdates();
        QVERIFY(WaitIdle(page));
        QCOMPARE(page->updates()->rowCount(), 1);

        // The download the row's progress bar and Cancel button follow.
        const auto downloadAt = [page](int row) {
            return page->updates()->index(row).data(UpdateListModel::DownloadRole).value<PackageDownload*>();
        };
        QVERIFY(!downloadAt(0));
        page->installUpdate(0);
        // Waits until the row's download has received bytes.
        QTRY_VERIFY(downloadAt(0) && downloadAt(0)->Received() > 0);
        PackageDownload* job = downloadAt(0);
        QVERIFY(job->IsActive());
        page->cancelUpdate(0);
        QVERIFY(WaitIdle(page));
        // After cancelling, the row has no download and no updating mark, and is still offered.
        QVERIFY(!downloadAt(0));
        QCOMPARE(page->updates()->UpdatingCount(), 0);
        QVERIFY(!page->updates()->index(0).data(UpdateListModel::UpdatingRole).toBool());
        QVERIFY(_dialogs->Shown.isEmpty());
        QCOMPARE(launches, 0);
        QCOMPARE(page->updates()->rowCount(), 1);
        QCOMPARE(WaitFor(LocalAppsManager::LoadAppsAsync()).at(0).InstalledVersion, u"1.0"_qs);
        QCOMPARE(QDir(LocalFolder::PackagesPath()).entryList(QDir::Files | QDir::Hidden), QStringList());
        Launcher::SetHandler({});
        UpdateChecker::SetCachedUpdates({});
    }

    void forgetAsksFirst()
    {
        // Three registrations with two ids leave two records, Chess and Notes.
        for (const char* id : {"a.chess", "a.notes", "a.chess"})
            WaitFor(LocalAppsManager::RegisterInstalledAppAsync(QString::fromLatin1(id), u"Chess"_qs, QString(),
                                                                u"1.0"_qs, A(), QString()));
        // Registering replaces a record with the same identifier: write the duplicate directly.
        QList<TrackedApp> apps = WaitFor(LocalAppsManager::LoadAppsAsync());
        // The last record is appended again, giving three rows with one id twice.
        apps.append(apps.constLast());
        WaitFor(LocalAppsManager::SaveAppsAsync(apps));
        auto* page = Open<InstalledAppPage>(PageTypes::InstalledAppPage);
        QVERIFY(page);
        QCOMPARE(page->installedApps()->rowCount(), 3);

        _dialogs->Answers = {ScriptedDialogHost::Result::Secondary};
        // Cancel first: all three rows stay.
        page->forgetApp(1);
        QVERIFY(WaitIdle(page));
        QCOMPARE(page->installedApps()->rowCount(), 3);
        // The second try finds no scripted answer left, and the test expects it to forget. Row 1
        // is a Chess row, and both Chess records go, leaving only Notes.
        page->forgetApp(1);
        QVERIFY(WaitIdle(page));
        QCOMPARE(DialogTitles(), (QStringList{u"【・_・?】"_qs, u"【・_・?】"_qs}));
        QVERIFY(_dialogs->Shown.at(0).Content.contains(u"Chess"_qs));
        // The button names the action, and Cancel is the default.
        QCOMPARE(_dialogs->Shown.at(0).PrimaryButtonText, u"Forget"_qs);
        QCOMPARE(_dialogs->Shown.at(0).SecondaryButtonText, u"Cancel"_qs);
        QVERIFY(_dialogs->Shown.at(0).Destructive);
        QCOMPARE(page->installedApps()->rowCount(), 1);
        QCOMPARE(page->installedApps()->At(0)->Id, u"a.notes"_qs);
        QVERIFY(!page->progressRingActive());

    }

    // A list that cannot be saved (the disk fills up) keeps the record, and the page says why.
    void forgetThatCannotBeSavedIsTold()
    {
        // Two records with 600-character names, so the list left after removing one is still over
        // 600 bytes.
        for (const char* id : {"a.chess", "a.notes"})
            WaitFor(LocalAppsManager::RegisterInstalledAppAsync(QString::fromLatin1(id), QString(600, u'n'), QString(),
                                                                u"1.0"_qs, A(), QString()));
        auto* page = Open<InstalledAppPage>(PageTypes::InstalledAppPage);
        QVERIFY(page);
        QVERIFY(WaitIdle(page));
        QCOMPARE(page->installedApps()->rowCount(), 2);
        {
            // A lock file fits; the list left (over 600 bytes) does not.
            struct rlimit before {};
            getrlimit(RLIMIT_FSIZE, &before);
            const auto handler = signal(SIGXFSZ, SIG_IGN);
            // The guard restores the limit and the handler on every exit, including a failed
            // QTRY's early return.
            const auto restore = qScopeGuard([before, handler] {
                setrlimit(RLIMIT_FSIZE, &before);
                signal(SIGXFSZ, handler);
            });
            struct rlimit small = before;
            small.rlim_cur = 400;
            setrlimit(RLIMIT_FSIZE, &small);
            page->forgetApp(0);
            // (the forgetting runs once the question is answered: the limit stays until it has failed)
            QTRY_COMPARE(_dialogs->Shown.size(), 2);
        }
        QVERIFY(WaitIdle(page));
        QCOMPARE(DialogTitles(), (QStringList{u"【・_・?】"_qs, u"(⇀‸↼‶)"_qs}));
        QVERIFY2(_dialogs->Shown.at(1).Content.startsWith(u"Error: "_qs), qPrintable(_dialogs->Shown.at(1).Content));
        // Both records are still saved.
        QCOMPARE(WaitFor(LocalAppsManager::LoadAppsAsync()).size(), 2);
    }

    void viewDetailsOfATrackedApplication_data()
    {
        // Each row gives the tracked folder address and the entry.json address expected from it.
        QTest::addColumn<QString>("appUrl");
        QTest::addColumn<QString>("entry");
        QTest::newRow("folder") << u"{a}/apps/x/"_qs << u"{a}/apps/x/entry.json"_qs;
        // A folder without a trailing slash gets one before entry.json.
        QTest::newRow("no slash") << u"{a}/apps/x"_qs << u"{a}/apps/x/entry.json"_qs;
        // No folder: no entry address, so the page shows the tracked name.
        QTest::newRow("none") << QString() << QString();
    }

    void viewDetailsOfATrackedApplication()
    {
        QFETCH(QString, appUrl);
        QFETCH(QString, entry);
        appUrl.replace(u"{a}"_qs, A());
        entry.replace(u"{a}"_qs, A());
        // An entry whose title replaces the tracked name when its address is known.
        _server.RouteJson(u"/a/apps/x/entry.json"_qs, J("{'title':'From the entry','app_type':'uwp'}"));
        WaitFor(LocalAppsManager::RegisterInstalledAppAsync(u"a.x"_qs, u"Tracked"_qs, u"http://i/icon.png"_qs,
                                                            u"1.0"_qs, A(), appUrl));
        auto* page = Open<InstalledAppPage>(PageTypes::InstalledAppPage);
        QVERIFY(page);
        page->viewAppDetails(0);
        auto* details = ContentOf<AppPage>(_frame.get());
        QVERIFY(WaitIdle(details));
        const AppItemPtr app = DataService::GetInstance().CurrentApp();
        QCOMPARE(app->Id, u"a.x"_qs);
        QCOMPARE(app->EntryJsonUrl, entry);
        // The icon comes from the installed record.
        QCOMPARE(app->Icon, u"http://i/icon.png"_qs);
        QCOMPARE(details->appName(), entry.isEmpty() ? u"Tracked"_qs : u"From the entry"_qs);
    }

    // An installed application whose repository's list is held opens with the catalog's record: its summary at
    // once, not only the installed list's name and icon.
    void detailsOfATrackedApplicationUseTheCatalogsRecord()
    {
        // Alpha's list is loaded first, so the service holds the catalog record the details page
        // uses.
        QCOMPARE(WaitFor(DataService::GetInstance().GetAppsFromRepositoryAsync(A())).size(), 4);
        WaitFor(LocalAppsManager::RegisterInstalledAppAsync(u"a.chess"_qs, u"Chess"_qs, QString(), u"1.0"_qs, A(),
                                                            A() + u"/apps/chess/"_qs));
        auto* page = Open<InstalledAppPage>(PageTypes::InstalledAppPage);
        QVERIFY(page);
        page->viewAppDetails(0);
        QVERIFY(ContentOf<AppPage>(_frame.get()));
        const AppItemPtr app = DataService::GetInstance().CurrentApp();
        QCOMPARE(app->Id, u"a.chess"_qs);
        // The summary from Alpha's index, which the installed record does not carry.
        QCOMPARE(app->Summary, u"Classic board game"_qs);
    }

    void rowsAreStriped()
    {
        // Rows from -1 to 5: odd rows get white at alpha 20, even rows none. In C++ -1 % 2 is -1,
        // so row -1 is transparent too.
        for (int row = -1; row < 6; ++row)
            QCOMPARE(InstalledAppPage::ContainerBackground(row),
                     row % 2 == 1 ? QColor(255, 255, 255, 20) : QColor(Qt::transparent));
    }
};

// QTEST_MAIN supplies main, creating the application object and running every test slot; the moc
// include is needed because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestAppPages)
#include "tst_apppages.moc"
