#include "CategoryPage.h"

#include "DataModel/CategoryData.h"
#include "PageTypes.h"
#include "Shell/Frame.h"
#include "Services/Catalog/DataService.h"
#include "Services/Catalog/SearchRanking.h"

#include <QPointer>

namespace Velmora {

using namespace Platform;

CategoryPage::CategoryPage()
    : Page(PageTypes::CategoryPage),
      SearchTextBox(new TextElement(QStringLiteral("SearchTextBox"), this)),
      AppsListView(new ListElement(QStringLiteral("AppsListView"), this)),
      LoadingRing(new RingElement(QStringLiteral("LoadingRing"), this))
{
    connect(SearchTextBox, &TextElement::TextChanged, this, &CategoryPage::SearchTextBox_TextChanged);
}

void CategoryPage::OnNavigatedTo(const NavigationEventArgs& e)
{
    Page::OnNavigatedTo(e);
    Run(OnNavigatedToAsync(e.Parameter));
}

QCoro::Task<> CategoryPage::OnNavigatedToAsync(QVariant parameter)
{
    if (parameter.metaType() != QMetaType::fromType<CategoryData>())
        co_return;
    const CategoryData category = parameter.value<CategoryData>();
    QPointer<CategoryPage> self(this);
    _dataService = &DataService::GetInstance();
    try {
        LoadingRing->SetIsActive(true);
        // The applications of the repositories that have answered are shown while the others are still read.
        DataService::PartialApps partial = [self](const QList<AppItemPtr>& arrived) {
            if (!self)
                return;
            self->_allApps = arrived;
            self->SearchTextBox_TextChanged();
        };
        QList<AppItemPtr> apps = co_await _dataService->GetAppsByCategoryAsync(category.Key, std::move(partial));
        if (!self)
            co_return;
        _allApps = apps;
        AppsListView->SetItems(apps);
    } catch (const std::exception&) {
        // The list keeps what it showed.
    }
    if (self)
        LoadingRing->SetIsActive(false);
}

void CategoryPage::SearchTextBox_TextChanged()
{
    // The words of the filter, each found in the name, in any order, a slip forgiven as in the search.
    const SearchRanking::Query filter = SearchRanking::Query::Parse(SearchTextBox->Text());
    // Before the category has loaded there is nothing to narrow: the list stays as it is.
    if (!_allApps)
        return;
    if (filter.Words.isEmpty()) {
        AppsListView->SetItems(*_allApps);
        return;
    }
    QList<AppItemPtr> matches;
    for (const AppItemPtr& app : *_allApps) {
        if (app && SearchRanking::NameMatches(filter, app->Name))
            matches.append(app);
    }
    AppsListView->SetItems(matches);
}

void CategoryPage::AppsListView_ItemClick(const QVariant& clickedItem)
{
    OpenAppDetails(this, clickedItem);
}

void OpenAppDetails(Page* page, const QVariant& clickedItem)
{
    if (clickedItem.metaType() != QMetaType::fromType<AppItemPtr>())
        return;
    const AppItemPtr app = clickedItem.value<AppItemPtr>();
    if (!app)
        return;
    DataService::GetInstance().SetCurrentApp(app);
    if (Frame* frame = page->GetFrame())
        frame->Navigate(PageTypes::AppPage);
}

} // namespace Velmora
