#include "CategoryPage.h"

#include "Models/CategoryData.h"
#include "PageTypes.h"
#include "Shell/Frame.h"
#include "Services/Catalog/DataService.h"
#include "Services/Catalog/SearchRanking.h"

#include <QPointer>

namespace Velmora {

using namespace Platform;
using namespace Shell;

CategoryPage::CategoryPage() : Page(PageTypes::CategoryPage), _apps(new AppListModel(this))
{
}

void CategoryPage::setSearchText(const QString& text)
{
    if (_searchText == text)
        return;
    _searchText = text;
    Q_EMIT searchTextChanged();
    ApplyFilter();
}

void CategoryPage::SetLoading(bool loading)
{
    Assign(_loading, loading, &CategoryPage::loadingChanged);
}

void CategoryPage::OnNavigatedTo(const NavigationEventArgs& e)
{
    Page::OnNavigatedTo(e);
    Run(OnNavigatedToAsync(e.Parameter));
}

QCoro::Task<> CategoryPage::OnNavigatedToAsync(QVariant parameter)
{
    if (parameter.metaType() == QMetaType::fromType<RepositoryPtr>()) {
        co_await ShowRepositoryAsync(parameter.value<RepositoryPtr>());
        co_return;
    }
    if (parameter.metaType() != QMetaType::fromType<CategoryData>())
        co_return;
    const CategoryData category = parameter.value<CategoryData>();
    QPointer<CategoryPage> self(this);
    _dataService = &DataService::GetInstance();
    try {
        SetLoading(true);
        // The applications of the repositories that have answered are shown while the others are still read.
        DataService::PartialApps partial = [self](const QList<AppItemPtr>& arrived) {
            if (!self)
                return;
            self->_allApps = arrived;
            self->ApplyFilter();
        };
        QList<AppItemPtr> apps = co_await _dataService->GetAppsByCategoryAsync(category.Key, std::move(partial));
        if (!self)
            co_return;
        _allApps = apps;
        _apps->SetApps(apps);
    } catch (const std::exception&) {
        // The list keeps what it showed.
    }
    if (self)
        SetLoading(false);
}

QCoro::Task<> CategoryPage::ShowRepositoryAsync(RepositoryPtr repository)
{
    if (!repository)
        co_return;
    QPointer<CategoryPage> self(this);
    _dataService = &DataService::GetInstance();
    SetLoading(true);
    try {
        const QList<AppItemPtr> apps = co_await _dataService->GetAppsFromRepositoryAsync(repository->Url);
        if (!self)
            co_return;
        // The settings may have hidden a package type since the records were read.
        QList<AppItemPtr> shown;
        for (const AppItemPtr& app : apps) {
            if (DataService::ShouldShowApp(app))
                shown.append(app);
        }
        _allApps = std::move(shown);
        ApplyFilter();
    } catch (const std::exception&) {
        // The list stays empty and says so.
    }
    if (self)
        SetLoading(false);
}

void CategoryPage::ApplyFilter()
{
    // The words of the filter, each found in the name, in any order, a slip forgiven as in the search.
    const SearchRanking::Query filter = SearchRanking::Query::Parse(_searchText);
    // Before the category has loaded there is nothing to narrow: the list stays as it is.
    if (!_allApps)
        return;
    if (filter.Words.isEmpty()) {
        _apps->SetApps(*_allApps);
        return;
    }
    QList<AppItemPtr> matches;
    for (const AppItemPtr& app : *_allApps) {
        if (app && SearchRanking::NameMatches(filter, app->Name))
            matches.append(app);
    }
    _apps->SetApps(matches);
}

void CategoryPage::openApp(int row)
{
    OpenAppDetails(this, _apps->At(row));
}

void OpenAppDetails(Page* page, const AppItemPtr& app)
{
    if (!app)
        return;
    DataService::GetInstance().SetCurrentApp(app);
    if (Frame* frame = page->GetFrame())
        frame->Navigate(PageTypes::AppPage);
}

} // namespace Velmora
