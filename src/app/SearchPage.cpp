/*
 * Searches the catalog as the text or the ordering changes. Each call of PerformSearch takes the
 * next number from _lastSearch, and only the newest search may write the result list, both for
 * partial results arriving per repository and for the final list. Blank text clears the list
 * without searching. The text is the saved state, so restoring it searches again.
 */
#include "SearchPage.h"

#include "CategoryPage.h"
#include "PageTypes.h"
#include "Shell/ViewResourceLoader.h"
#include "Services/Catalog/DataService.h"
#include "Services/Settings/Preferences.h"

#include <QPointer>

namespace Velmora {

using namespace Platform;
using namespace Shell;

SearchPage::SearchPage() : Page(PageTypes::SearchPage), _results(new AppListModel(this))
{
}

void SearchPage::setSearchText(const QString& text)
{
    // Setting the same text again starts no search.
    if (_searchText == text)
        return;
    _searchText = text;
    Q_EMIT searchTextChanged();
    Run(PerformSearch());
}

void SearchPage::OnNavigatedTo(const NavigationEventArgs& e)
{
    Page::OnNavigatedTo(e);
    // PerformSearch fetches the service too when this is still null, since setSearchText can start
    // a search before any navigation.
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

bool SearchPage::bestFirst() const
{
    return Preferences::IsSearchBestFirst();
}

void SearchPage::setBestFirst(bool bestFirst)
{
    // The stored preference is the only copy of this choice; the page keeps none.
    if (bestFirst == Preferences::IsSearchBestFirst())
        return;
    Preferences::SetSearchBestFirst(bestFirst);
    Q_EMIT bestFirstChanged();
    Run(PerformSearch());
}

QCoro::Task<> SearchPage::PerformSearch()
{
    QPointer<SearchPage> self(this);
    // Taken before the first await. Typing "we" then "wea" numbers the searches 1 and 2; if search
    // 1 finishes last, it finds 1 != 2 and drops its results.
    const quint64 search = ++_lastSearch;
    try {
        // Whitespace-only text counts as empty: it clears the list and shows the no-results text.
        const QString text = _searchText.trimmed();
        if (text.isEmpty()) {
            _results->SetApps({});
            SetNoResultsTextVisible(true);
            SetShownForText(QString());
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
        QList<AppItemPtr> results;
        QString shownFor;
        if (Preferences::IsSearchBestFirst()) {
            DataService::RankedApps ranked = co_await _dataService->SearchAppsBestFirstAsync(text, std::move(partial));
            results = std::move(ranked.Apps);
            shownFor = std::move(ranked.ShownFor);
        } else {
            results = co_await _dataService->SearchAppsAsync(text, std::move(partial));
        }
        if (!self || search != _lastSearch)
            co_return;
        // Only the best-first search yields a shownFor; its text replaces {0} in the resource
        // string, and an empty one hides the line.
        SetShownForText(shownFor.isEmpty() ? QString()
                                           : ViewResourceLoader().GetString("SearchShownFor")
                                                 .replace(QLatin1String("{0}"), shownFor));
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
