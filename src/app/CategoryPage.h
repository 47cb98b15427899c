#pragma once

#include "Models/AppItem.h"
#include "Shell/Elements.h"
#include "Shell/Page.h"

#include <optional>
#include <QtQml/qqmlregistration.h>

namespace Velmora {

class DataService;

// The applications of one category, narrowed by name as the user types.
class CategoryPage : public Velmora::Platform::Page
{
    Q_OBJECT
    QML_NAMED_ELEMENT(CategoryPageModel)
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(Velmora::Platform::TextElement* searchTextBox READ searchTextBox CONSTANT)
    Q_PROPERTY(Velmora::Platform::ListElement* appsListView READ appsListView CONSTANT)
    Q_PROPERTY(Velmora::Platform::RingElement* loadingRing READ loadingRing CONSTANT)
public:
    CategoryPage();

    Platform::TextElement* const SearchTextBox;
    Platform::ListElement* const AppsListView;
    Platform::RingElement* const LoadingRing;

    void OnNavigatedTo(const Platform::NavigationEventArgs& e) override;
    QCoro::Task<> OnNavigatedToAsync(QVariant parameter);
    void SearchTextBox_TextChanged();
    void AppsListView_ItemClick(const QVariant& clickedItem);

    Q_INVOKABLE void appsListViewItemClick(int index) { AppsListView_ItemClick(AppsListView->ItemAt(index)); }

    Platform::TextElement* searchTextBox() const { return SearchTextBox; }
    Platform::ListElement* appsListView() const { return AppsListView; }
    Platform::RingElement* loadingRing() const { return LoadingRing; }

private:
    DataService* _dataService = nullptr;
    std::optional<QList<AppItemPtr>> _allApps;
};

// Opens the details page for a clicked list entry when it is an application.
void OpenAppDetails(Platform::Page* page, const QVariant& clickedItem);

} // namespace Velmora
