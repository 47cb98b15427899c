#pragma once

#include "Shell/Elements.h"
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
class MainPage : public Velmora::Platform::Page
{
    Q_OBJECT
    QML_NAMED_ELEMENT(MainPageModel)
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(Velmora::Platform::SplitViewElement* rootSplitView READ rootSplitView CONSTANT)
    Q_PROPERTY(Velmora::Platform::ListElement* systemNavigationListView READ systemNavigationListView CONSTANT)
    Q_PROPERTY(Velmora::Platform::ListElement* settingsNavigationListView READ settingsNavigationListView CONSTANT)
    Q_PROPERTY(Velmora::Platform::ListElement* categoriesNavigationListView READ categoriesNavigationListView CONSTANT)
    Q_PROPERTY(Velmora::Platform::Frame* contentFrame READ contentFrame CONSTANT)
    Q_PROPERTY(Velmora::Platform::RingElement* loadingRing READ loadingRing CONSTANT)
    Q_PROPERTY(Velmora::Platform::TextElement* titleTextBlock READ titleTextBlock CONSTANT)
    Q_PROPERTY(QString hamburgerButtonName READ HamburgerButtonName CONSTANT)
    Q_PROPERTY(QString backButtonName READ BackButtonName CONSTANT)
public:
    MainPage();
    ~MainPage() override;

    // Named elements
    Platform::SplitViewElement* const RootSplitView;
    Platform::ListElement* const SystemNavigationListView;
    Platform::ListElement* const SettingsNavigationListView;
    Platform::ListElement* const CategoriesNavigationListView;
    Platform::Frame* const ContentFrame;
    Platform::RingElement* const LoadingRing;
    Platform::TextElement* const TitleTextBlock;

    void OnNavigatedTo(const Platform::NavigationEventArgs& e) override;
    void OnNavigatedFrom(const Platform::NavigationEventArgs& e) override;
    // The shell's start-up work; OnNavigatedTo runs it.
    QCoro::Task<> OnNavigatedToAsync();
    // Ends the start's loading and shows the home page, unless a page is shown already.
    void ShowHomePage();

    void HamburgerButton_Click();
    void SystemNavigationListView_ItemClick(const QVariant& clickedItem);
    void SettingsNavigationListView_ItemClick(const QVariant& clickedItem);
    void CategoriesNavigationListView_ItemClick(const QVariant& clickedItem);
    void ContentFrame_Navigated(const Platform::NavigationEventArgs& e);
    void UpdateBackButtonVisibility();
    // Marks in the pane the page the content frame shows, however it got there.
    void SyncPaneSelection(const Platform::NavigationEventArgs& e);
    void MainPage_BackRequested(Platform::BackRequestedEventArgs* e);

    // How the background update check is started: a coroutine on the interface thread, not awaited. Replaceable
    // for tests.
    using BackgroundCheckStarter = std::function<void()>;
    static void SetBackgroundCheckStarter(BackgroundCheckStarter starter);
    static void StartBackgroundUpdateCheck();

    // The view's entry points (a click selects the clicked entry, then the handler runs).
    Q_INVOKABLE void hamburgerButtonClick() { HamburgerButton_Click(); }
    Q_INVOKABLE void systemNavigationListViewItemClick(int index);
    Q_INVOKABLE void settingsNavigationListViewItemClick(int index);
    Q_INVOKABLE void categoriesNavigationListViewItemClick(int index);

    Platform::SplitViewElement* rootSplitView() const { return RootSplitView; }
    Platform::ListElement* systemNavigationListView() const { return SystemNavigationListView; }
    Platform::ListElement* settingsNavigationListView() const { return SettingsNavigationListView; }
    Platform::ListElement* categoriesNavigationListView() const { return CategoriesNavigationListView; }
    Platform::Frame* contentFrame() const { return ContentFrame; }
    Platform::RingElement* loadingRing() const { return LoadingRing; }
    Platform::TextElement* titleTextBlock() const { return TitleTextBlock; }
    QString HamburgerButtonName() const;
    QString BackButtonName() const;

private:
    void NavigateFromPane(const QVariant& clickedItem);

    Platform::ViewResourceLoader loader;
    DataService* _dataService = nullptr;
    QMetaObject::Connection _backRequested;
};

} // namespace Velmora
