#pragma once

#include "Lists/AppListModel.h"
#include "Shell/Page.h"
#include <QtQml/qqmlregistration.h>

namespace Velmora {

class DataService;

// A text search over every application of every repository.
class SearchPage : public Velmora::Shell::Page
{
    Q_OBJECT
    QML_NAMED_ELEMENT(SearchPageModel)
    QML_UNCREATABLE("made by the application")
    // The search box's text; every change searches.
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    // The applications found: best matches first, or in the catalog's order (bestFirst).
    Q_PROPERTY(Velmora::AppListModel* results READ results CONSTANT)
    Q_PROPERTY(bool noResultsTextVisible READ noResultsTextVisible NOTIFY noResultsTextVisibleChanged)
    // "Showing results for weather": when only near matches of the text were found; empty otherwise.
    Q_PROPERTY(QString shownForText READ shownForText NOTIFY shownForTextChanged)
    // Best matches first, or the repositories' order: the remembered choice; changing it searches again.
    Q_PROPERTY(bool bestFirst READ bestFirst WRITE setBestFirst NOTIFY bestFirstChanged)
public:
    SearchPage();

    const QString& searchText() const noexcept { return _searchText; }
    void setSearchText(const QString& text);
    AppListModel* results() const noexcept { return _results; }
    bool noResultsTextVisible() const noexcept { return _noResultsTextVisible; }
    const QString& shownForText() const noexcept { return _shownForText; }
    bool bestFirst() const;
    void setBestFirst(bool bestFirst);

    void OnNavigatedTo(const Shell::NavigationEventArgs& e) override;
    // The search text: coming back to the page shows the same search and its results.
    QVariant SaveState() const override;
    void RestoreState(const QVariant& state) override;
    QCoro::Task<> PerformSearch();

    // Searches again for the text in the box (Enter in the box).
    Q_INVOKABLE void search() { Run(PerformSearch()); }
    // A row of the results: its details.
    Q_INVOKABLE void openApp(int row);

Q_SIGNALS:
    void searchTextChanged();
    void noResultsTextVisibleChanged();
    void shownForTextChanged();
    void bestFirstChanged();

private:
    void SetNoResultsTextVisible(bool visible)
    {
        Assign(_noResultsTextVisible, visible, &SearchPage::noResultsTextVisibleChanged);
    }
    void SetShownForText(const QString& text) { Assign(_shownForText, text, &SearchPage::shownForTextChanged); }

    DataService* _dataService = nullptr;
    // Numbers the searches as they start: only the newest one may show its result, so that a slow earlier search
    // never replaces the result of the text now in the box.
    quint64 _lastSearch = 0;
    QString _searchText;
    QString _shownForText;
    AppListModel* const _results;
    bool _noResultsTextVisible = false;
};

} // namespace Velmora
