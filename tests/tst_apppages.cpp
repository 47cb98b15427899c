// The content pages' view-models against a loopback repository: home, category, search, repository properties and
// settings, with a scripted dialog host.

#include "App.h"
#include "AppPage.h"
#include "CategoryPage.h"
#include "HomePage.h"
#include "PageTypes.h"
#include "Platform/AppRestart.h"
#include "Platform/ApplicationLanguages.h"
#include "Platform/Async.h"
#include "Platform/Error.h"
#include "Platform/LocalFolder.h"
#include "Platform/LocalSettings.h"
#include "Platform/PackageVersion.h"
#include "Platform/ViewResourceLoader.h"
#include "RepoPropsPage.h"
#include "SearchPage.h"
#include "Services/Catalog/DataService.h"
#include "Services/Settings/Preferences.h"
#include "SettingsPage.h"

#include "AppTestSupport.h"
#include "RegistryFixture.h"
#include "ScriptedDialogHost.h"
#include "TestEnvironment.h"
#include "TestServer.h"

#include <QFile>
#include <QTest>

#include <memory>

using namespace Velmora;
using namespace Velmora::Platform;

namespace {

// Repository A: three games and a tool; repository B offers Chess again.
const QByteArray IndexA = J("{'repo_name':'Alpha','creator':'Alpha team','last_updated':'2026-01-02','packages':{"
                            "'a.chess':{'title':'Chess','category':'games','author':'knightworks',"
                            "'summary':'Classic board game','app_type':'uwp'},"
                            "'a.checkers':{'title':'Checkers','category':'games','summary':'Jump the pieces',"
                            "'app_type':'uwp'},"
                            "'a.sudoku':{'title':'Sudoku','category':'games','app_type':'uwp'},"
                            "'a.notes':{'title':'Notes','category':'tools','app_type':'uwp'}}}");
const QByteArray IndexB = J("{'repo_name':'Beta','creator':'b','last_updated':'x','packages':{"
                            "'b.chess':{'title':'Chess','category':'games','author':'Knightworks Ltd',"
                            "'app_type':'winrt'}}}");

CategoryData Games()
{
    return CategoryData{u"0"_qs, u"games"_qs, u"Games"_qs, DataService::GetCategoryGlyph(u"games"_qs)};
}

QString Setting(const char* key)
{
    const auto value = LocalSettings::Get(QString::fromLatin1(key));
    if (!value)
        return u"absent"_qs;
    if (const bool* flag = std::get_if<bool>(&*value))
        return *flag ? u"true"_qs : u"false"_qs;
    return u"text:"_qs + std::get<QString>(*value);
}

} // namespace

class TestAppPages : public QObject
{
    Q_OBJECT

private:
    TestServer _server;
    std::unique_ptr<TestEnvironment> _environment;
    std::unique_ptr<ScriptedDialogHost> _dialogs;
    std::unique_ptr<Frame> _frame;

    QString A() const { return _server.BaseUrl() + u"/a"_qs; }
    QString B() const { return _server.BaseUrl() + u"/b"_qs; }
    QString System() const { return _server.BaseUrl() + u"/system"_qs; }

    // Shows a page in a fresh frame and waits for its arrival to finish.
    template <typename T>
    T* Open(const QString& type, const QVariant& parameter = QVariant())
    {
        _frame->Navigate(type, parameter);
        T* page = ContentOf<T>(_frame.get());
        return WaitIdle(page) ? page : nullptr;
    }

    QStringList DialogTitles() const
    {
        QStringList titles;
        for (const ContentDialog& dialog : _dialogs->Shown)
            titles << dialog.Title;
        return titles;
    }

private Q_SLOTS:
    void initTestCase()
    {
        App::RegisterPageTypes();
        DataService::SetDefaultRepoUrl(System());
        // As at the application's start: the view keeps the language it started with.
        ViewResourceLoader::SetViewTable(u"en-US"_qs);
    }

    void init()
    {
        _environment = std::make_unique<TestEnvironment>();
        _dialogs = std::make_unique<ScriptedDialogHost>();
        _frame = std::make_unique<Frame>();
        _server.Clear();
        _server.RouteJson(u"/a/index.json"_qs, IndexA);
        _server.RouteJson(u"/b/index.json"_qs, IndexB);
        UseRegistry({A(), B()});
        DataService::GetInstance().SetCurrentApp(nullptr);
        AppRestart::SetHandler({});
        PackageVersion::SetVersionTextForTesting(std::nullopt);
    }

    void cleanup()
    {
        _frame.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // ---- Home

    void homeFeaturing_data()
    {
        QTest::addColumn<QByteArray>("index");
        QTest::addColumn<bool>("hideAll");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<bool>("banner");
        QTest::addColumn<QString>("status");

        const QString count = u"Repositories connected: 1"_qs;
        const QString error = u"Could not load the repositories. Check the connection and try again."_qs;
        QTest::newRow("one application")
            << J("{'packages':{'x':{'title':'Only','summary':'Short','description':'Long','app_url':'apps/only',"
                 "'icon':'icon.png'}}}")
            << false << u"Only"_qs << u"Short"_qs << u"/r/apps/only/icon.png"_qs << true << count;
        QTest::newRow("no summary") << J("{'packages':{'x':{'title':'Only','description':'Long text'}}}") << false
                                    << u"Only"_qs << u"Long text"_qs << QString() << true << count;
        QTest::newRow("malformed icon") << J("{'packages':{'x':{'title':'Only','summary':'S','icon':'http://[x'}}}")
                                        << false << u"Only"_qs << u"S"_qs << QString() << false << error;
        QTest::newRow("every type hidden") << J("{'packages':{'x':{'title':'Only','app_type':'uwp'}}}") << true
                                           << QString() << QString() << QString() << false << count;
        QTest::newRow("unreachable") << QByteArray() << false << QString() << QString() << QString() << false
                                     << count;
    }

    void homeFeaturing()
    {
        QFETCH(QByteArray, index);
        QFETCH(bool, hideAll);
        QFETCH(QString, icon);
        if (!index.isEmpty())
            _server.RouteJson(u"/r/index.json"_qs, index);
        UseRegistry({_server.BaseUrl() + u"/r"_qs});
        if (hideAll) {
            for (const char* key :
                 {Preferences::ShowAppTypeSilverlight, Preferences::ShowAppTypeWinRT, Preferences::ShowAppTypeUWP})
                LocalSettings::Set(QString::fromLatin1(key), false);
        }

        auto* home = Open<HomePage>(PageTypes::HomePage);
        QVERIFY(home);
        QTEST(home->FeaturedAppName->Text(), "name");
        QTEST(home->FeaturedAppSummary->Text(), "summary");
        QCOMPARE(home->FeaturedAppIcon->Source(), icon.isEmpty() ? QString() : _server.BaseUrl() + icon);
        QTEST(home->FeaturedBanner->IsVisible(), "banner");
        QTEST(home->RepoStatusText->Text(), "status");
        QVERIFY(!home->LoadingRing->IsActive());
    }

    void homeBannerOpensTheFeaturedApplication()
    {
        UseRegistry({_server.BaseUrl() + u"/none"_qs});
        auto* empty = Open<HomePage>(PageTypes::HomePage);
        QVERIFY(empty);
        empty->FeaturedBanner_Tapped(); // nothing featured: nothing happens
        QCOMPARE(_frame->SourcePageType(), PageTypes::HomePage);

        UseRegistry({A(), B()});
        auto* home = Open<HomePage>(PageTypes::HomePage);
        QVERIFY(home);
        const AppItemPtr featured = home->FeaturedApp();
        QVERIFY(featured);
        QCOMPARE(home->FeaturedAppName->Text(), featured->Name);
        QCOMPARE(home->RepoStatusText->Text(), u"Repositories connected: 2"_qs);
        home->featuredBannerTapped();
        QVERIFY(ContentOf<AppPage>(_frame.get()));
        QCOMPARE(DataService::GetInstance().CurrentApp(), featured);
    }

    // ---- Category

    void categoryFilter()
    {
        auto* page = Open<CategoryPage>(PageTypes::CategoryPage, QVariant::fromValue(Games()));
        QVERIFY(page);
        QCOMPARE(ShownNames(page->AppsListView->Items()),
                 (QStringList{u"Chess"_qs, u"Checkers"_qs, u"Sudoku"_qs, u"Chess"_qs}));
        QVERIFY(!page->LoadingRing->IsActive());

        const QList<std::pair<QString, QStringList>> steps{
            {u"  CH "_qs, {u"Chess"_qs, u"Checkers"_qs, u"Chess"_qs}},
            {u"board"_qs, {}}, // only in a summary
            {u"sudoku"_qs, {u"Sudoku"_qs}},
            {u"   "_qs, {u"Chess"_qs, u"Checkers"_qs, u"Sudoku"_qs, u"Chess"_qs}},
        };
        const int requests = _server.Requests().size();
        for (const auto& [text, names] : steps) {
            page->SearchTextBox->SetText(text);
            QCOMPARE(ShownNames(page->AppsListView->Items()), names);
        }
        QCOMPARE(_server.Requests().size(), requests); // the filter never asks the service
    }

    void categoryWithoutCategoryStaysEmpty()
    {
        auto* page = Open<CategoryPage>(PageTypes::CategoryPage, QVariant(u"games"_qs));
        QVERIFY(page);
        page->SearchTextBox->SetText(u"ch"_qs);
        QVERIFY(!page->AppsListView->HasItemsSource());
        QVERIFY(_server.Requests().isEmpty());
    }

    void listClickOpensExactlyThatRecord()
    {
        auto* page = Open<CategoryPage>(PageTypes::CategoryPage, QVariant::fromValue(Games()));
        QVERIFY(page);
        const AppItemPtr second = page->AppsListView->ItemAt(1).value<AppItemPtr>();
        page->appsListViewItemClick(1);
        QVERIFY(ContentOf<AppPage>(_frame.get()));
        QCOMPARE(DataService::GetInstance().CurrentApp(), second);
        // The list shows the catalog's own records: what the details page changes shows in the list too.
        const QList<AppItemPtr> cached = WaitFor(DataService::GetInstance().GetAppsFromRepositoryAsync(A()));
        QVERIFY(cached.contains(second));

        auto* search = Open<SearchPage>(PageTypes::SearchPage);
        search->SearchTextBox->SetText(u"notes"_qs);
        QVERIFY(WaitIdle(search));
        search->SearchResultsList_ItemClick(QVariant(u"not an application"_qs));
        QCOMPARE(_frame->SourcePageType(), PageTypes::SearchPage);
        search->searchResultsListItemClick(0);
        QCOMPARE(DataService::GetInstance().CurrentApp()->Name, u"Notes"_qs);
    }

    // ---- Search

    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("noResults");
        QTest::newRow("spaces around") << u"  sudoku  "_qs << QStringList{u"Sudoku"_qs} << false;
        QTest::newRow("only spaces") << u"   "_qs << QStringList{} << true;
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
        QVERIFY(!page->NoResultsText->IsVisible());
        page->SearchTextBox->SetText(text);
        QVERIFY(WaitIdle(page));
        QCOMPARE(ShownNames(page->SearchResultsList->Items()), names);
        QCOMPARE(page->SearchResultsList->HasItemsSource(), !text.trimmed().isEmpty());
        QTEST(page->NoResultsText->IsVisible(), "noResults");
    }

    void searchOnEnterOnly()
    {
        auto* page = Open<SearchPage>(PageTypes::SearchPage);
        QVERIFY(page);
        page->SearchTextBox->SetText(u"notes"_qs);
        QVERIFY(WaitIdle(page));
        const QAbstractItemModel* first = page->SearchResultsList->ItemsSource();

        page->SearchTextBox_KeyDown(65); // another key
        QVERIFY(WaitIdle(page));
        QCOMPARE(page->SearchResultsList->ItemsSource(), first);

        page->searchTextBoxKeyDown(SearchPage::VirtualKeyEnter); // the same search again
        QVERIFY(WaitIdle(page));
        QVERIFY(page->SearchResultsList->ItemsSource() != first);
        QCOMPARE(ShownNames(page->SearchResultsList->Items()), QStringList{u"Notes"_qs});
    }

    void slowEarlierSearchDoesNotReplaceTheNewerResult()
    {
        auto* page = Open<SearchPage>(PageTypes::SearchPage);
        QVERIFY(page);
        TestServer::Response slow;
        slow.Body = IndexA;
        slow.DelayMs = 1500; // long enough for the newer search to finish first
        _server.Route(u"/a/index.json"_qs, slow);
        page->SearchTextBox->SetText(u"che"_qs); // waits for the slow answer
        QTRY_COMPARE(_server.RequestCount(u"/a/index.json"_qs), 1);
        _server.RouteJson(u"/a/index.json"_qs, IndexA);
        page->SearchTextBox->SetText(u"chess"_qs); // answered at once
        QVERIFY(WaitIdle(page));
        QCOMPARE(ShownNames(page->SearchResultsList->Items()), (QStringList{u"Chess"_qs, u"Chess"_qs}));
    }

    // ---- Repository properties

    void repositoryProperties_data()
    {
        QTest::addColumn<QString>("storedCreator");
        QTest::addColumn<TestServer::Response>("answer");
        QTest::addColumn<QString>("creator");
        QTest::addColumn<QString>("lastUpdated");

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

        QTest::newRow("refreshed") << QString() << json("{'creator':'Fresh','last_updated':'today'}") << u"Fresh"_qs
                                   << u"today"_qs;
        QTest::newRow("empty creator is shown") << u"Old"_qs << json("{'creator':'','last_updated':'t'}")
                                                << QString() << u"t"_qs;
        QTest::newRow("other types keep the stored texts")
            << u"Old"_qs << json("{'creator':5,'last_updated':null}") << u"Old"_qs << u"Не указано"_qs;
        QTest::newRow("not found") << QString() << missing << u"Could not load"_qs << u"Could not load"_qs;
        QTest::newRow("not an object") << u"Old"_qs << notObject << u"Could not load"_qs << u"Could not load"_qs;
    }

    void repositoryProperties()
    {
        QFETCH(QString, storedCreator);
        QFETCH(TestServer::Response, answer);
        _server.Route(u"/p/index.json"_qs, answer);
        auto repository = std::make_shared<Repository>(
            Repository{_server.BaseUrl() + u"/p"_qs, u"P"_qs, storedCreator, QString()});

        _frame->Navigate(PageTypes::RepoPropsPage, QVariant::fromValue(repository));
        auto* page = ContentOf<RepoPropsPage>(_frame.get());
        QVERIFY(page);
        // Until the refresh answers, the stored texts (or the placeholder) show.
        QCOMPARE(page->RepositoryUrlTextBlock->Text(), repository->Url);
        QCOMPARE(page->CreatorTextBlock->Text(), storedCreator.isEmpty() ? u"Не указано"_qs : storedCreator);
        QCOMPARE(page->LastUpdatedTextBlock->Text(), u"Не указано"_qs);

        QVERIFY(WaitIdle(page));
        QTEST(page->CreatorTextBlock->Text(), "creator");
        QTEST(page->LastUpdatedTextBlock->Text(), "lastUpdated");
        QCOMPARE(page->RepositoryUrlTextBlock->Text(), repository->Url);
        QCOMPARE(repository->Creator, storedCreator); // only displayed, never stored
    }

    void repositoryPropertiesFetchAfreshEachVisit()
    {
        const QVariant repository = QVariant::fromValue(DataService::GetInstance().Repositories().At(0));
        QVERIFY(Open<RepoPropsPage>(PageTypes::RepoPropsPage, repository));
        QVERIFY(Open<RepoPropsPage>(PageTypes::RepoPropsPage, repository));
        QStringList queries;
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
        UseRegistry({A(), System() + suffix});
        RepositoryCollection& registry = DataService::GetInstance().Repositories();
        auto* page = Open<RepoPropsPage>(PageTypes::RepoPropsPage, QVariant::fromValue(registry.At(1)));
        QVERIFY(page);
        WaitFor(page->DeleteRepoButton_Click());
        QCOMPARE(DialogTitles(), QStringList{u"(￣▽￣)"_qs});
        QCOMPARE(_dialogs->Shown.at(0).Content, u"The system repository cannot be removed."_qs);
        QCOMPARE(_dialogs->Shown.at(0).PrimaryButtonText, u"OK"_qs);
        QCOMPARE(RegistryUrls(), (QStringList{A(), System() + suffix}));
    }

    void removingARepositoryGoesBackToTheList()
    {
        auto* settings = Open<SettingsPage>(PageTypes::SettingsPage);
        QVERIFY(settings);
        settings->repositoriesListBoxItemClick(1);
        auto* page = ContentOf<RepoPropsPage>(_frame.get());
        QVERIFY(WaitIdle(page));
        page->deleteRepoButtonClick();
        QVERIFY(WaitIdle(page));
        QVERIFY(_dialogs->Shown.isEmpty());
        auto* back = ContentOf<SettingsPage>(_frame.get());
        QVERIFY(back);
        QCOMPARE(back->RepositoriesListBox->Count(), 1);
        QCOMPARE(back->RepositoriesListBox->ItemAt(0).value<RepositoryPtr>()->Url, A());
        QVERIFY(!QString::fromUtf8(LocalFolder::ReadText(u"repositories.json"_qs)).contains(B()));
    }

    // ---- Settings

    void openingSettingsWritesNothing()
    {
        LocalSettings::Reload();
        auto* page = Open<SettingsPage>(PageTypes::SettingsPage);
        QVERIFY(page);
        QVERIFY(page->SilverlightCheckBox->IsChecked() && page->WinRTCheckBox->IsChecked() &&
                page->UwpCheckBox->IsChecked());
        QVERIFY(!page->BackgroundUpdateToggle->IsChecked());
        QCOMPARE(page->LanguageComboBox->SelectedValue(), QVariant(u"en-US"_qs));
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
        LocalSettings::Set(QString::fromLatin1(Preferences::ShowAppTypeWinRT), u"false"_qs); // a text: default
        LocalSettings::Set(QString::fromLatin1(Preferences::AppLanguage), u"ru-RU"_qs);
        const QByteArray before = LocalFolder::ReadText(u"settings.json"_qs);
        auto* page = Open<SettingsPage>(PageTypes::SettingsPage);
        QVERIFY(page);
        QVERIFY(page->BackgroundUpdateToggle->IsChecked());
        QVERIFY(page->WinRTCheckBox->IsChecked());
        QCOMPARE(page->LanguageComboBox->SelectedIndex(), 0);
        QCOMPARE(LocalFolder::ReadText(u"settings.json"_qs), before);
        QVERIFY(_dialogs->Shown.isEmpty());

        page->BackgroundUpdateToggle->SetIsChecked(false);
        QCOMPARE(Setting(Preferences::BackgroundUpdateCheckEnabled), u"false"_qs);
    }

    void oneTypeBoxWritesAllThreeAndClearsTheCaches()
    {
        DataService& service = DataService::GetInstance();
        WaitFor(service.SearchAppsAsync(QString()));
        QCOMPARE(_server.RequestCount(u"/a/index.json"_qs), 1);

        auto* page = Open<SettingsPage>(PageTypes::SettingsPage);
        QVERIFY(page);
        page->WinRTCheckBox->SetIsChecked(false);
        QCOMPARE(Setting(Preferences::ShowAppTypeSilverlight), u"true"_qs);
        QCOMPARE(Setting(Preferences::ShowAppTypeWinRT), u"false"_qs);
        QCOMPARE(Setting(Preferences::ShowAppTypeUWP), u"true"_qs);

        const QList<AppItemPtr> apps = WaitFor(service.SearchAppsAsync(QString()));
        QCOMPARE(_server.RequestCount(u"/a/index.json"_qs), 2); // read again: the caches were cleared
        QCOMPARE(apps.size(), 4);                                 // B's winrt Chess is hidden
    }

    void clearCache()
    {
        WaitFor(DataService::GetInstance().SearchAppsAsync(QString()));
        auto* page = Open<SettingsPage>(PageTypes::SettingsPage);
        QVERIFY(page);
        WaitFor(page->ClearCacheButton_Click());
        QCOMPARE(DialogTitles(), QStringList{u"(o^▽^o)"_qs});
        QCOMPARE(_dialogs->Shown.at(0).Content, u"The cache was cleared."_qs);
        WaitFor(DataService::GetInstance().SearchAppsAsync(QString()));
        QCOMPARE(_server.RequestCount(u"/a/index.json"_qs), 2);
        QCOMPARE(RegistryUrls(), (QStringList{A(), B()}));
    }

    void addRepository_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("content"); // of the one dialog; empty: no dialog
        QTest::addColumn<QStringList>("registry");

        const QStringList unchanged{u"/a"_qs, u"/b"_qs};
        QTest::newRow("spaces only") << u"   "_qs << u"Enter the address of a repository."_qs << unchanged;
        QTest::newRow("other scheme") << u"ftp://127.0.0.1/c"_qs
                                      << u"A repository address starts with http:// or https://."_qs << unchanged;
        QTest::newRow("capital scheme") << u"HTTP://127.0.0.1/c"_qs
                                        << u"A repository address starts with http:// or https://."_qs << unchanged;
        QTest::newRow("already added") << u" {server}/a/index.json "_qs
                                       << u"Error: Репозиторий уже добавлен"_qs << unchanged;
        QTest::newRow("not a repository")
            << u"{server}/nothing"_qs
            << u"Error: Ошибка при добавлении репозитория: "_qs << unchanged;
        QTest::newRow("added at the end") << u"  {server}/c/  "_qs << QString()
                                          << QStringList{u"/a"_qs, u"/b"_qs, u"/c"_qs};
    }

    void addRepository()
    {
        QFETCH(QString, url);
        QFETCH(QString, content);
        QFETCH(QStringList, registry);
        _server.RouteJson(u"/c/index.json"_qs, J("{'repo_name':'Gamma','creator':'g','last_updated':'1'}"));
        url.replace(u"{server}"_qs, _server.BaseUrl());
        auto* page = Open<SettingsPage>(PageTypes::SettingsPage);
        QVERIFY(page);
        _server.ResetCounts();

        page->RepositoryUrlTextBox->SetText(url);
        page->addRepositoryButtonClick();
        QVERIFY(WaitIdle(page));

        if (content.isEmpty()) {
            QVERIFY(_dialogs->Shown.isEmpty());
            QCOMPARE(page->RepositoryUrlTextBox->Text(), QString());
        } else {
            QCOMPARE(DialogTitles(), QStringList{u"(⇀‸↼‶)"_qs});
            QVERIFY2(_dialogs->Shown.at(0).Content.startsWith(content), qPrintable(_dialogs->Shown.at(0).Content));
            QCOMPARE(page->RepositoryUrlTextBox->Text(), url); // the entered address stays
        }
        if (!url.contains(u"://127.0.0.1:"_qs) || content.contains(u"уже"_qs))
            QVERIFY(_server.Requests().isEmpty()); // refused before any request

        QStringList shown;
        for (int i = 0; i < page->RepositoriesListBox->Count(); ++i)
            shown << page->RepositoriesListBox->ItemAt(i).value<RepositoryPtr>()->Url.mid(_server.BaseUrl().size());
        QCOMPARE(shown, registry);
    }

    void secondAddWhileOneRunsIsIgnored()
    {
        // Enter pressed again (or the button clicked) while the first addition still waits for the network.
        TestServer::Response slow;
        slow.Body = J("{'repo_name':'Gamma','creator':'g','last_updated':'1'}");
        slow.DelayMs = 200;
        _server.Route(u"/c/index.json"_qs, slow);
        auto* page = Open<SettingsPage>(PageTypes::SettingsPage);
        QVERIFY(page);

        page->RepositoryUrlTextBox->SetText(_server.BaseUrl() + u"/c"_qs);
        page->addRepositoryButtonClick();
        QVERIFY(!page->AddRepositoryButton->IsEnabled());
        page->addRepositoryButtonClick();
        QVERIFY(WaitIdle(page));

        QVERIFY(page->AddRepositoryButton->IsEnabled());
        QVERIFY(_dialogs->Shown.isEmpty());
        QCOMPARE(_server.RequestCount(u"/c/index.json"_qs), 1);
        QCOMPARE(RegistryUrls(), (QStringList{A(), B(), _server.BaseUrl() + u"/c"_qs}));
    }

    void language_data()
    {
        QTest::addColumn<QString>("saved"); // AppLanguage before
        QTest::addColumn<int>("choice");    // 0 Russian, 1 English
        QTest::addColumn<ScriptedDialogHost::Result>("answer");
        QTest::addColumn<int>("restart"); // -1: the restart throws; otherwise an AppRestartFailureReason
        QTest::addColumn<QStringList>("dialogs");
        QTest::addColumn<int>("restarts");
        QTest::addColumn<QString>("stored");

        using R = ScriptedDialogHost::Result;
        const int pending = int(AppRestartFailureReason::RestartPending);
        const QString restartTitle = u"(ᵔ◡ᵔ)"_qs;
        // The saved choice selects Russian, but English is still the language in use: choosing it changes nothing.
        QTest::newRow("same language") << u"ru-RU"_qs << 1 << R::Primary << pending << QStringList{} << 0
                                       << u"text:ru-RU"_qs;
        QTest::newRow("later") << QString() << 0 << R::Secondary << pending << QStringList{restartTitle} << 0 << u"text:ru-RU"_qs;
        QTest::newRow("restart") << QString() << 0 << R::Primary << pending << QStringList{restartTitle} << 1 << u"text:ru-RU"_qs;
        QTest::newRow("restart refused")
            << QString() << 0 << R::Primary << int(AppRestartFailureReason::Other)
            << QStringList{restartTitle, u"(¬_¬”)|The application could not be restarted. The language changes at "
                                         u"the next start."_qs}
            << 1 << u"text:ru-RU"_qs;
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
        QCOMPARE(page->LanguageComboBox->SelectedIndex(), saved.isEmpty() ? 1 : 0);
        page->LanguageComboBox->SetSelectedIndex(choice);
        QVERIFY(WaitIdle(page));

        QStringList shown;
        for (const ContentDialog& dialog : _dialogs->Shown) {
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
        if (!dialogs.isEmpty())
            QCOMPARE(ApplicationLanguages::PrimaryLanguageOverride(), u"ru-RU"_qs);
        ApplicationLanguages::SetPrimaryLanguageOverride(QString());
    }

    void versionText_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("text");
        QTest::newRow("four parts") << u"1.2.3.0"_qs << u"1.2.3.0 (Public Beta)"_qs;
        QTest::newRow("unreadable") << u"1.x"_qs << QString();
    }

    void versionText()
    {
        QFETCH(QString, version);
        PackageVersion::SetVersionTextForTesting(version);
        auto* page = Open<SettingsPage>(PageTypes::SettingsPage);
        QVERIFY(page);
        QTEST(page->VersionTextBlock->Text(), "text");
    }
};

QTEST_MAIN(TestAppPages)
#include "tst_apppages.moc"
