#include "MainPage.h"

#include "NavigationItem.h"
#include "PageTypes.h"
#include "Platform/ShownText.h"
#include "Shell/DialogHost.h"
#include "Platform/LocalFolder.h"
#include "Platform/ResourceLoader.h"
#include "Services/Catalog/DataService.h"
#include "Services/Settings/Preferences.h"
#include "Services/Updates/UpdateNotifier.h"

#include <QCoreApplication>

#include <QPointer>

namespace Velmora {

using namespace Platform;

namespace {

MainPage::BackgroundCheckStarter& Starter()
{
    static MainPage::BackgroundCheckStarter starter;
    return starter;
}

QString Glyph(char16_t codePoint)
{
    return QString(QChar(codePoint));
}

} // namespace

MainPage::MainPage()
    : Page(PageTypes::MainPage),
      RootSplitView(new SplitViewElement(QStringLiteral("RootSplitView"), this)),
      SystemNavigationListView(new ListElement(QStringLiteral("SystemNavigationListView"), this)),
      SettingsNavigationListView(new ListElement(QStringLiteral("SettingsNavigationListView"), this)),
      CategoriesNavigationListView(new ListElement(QStringLiteral("CategoriesNavigationListView"), this)),
      ContentFrame(new Frame(QStringLiteral("ContentFrame"), this)),
      LoadingRing(new RingElement(QStringLiteral("LoadingRing"), this)),
      TitleTextBlock(new TextElement(QStringLiteral("TitleTextBlock"), this))
{
    connect(ContentFrame, &Frame::Navigated, this, &MainPage::ContentFrame_Navigated);

    const QString home = loader.GetString("MenuHome");
    const QString search = loader.GetString("MenuSearch");
    const QString downloads = loader.GetString("MenuDownloads");
    const QString settings = loader.GetString("MenuSettings");
    SystemNavigationListView->SetItems(QList<NavigationItem>{
        {Glyph(0xE80F), home, PageTypes::HomePage},
        {Glyph(0xE11A), search, PageTypes::SearchPage},
        {Glyph(0xE118), downloads, PageTypes::InstalledAppPage},
    });
    SettingsNavigationListView->SetItems(QList<NavigationItem>{
        {Glyph(0xE713), settings, PageTypes::SettingsPage},
    });
    // A slow first load shows the title of the page it leads to at once, not an empty bar.
    TitleTextBlock->SetText(home);
}

MainPage::~MainPage()
{
    QObject::disconnect(_backRequested);
}

QString MainPage::HamburgerButtonName() const
{
    return loader.GetString("HamburgerButtonName");
}

QString MainPage::BackButtonName() const
{
    return loader.GetString("BackButtonName");
}

void MainPage::OnNavigatedTo(const NavigationEventArgs& e)
{
    Page::OnNavigatedTo(e);
    Run(OnNavigatedToAsync());
}

QCoro::Task<> MainPage::OnNavigatedToAsync()
{
    QPointer<MainPage> self(this);
    _dataService = &DataService::GetInstance();
    try {
        LoadingRing->SetIsActive(true);
        LoadingRing->SetIsVisible(true);
        co_await _dataService->InitializeAsync();
        if (!self)
            co_return;
        // The pane and the home page come up with the first repositories that answer; the categories of the
        // others join as they arrive, so that a slow or failing repository holds back only itself.
        DataService::PartialCategories partial = [self](const QList<CategoryData>& arrived) {
            if (!self)
                return;
            self->CategoriesNavigationListView->SetItems(arrived);
            self->ShowHomePage();
        };
        const QList<CategoryData> categories = co_await _dataService->GetCategoriesAsync(std::move(partial));
        if (!self)
            co_return;
        CategoriesNavigationListView->SetItems(categories);
        // Only a stored boolean true starts the check; a text, even "true", does not.
        if (Preferences::IsBackgroundUpdateCheckEnabled())
            StartBackgroundUpdateCheck();
    } catch (const std::exception&) {
        // The shell still comes up: the category list stays as it is and the home page is shown.
    }
    if (!self)
        co_return;
    ShowHomePage();
    QObject::disconnect(_backRequested);
    _backRequested = connect(&SystemNavigationManager::GetForCurrentView(), &SystemNavigationManager::BackRequested,
                             this, &MainPage::MainPage_BackRequested);
    UpdateBackButtonVisibility();

    // A damaged file of the local folder was kept aside while starting: the user is told once.
    const QStringList keptAside = LocalFolder::TakeKeptAsideReports();
    if (!keptAside.isEmpty())
        co_await DialogHost::Current().Show(QStringLiteral("(⊙_⊙)"), keptAside.join(QStringLiteral("\n\n")),
                                            ResourceLoader::GetString(QStringLiteral("OkButton")));
}

void MainPage::ShowHomePage()
{
    LoadingRing->SetIsActive(false);
    LoadingRing->SetIsVisible(false);
    if (!ContentFrame->Content()) {
        ContentFrame->Navigate(PageTypes::HomePage);
        SystemNavigationListView->SetSelectedIndex(0);
    }
}

void MainPage::OnNavigatedFrom(const NavigationEventArgs& e)
{
    Page::OnNavigatedFrom(e);
    QObject::disconnect(_backRequested);
}

void MainPage::HamburgerButton_Click()
{
    RootSplitView->SetIsPaneOpen(!RootSplitView->IsPaneOpen());
}

void MainPage::NavigateFromPane(const QVariant& clickedItem)
{
    if (clickedItem.metaType() == QMetaType::fromType<NavigationItem>())
        ContentFrame->Navigate(clickedItem.value<NavigationItem>().TargetPageType);
    RootSplitView->SetIsPaneOpen(false);
}

void MainPage::SystemNavigationListView_ItemClick(const QVariant& clickedItem)
{
    CategoriesNavigationListView->SetSelectedIndex(-1);
    SettingsNavigationListView->SetSelectedIndex(-1);
    NavigateFromPane(clickedItem);
}

void MainPage::SettingsNavigationListView_ItemClick(const QVariant& clickedItem)
{
    CategoriesNavigationListView->SetSelectedIndex(-1);
    SystemNavigationListView->SetSelectedIndex(-1);
    NavigateFromPane(clickedItem);
}

void MainPage::CategoriesNavigationListView_ItemClick(const QVariant& clickedItem)
{
    if (clickedItem.metaType() != QMetaType::fromType<CategoryData>())
        return;
    SystemNavigationListView->SetSelectedIndex(-1);
    SettingsNavigationListView->SetSelectedIndex(-1);
    ContentFrame->Navigate(PageTypes::CategoryPage, clickedItem);
    RootSplitView->SetIsPaneOpen(false);
}

void MainPage::systemNavigationListViewItemClick(int index)
{
    SystemNavigationListView->SetSelectedIndex(index);
    SystemNavigationListView_ItemClick(SystemNavigationListView->ItemAt(index));
}

void MainPage::settingsNavigationListViewItemClick(int index)
{
    SettingsNavigationListView->SetSelectedIndex(index);
    SettingsNavigationListView_ItemClick(SettingsNavigationListView->ItemAt(index));
}

void MainPage::categoriesNavigationListViewItemClick(int index)
{
    CategoriesNavigationListView->SetSelectedIndex(index);
    CategoriesNavigationListView_ItemClick(CategoriesNavigationListView->ItemAt(index));
}

void MainPage::ContentFrame_Navigated(const NavigationEventArgs& e)
{
    const QString& page = e.SourcePageType;
    if (page == PageTypes::HomePage || page == PageTypes::SearchPage || page == PageTypes::InstalledAppPage ||
        page == PageTypes::SettingsPage)
        ContentFrame->ClearBackStack();

    UpdateBackButtonVisibility();
    SyncPaneSelection(e);

    if (page == PageTypes::HomePage) {
        TitleTextBlock->SetText(loader.GetString("MenuHome"));
    } else if (page == PageTypes::CategoryPage) {
        TitleTextBlock->SetText(e.Parameter.metaType() == QMetaType::fromType<CategoryData>()
                                    ? ShownText::Name(e.Parameter.value<CategoryData>().Name)
                                    : QStringLiteral("Категория"));
    } else if (page == PageTypes::SearchPage) {
        TitleTextBlock->SetText(loader.GetString("MenuSearch"));
    } else if (page == PageTypes::InstalledAppPage) {
        TitleTextBlock->SetText(loader.GetString("MenuDownloads"));
    } else if (page == PageTypes::SettingsPage) {
        TitleTextBlock->SetText(loader.GetString("MenuSettings"));
    } else if (page == PageTypes::RepoPropsPage) {
        const RepositoryPtr repository = e.Parameter.metaType() == QMetaType::fromType<RepositoryPtr>()
                                             ? e.Parameter.value<RepositoryPtr>()
                                             : RepositoryPtr();
        TitleTextBlock->SetText(repository && !repository->Name.isEmpty() ? ShownText::Name(repository->Name)
                                                                          : QStringLiteral("Репозиторий"));
    }
}

void MainPage::SyncPaneSelection(const NavigationEventArgs& e)
{
    // The pane marks the page the content shows, however it got there (the pane, a link or going back); a page
    // the pane does not list (details, a repository) keeps the mark of the page it was opened from.
    const QString& page = e.SourcePageType;
    auto indexIn = [](ListElement* list, auto matches) {
        for (int i = 0; i < list->Count(); ++i) {
            if (matches(list->ItemAt(i)))
                return i;
        }
        return -1;
    };
    auto isPage = [&page](const QVariant& item) {
        return item.metaType() == QMetaType::fromType<NavigationItem>()
            && item.value<NavigationItem>().TargetPageType == page;
    };
    if (page == PageTypes::CategoryPage) {
        if (e.Parameter.metaType() != QMetaType::fromType<CategoryData>())
            return;
        const QString key = e.Parameter.value<CategoryData>().Key;
        CategoriesNavigationListView->SetSelectedIndex(indexIn(CategoriesNavigationListView, [&key](const QVariant& item) {
            return item.metaType() == QMetaType::fromType<CategoryData>() && item.value<CategoryData>().Key == key;
        }));
        SystemNavigationListView->SetSelectedIndex(-1);
        SettingsNavigationListView->SetSelectedIndex(-1);
        return;
    }
    const int system = indexIn(SystemNavigationListView, isPage);
    const int settings = indexIn(SettingsNavigationListView, isPage);
    if (system < 0 && settings < 0)
        return;
    SystemNavigationListView->SetSelectedIndex(system);
    SettingsNavigationListView->SetSelectedIndex(settings);
    CategoriesNavigationListView->SetSelectedIndex(-1);
}

void MainPage::UpdateBackButtonVisibility()
{
    SystemNavigationManager::GetForCurrentView().SetAppViewBackButtonVisible(ContentFrame->CanGoBack());
}

void MainPage::MainPage_BackRequested(BackRequestedEventArgs* e)
{
    if (ContentFrame->CanGoBack() && !e->Handled) {
        e->Handled = true;
        ContentFrame->GoBack();
    }
}

void MainPage::SetBackgroundCheckStarter(BackgroundCheckStarter starter)
{
    Starter() = std::move(starter);
}

void MainPage::StartBackgroundUpdateCheck()
{
    if (Starter()) {
        Starter()();
        return;
    }
    // A coroutine on the interface thread that waits on the network only; nobody waits for it. The application
    // object, which outlives the check, stands for the interface its notifications are raised in.
    UpdateNotifier::CheckForUpdatesInBackgroundAsync(QCoreApplication::instance());
}

} // namespace Velmora
