#pragma once

#include "Lists/CategoryListModel.h"
#include "Lists/NavigationListModel.h"
#include "Shell/Frame.h"
#include "Shell/Page.h"
#include "Shell/SystemNavigation.h"
#include "Shell/ViewResourceLoader.h"

#include <QMetaObject>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace Velmora {

class DataService;

// The navigation shell: a split view whose pane holds the fixed lists and the category list, and a content frame
// that shows every other page. It keeps the title and the back button up to date and routes back requests.
class MainPage : public Velmora::Shell::Page
{
    Q_OBJECT
    QML_NAMED_ELEMENT(MainPageModel)
    QML_UNCREATABLE("made by the application")
    // The split view's pane: open over the content (below the docking width).
    Q_PROPERTY(bool paneOpen READ paneOpen WRITE setPaneOpen NOTIFY paneOpenChanged)
    // The pane's three lists and the entry each marks (-1: none).
    Q_PROPERTY(Velmora::NavigationListModel* systemNavigation READ systemNavigation CONSTANT)
    Q_PROPERTY(int systemNavigationSelectedIndex READ systemNavigationSelectedIndex
                   NOTIFY systemNavigationSelectedIndexChanged)
    Q_PROPERTY(Velmora::NavigationListModel* settingsNavigation READ settingsNavigation CONSTANT)
    // How many updates the last check found (shown on the installed applications' entry), and that entry's row.
    Q_PROPERTY(int updateCount READ updateCount NOTIFY updateCountChanged)
    Q_PROPERTY(int installedEntryRow READ installedEntryRow CONSTANT)
    Q_PROPERTY(int settingsNavigationSelectedIndex READ settingsNavigationSelectedIndex
                   NOTIFY settingsNavigationSelectedIndexChanged)
    Q_PROPERTY(Velmora::CategoryListModel* categoriesNavigation READ categoriesNavigation CONSTANT)
    Q_PROPERTY(int categoriesNavigationSelectedIndex READ categoriesNavigationSelectedIndex
                   NOTIFY categoriesNavigationSelectedIndexChanged)
    Q_PROPERTY(Velmora::Shell::Frame* contentFrame READ contentFrame CONSTANT)
    // The start's loading, until the pane and the home page come up.
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString titleText READ titleText NOTIFY titleTextChanged)
    Q_PROPERTY(QString hamburgerButtonName READ HamburgerButtonName CONSTANT)
    Q_PROPERTY(QString backButtonName READ BackButtonName CONSTANT)
public:
    MainPage();
    ~MainPage() override;

    Shell::Frame* const ContentFrame;

    bool paneOpen() const noexcept { return _paneOpen; }
    void setPaneOpen(bool open)
    {
        if (open)
            ShowUpdateCount();
        Assign(_paneOpen, open, &MainPage::paneOpenChanged);
    }
    int updateCount() const noexcept { return _updateCount; }
    int installedEntryRow() const;
    // Takes the number of known updates from the last check's list.
    void ShowUpdateCount();
    NavigationListModel* systemNavigation() const noexcept { return _systemNavigation; }
    int systemNavigationSelectedIndex() const noexcept { return _systemSelected; }
    NavigationListModel* settingsNavigation() const noexcept { return _settingsNavigation; }
    int settingsNavigationSelectedIndex() const noexcept { return _settingsSelected; }
    CategoryListModel* categoriesNavigation() const noexcept { return _categories; }
    int categoriesNavigationSelectedIndex() const noexcept { return _categoriesSelected; }
    Shell::Frame* contentFrame() const { return ContentFrame; }
    bool loading() const noexcept { return _loading; }
    void SetLoading(bool loading) { Assign(_loading, loading, &MainPage::loadingChanged); }
    const QString& titleText() const noexcept { return _titleText; }
    QString HamburgerButtonName() const;
    QString BackButtonName() const;

    // Marks an entry of a pane list (-1, or a row outside the list: none).
    void SelectSystemEntry(int row);
    void SelectSettingsEntry(int row);
    void SelectCategory(int row);

    void OnNavigatedTo(const Shell::NavigationEventArgs& e) override;
    void OnNavigatedFrom(const Shell::NavigationEventArgs& e) override;
    // The shell's start-up work; OnNavigatedTo runs it.
    QCoro::Task<> OnNavigatedToAsync();
    // Ends the start's loading and shows the home page, unless a page is shown already.
    void ShowHomePage();

    void ContentFrameNavigated(const Shell::NavigationEventArgs& e);
    void UpdateBackButtonVisibility();
    // Marks in the pane the page the content frame shows, however it got there.
    void SyncPaneSelection(const Shell::NavigationEventArgs& e);
    void BackRequested(Shell::BackRequestedEventArgs* e);

    // How the background update check is started: a coroutine on the interface thread, not awaited. Replaceable
    // for tests.
    using BackgroundCheckStarter = std::function<void()>;
    static void SetBackgroundCheckStarter(BackgroundCheckStarter starter);
    static void StartBackgroundUpdateCheck();

    // The hamburger button: opens or closes the pane.
    Q_INVOKABLE void togglePane() { setPaneOpen(!_paneOpen); }
    // A row of a pane list: marks it, clears the other lists' marks, shows its page and closes the pane.
    Q_INVOKABLE void openSystemEntry(int row);
    Q_INVOKABLE void openSettingsEntry(int row);
    Q_INVOKABLE void openCategory(int row);

Q_SIGNALS:
    void paneOpenChanged();
    void updateCountChanged();
    void systemNavigationSelectedIndexChanged();
    void settingsNavigationSelectedIndexChanged();
    void categoriesNavigationSelectedIndexChanged();
    void loadingChanged();
    void titleTextChanged();

private:
    void NavigateFromPane(const std::optional<NavigationItem>& entry);
    void SetTitleText(const QString& text) { Assign(_titleText, text, &MainPage::titleTextChanged); }
    void ShowCategories(QList<CategoryData> categories);
    // Every category of the vocabulary, "other" included, in the categories' order.
    static QList<CategoryData> VocabularyCategories();

    Shell::ViewResourceLoader loader;
    DataService* _dataService = nullptr;
    QMetaObject::Connection _backRequested;
    int _updateCount = 0;
    NavigationListModel* const _systemNavigation;
    NavigationListModel* const _settingsNavigation;
    CategoryListModel* const _categories;
    bool _paneOpen = false;
    int _systemSelected = -1;
    int _settingsSelected = -1;
    int _categoriesSelected = -1;
    bool _loading = false;
    QString _titleText;
};

} // namespace Velmora
