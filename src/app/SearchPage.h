#pragma once

#include "Shell/Elements.h"
#include "Shell/Page.h"
#include <QtQml/qqmlregistration.h>

namespace Velmora {

class DataService;

// A text search over every application of every repository.
class SearchPage : public Velmora::Platform::Page
{
    Q_OBJECT
    QML_NAMED_ELEMENT(SearchPageModel)
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(Velmora::Platform::TextElement* searchTextBox READ searchTextBox CONSTANT)
    Q_PROPERTY(Velmora::Platform::ListElement* searchResultsList READ searchResultsList CONSTANT)
    Q_PROPERTY(Velmora::Platform::TextElement* noResultsText READ noResultsText CONSTANT)
    Q_PROPERTY(Velmora::Platform::TextElement* shownForText READ shownForText CONSTANT)
    Q_PROPERTY(bool bestFirst READ bestFirst WRITE setBestFirst NOTIFY bestFirstChanged)
public:
    static constexpr int VirtualKeyEnter = 13;

    SearchPage();

    Platform::TextElement* const SearchTextBox;
    Platform::ListElement* const SearchResultsList;
    Platform::TextElement* const NoResultsText;
    // "Showing results for weather": shown when only near matches of the text were found.
    Platform::TextElement* const ShownForText;

    void OnNavigatedTo(const Platform::NavigationEventArgs& e) override;
    // The search text: coming back to the page shows the same search and its results.
    QVariant SaveState() const override;
    void RestoreState(const QVariant& state) override;
    void SearchTextBox_TextChanged();
    void SearchTextBox_KeyDown(int virtualKey);
    void SearchButton_Click();
    QCoro::Task<> PerformSearch();
    void SearchResultsList_ItemClick(const QVariant& clickedItem);

    Q_INVOKABLE void searchTextBoxKeyDown(int virtualKey) { SearchTextBox_KeyDown(virtualKey); }
    Q_INVOKABLE void searchResultsListItemClick(int index)
    {
        SearchResultsList_ItemClick(SearchResultsList->ItemAt(index));
    }

    Platform::TextElement* searchTextBox() const { return SearchTextBox; }
    Platform::ListElement* searchResultsList() const { return SearchResultsList; }
    Platform::TextElement* noResultsText() const { return NoResultsText; }
    Platform::TextElement* shownForText() const { return ShownForText; }
    // Best matches first, or the repositories' order: the remembered choice; changing it searches again.
    bool bestFirst() const;
    void setBestFirst(bool bestFirst);

Q_SIGNALS:
    void bestFirstChanged();

private:
    DataService* _dataService = nullptr;
    // Numbers the searches as they start: only the newest one may show its result, so that a slow earlier search
    // never replaces the result of the text now in the box.
    quint64 _lastSearch = 0;
};

} // namespace Velmora
