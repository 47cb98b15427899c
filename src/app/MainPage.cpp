#include "MainPage.h"

#include "AppPage.h"
#include "NavigationItem.h"
#include "PageTypes.h"
#include "Services/Updates/UpdateChecker.h"
#include "Platform/ShownText.h"
#include "Shell/DialogHost.h"
#include "Platform/LocalFolder.h"
#include "Platform/ResourceLoader.h"
#include "Services/Catalog/DataService.h"
#include "Services/Settings/Preferences.h"
#include "Services/Updates/UpdateNotifier.h"

#include <QCoreApplication>

#include <QPointer>

#include <algorithm>

namespace Velmora {

using namespace Platform;
using namespace Shell;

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
    : Page(PageTypes::MainPage), ContentFrame(new Frame(QStringLiteral("ContentFrame"), this)),
      _systemNavigation(new NavigationListModel(
          {
              {Glyph(0xE80F), loader.GetString("MenuHome"), PageTypes::HomePage},
              {Glyph(0xE11A), loader.GetString("MenuSearch"), PageTypes::SearchPage},
              {Glyph(0xE118), loader.GetString("MenuDownloads"), PageTypes::InstalledAppPage},
          },
          this)),
      _settingsNavigation(new NavigationListModel(
          {
              {Glyph(0xE713), loader.GetString("MenuSettings"), PageTypes::SettingsPage},
          },
          this)),
      _categories(new CategoryListModel(this)),
      // A slow first load shows the title of the page it leads to at once, not an empty bar.
      _titleText(loader.GetString("MenuHome"))
{
    connect(ContentFrame, &Frame::Navigated, this, &MainPage::ContentFrameNavigated);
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
        SetLoading(true);
        co_await _dataService->InitializeAsync();
        if (!self)
            co_return;
        // The pane and the home page come up with the first repositories that answer; the categories of the
        // others join as they arrive, so that a slow or failing repository holds back only itself.
        DataService::PartialCategories partial = [self](const QList<CategoryData>& arrived) {
            if (!self)
                return;
            self->ShowCategories(arrived);
            self->ShowHomePage();
        };
        const QList<CategoryData> categories = co_await _dataService->GetCategoriesAsync(std::move(partial));
        if (!self)
            co_return;
        ShowCategories(categories);
        // Only a stored boolean true starts the check; a text, even "true", does not.
        if (Preferences::IsBackgroundUpdateCheckEnabled())
            StartBackgroundUpdateCheck();
    } catch (const std::exception&) {
        // The shell still comes up: the category list stays as it is and the home page is shown.
    }
    if (!self)
        co_return;
    // Nothing could be read (no network on a first start): the pane still offers every category of the fixed
    // vocabulary, each opening its (for now empty) list.
    if (_categories->rowCount() == 0)
        ShowCategories(VocabularyCategories());
    ShowHomePage();
    QObject::disconnect(_backRequested);
    _backRequested = connect(&SystemNavigationManager::Instance(), &SystemNavigationManager::BackRequested,
                             this, &MainPage::BackRequested);
    UpdateBackButtonVisibility();

    // A damaged file of the local folder was kept aside while starting: the user is told once.
    const QStringList keptAside = LocalFolder::TakeKeptAsideReports();
    if (!keptAside.isEmpty())
        co_await DialogHost::Current().Show(QStringLiteral("(⊙_⊙)"), keptAside.join(QStringLiteral("\n\n")),
                                            ResourceLoader::GetString(QStringLiteral("OkButton")));
}

void MainPage::ShowHomePage()
{
    SetLoading(false);
    if (!ContentFrame->Content()) {
        ContentFrame->Navigate(PageTypes::HomePage);
        SelectSystemEntry(0);
    }
}

QList<CategoryData> MainPage::VocabularyCategories()
{
    QStringList keys = DataService::CategoryOrder();
    keys.append(QString::fromLatin1(DataService::OTHER_CATEGORY_KEY));
    QList<CategoryData> categories;
    for (const QString& key : std::as_const(keys))
        categories.append({QString::number(categories.size()), key, DataService::GetLocalizedCategoryName(key),
                           DataService::GetCategoryGlyph(key)});
    std::stable_sort(categories.begin(), categories.end(), [](const CategoryData& a, const CategoryData& b) {
        return DataService::GetCategorySortKey(a) < DataService::GetCategorySortKey(b);
    });
    return categories;
}

void MainPage::ShowCategories(QList<CategoryData> categories)
{
    // The marked category stays marked while the list grows around it.
    const std::optional<CategoryData> selected = _categories->At(_categoriesSelected);
    _categories->SetCategories(std::move(categories));
    SelectCategory(selected ? _categories->RowOf(selected->Key) : -1);
}

void MainPage::SelectSystemEntry(int row)
{
    Assign(_systemSelected, _systemNavigation->At(row) ? row : -1, &MainPage::systemNavigationSelectedIndexChanged);
}

void MainPage::SelectSettingsEntry(int row)
{
    Assign(_settingsSelected, _settingsNavigation->At(row) ? row : -1,
           &MainPage::settingsNavigationSelectedIndexChanged);
}

void MainPage::SelectCategory(int row)
{
    Assign(_categoriesSelected, _categories->At(row) ? row : -1, &MainPage::categoriesNavigationSelectedIndexChanged);
}

void MainPage::OnNavigatedFrom(const NavigationEventArgs& e)
{
    Page::OnNavigatedFrom(e);
    QObject::disconnect(_backRequested);
}

void MainPage::NavigateFromPane(const std::optional<NavigationItem>& entry)
{
    if (entry)
        ContentFrame->Navigate(entry->TargetPageType);
    setPaneOpen(false);
}

void MainPage::openSystemEntry(int row)
{
    SelectSystemEntry(row);
    SelectCategory(-1);
    SelectSettingsEntry(-1);
    NavigateFromPane(_systemNavigation->At(row));
}

void MainPage::openSettingsEntry(int row)
{
    SelectSettingsEntry(row);
    SelectCategory(-1);
    SelectSystemEntry(-1);
    NavigateFromPane(_settingsNavigation->At(row));
}

void MainPage::openCategory(int row)
{
    SelectCategory(row);
    const std::optional<CategoryData> category = _categories->At(row);
    if (!category)
        return;
    SelectSystemEntry(-1);
    SelectSettingsEntry(-1);
    ContentFrame->Navigate(PageTypes::CategoryPage, QVariant::fromValue(*category));
    setPaneOpen(false);
}

int MainPage::installedEntryRow() const
{
    return _systemNavigation->RowOf(PageTypes::InstalledAppPage);
}

void MainPage::ShowUpdateCount()
{
    const std::shared_ptr<const UpdateChecker::UpdateList> updates = UpdateChecker::CachedUpdates();
    Assign(_updateCount, updates ? int(updates->size()) : 0, &MainPage::updateCountChanged);
}

void MainPage::ContentFrameNavigated(const NavigationEventArgs& e)
{
    const QString& page = e.SourcePageType;
    ShowUpdateCount();
    if (page == PageTypes::HomePage || page == PageTypes::SearchPage || page == PageTypes::InstalledAppPage ||
        page == PageTypes::SettingsPage)
        ContentFrame->ClearBackStack();

    UpdateBackButtonVisibility();
    SyncPaneSelection(e);

    if (page == PageTypes::HomePage) {
        SetTitleText(loader.GetString("MenuHome"));
    } else if (page == PageTypes::CategoryPage) {
        const RepositoryPtr repository = e.Parameter.metaType() == QMetaType::fromType<RepositoryPtr>()
                                             ? e.Parameter.value<RepositoryPtr>()
                                             : RepositoryPtr();
        if (repository)
            SetTitleText(ShownText::Name(repository->Name.isEmpty() ? repository->Url : repository->Name));
        else
            SetTitleText(e.Parameter.metaType() == QMetaType::fromType<CategoryData>()
                             ? ShownText::Name(e.Parameter.value<CategoryData>().Name)
                             : QStringLiteral("Категория"));
    } else if (page == PageTypes::SearchPage) {
        SetTitleText(loader.GetString("MenuSearch"));
    } else if (page == PageTypes::InstalledAppPage) {
        SetTitleText(loader.GetString("MenuDownloads"));
    } else if (page == PageTypes::SettingsPage) {
        SetTitleText(loader.GetString("MenuSettings"));
    } else if (page == PageTypes::RepoPropsPage) {
        const RepositoryPtr repository = e.Parameter.metaType() == QMetaType::fromType<RepositoryPtr>()
                                             ? e.Parameter.value<RepositoryPtr>()
                                             : RepositoryPtr();
        SetTitleText(repository && !repository->Name.isEmpty() ? ShownText::Name(repository->Name)
                                                                          : QStringLiteral("Репозиторий"));
    } else if (auto* details = qobject_cast<AppPage*>(ContentFrame->Content())) {
        // The details page names its application, as soon as it knows the name and whenever the name changes.
        SetTitleText(details->appName());
        connect(details, &AppPage::appNameChanged, this, [this, details] {
            if (ContentFrame->Content() == details)
                SetTitleText(details->appName());
        });
    }
}

void MainPage::SyncPaneSelection(const NavigationEventArgs& e)
{
    // The pane marks the page the content shows, however it got there (the pane, a link or going back); a page
    // the pane does not list (details, a repository) keeps the mark of the page it was opened from.
    const QString& page = e.SourcePageType;
    if (page == PageTypes::CategoryPage) {
        if (e.Parameter.metaType() != QMetaType::fromType<CategoryData>())
            return;
        SelectCategory(_categories->RowOf(e.Parameter.value<CategoryData>().Key));
        SelectSystemEntry(-1);
        SelectSettingsEntry(-1);
        return;
    }
    const int system = _systemNavigation->RowOf(page);
    const int settings = _settingsNavigation->RowOf(page);
    if (system < 0 && settings < 0)
        return;
    SelectSystemEntry(system);
    SelectSettingsEntry(settings);
    SelectCategory(-1);
}

void MainPage::UpdateBackButtonVisibility()
{
    SystemNavigationManager::Instance().SetAppViewBackButtonVisible(ContentFrame->CanGoBack());
}

void MainPage::BackRequested(BackRequestedEventArgs* e)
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
