#include "SearchPage.h"

#include "CategoryPage.h"
#include "PageTypes.h"
#include "Services/Catalog/DataService.h"

#include <QPointer>

namespace Velmora {

using namespace Platform;

SearchPage::SearchPage() : Page(PageTypes::SearchPage), _results(new AppListModel(this))
{
}

void SearchPage::setSearchText(const QString& text)
{
    if (_searchText == text)
        return;
    _searchText = text;
    Q_EMIT searchTextChanged();
    Run(PerformSearch());
}

void SearchPage::OnNavigatedTo(const NavigationEventArgs& e)
{
    Page::OnNavigatedTo(e);
    _dataService = &DataService::GetInstance();
}

QVariant SearchPage::SaveState() const
{
    return _searchText;
}

void SearchPage::RestoreState(const QVariant& state)
{
    setSearchText(state.toString());
}

QCoro::Task<> SearchPage::PerformSearch()
{
    QPointer<SearchPage> self(this);
    const quint64 search = ++_lastSearch;
    try {
        const QString text = _searchText.trimmed();
        if (text.isEmpty()) {
            _results->SetApps({});
            SetNoResultsTextVisible(true);
            co_return;
        }
        if (!_dataService)
            _dataService = &DataService::GetInstance();
        // The matches of the repositories that have answered are shown while the others are still read.
        DataService::PartialApps partial = [self, search](const QList<AppItemPtr>& arrived) {
            if (!self || search != self->_lastSearch || arrived.isEmpty())
                return;
            self->_results->SetApps(arrived);
            self->SetNoResultsTextVisible(false);
        };
        const QList<AppItemPtr> results = co_await _dataService->SearchAppsAsync(text, std::move(partial));
        if (!self || search != _lastSearch)
            co_return;
        _results->SetApps(results);
        SetNoResultsTextVisible(results.isEmpty());
    } catch (const std::exception&) {
        // The previous results stay.
    }
}

void SearchPage::openApp(int row)
{
    OpenAppDetails(this, _results->At(row));
}

} // namespace Velmora
