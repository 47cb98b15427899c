#include "SearchPage.h"

#include "CategoryPage.h"
#include "PageTypes.h"
#include "Shell/ViewResourceLoader.h"
#include "Services/Catalog/DataService.h"
#include "Services/Settings/Preferences.h"

#include <QPointer>

namespace Velmora {

using namespace Platform;

SearchPage::SearchPage()
    : Page(PageTypes::SearchPage),
      SearchTextBox(new TextElement(QStringLiteral("SearchTextBox"), this)),
      SearchResultsList(new ListElement(QStringLiteral("SearchResultsList"), this)),
      NoResultsText(new TextElement(QStringLiteral("NoResultsText"), this)),
      ShownForText(new TextElement(QStringLiteral("ShownForText"), this))
{
    ShownForText->SetIsVisible(false);
    NoResultsText->SetText(ViewResourceLoader().GetString("NoResultsText"));
    NoResultsText->SetIsVisible(false);
    connect(SearchTextBox, &TextElement::TextChanged, this, &SearchPage::SearchTextBox_TextChanged);
}

void SearchPage::OnNavigatedTo(const NavigationEventArgs& e)
{
    Page::OnNavigatedTo(e);
    _dataService = &DataService::GetInstance();
}

QVariant SearchPage::SaveState() const
{
    return SearchTextBox->Text();
}

void SearchPage::RestoreState(const QVariant& state)
{
    SearchTextBox->SetText(state.toString());
}

bool SearchPage::bestFirst() const
{
    return Preferences::IsSearchBestFirst();
}

void SearchPage::setBestFirst(bool bestFirst)
{
    if (bestFirst == Preferences::IsSearchBestFirst())
        return;
    Preferences::SetSearchBestFirst(bestFirst);
    Q_EMIT bestFirstChanged();
    Run(PerformSearch());
}

void SearchPage::SearchTextBox_TextChanged()
{
    Run(PerformSearch());
}

void SearchPage::SearchTextBox_KeyDown(int virtualKey)
{
    if (virtualKey == VirtualKeyEnter)
        Run(PerformSearch());
}

void SearchPage::SearchButton_Click()
{
    Run(PerformSearch());
}

QCoro::Task<> SearchPage::PerformSearch()
{
    QPointer<SearchPage> self(this);
    const quint64 search = ++_lastSearch;
    try {
        const QString text = SearchTextBox->Text().trimmed();
        if (text.isEmpty()) {
            SearchResultsList->ClearItemsSource();
            NoResultsText->SetIsVisible(true);
            ShownForText->SetIsVisible(false);
            co_return;
        }
        if (!_dataService)
            _dataService = &DataService::GetInstance();
        // The matches of the repositories that have answered are shown while the others are still read.
        DataService::PartialApps partial = [self, search](const QList<AppItemPtr>& arrived) {
            if (!self || search != self->_lastSearch || arrived.isEmpty())
                return;
            self->SearchResultsList->SetItems(arrived);
            self->NoResultsText->SetIsVisible(false);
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
        if (!shownFor.isEmpty())
            ShownForText->SetText(ViewResourceLoader().GetString("SearchShownFor").replace(QLatin1String("{0}"), shownFor));
        ShownForText->SetIsVisible(!shownFor.isEmpty());
        SearchResultsList->SetItems(results);
        NoResultsText->SetIsVisible(results.isEmpty());
    } catch (const std::exception&) {
        // The previous results stay.
    }
}

void SearchPage::SearchResultsList_ItemClick(const QVariant& clickedItem)
{
    OpenAppDetails(this, clickedItem);
}

} // namespace Velmora
