#pragma once

#include "Lists/AppListModel.h"
#include "Models/AppItem.h"
#include "Models/Repository.h"
#include "Shell/Page.h"

#include <optional>
#include <QtQml/qqmlregistration.h>

namespace Velmora {

class DataService;

// The applications of one category, or of one repository, narrowed by name as the user types.
class CategoryPage : public Velmora::Shell::Page
{
    Q_OBJECT
    QML_NAMED_ELEMENT(CategoryPageModel)
    QML_UNCREATABLE("made by the application")
    // The filter box's text; every change narrows the list.
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    // The list: the category's applications whose name holds the filter.
    Q_PROPERTY(Velmora::AppListModel* apps READ apps CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
public:
    CategoryPage();

    const QString& searchText() const noexcept { return _searchText; }
    void setSearchText(const QString& text);
    AppListModel* apps() const noexcept { return _apps; }
    bool loading() const noexcept { return _loading; }

    void OnNavigatedTo(const Shell::NavigationEventArgs& e) override;
    // The parameter is the category (CategoryData) or the repository (RepositoryPtr) whose applications are listed.
    QCoro::Task<> OnNavigatedToAsync(QVariant parameter);

    // A row of the list chosen: its details.
    Q_INVOKABLE void openApp(int row);

Q_SIGNALS:
    void searchTextChanged();
    void loadingChanged();

private:
    QCoro::Task<> ShowRepositoryAsync(RepositoryPtr repository);
    void ApplyFilter();
    void SetLoading(bool loading);

    DataService* _dataService = nullptr;
    std::optional<QList<AppItemPtr>> _allApps;
    QString _searchText;
    AppListModel* const _apps;
    bool _loading = false;
};

// Opens the details page of an application (none: nothing happens).
void OpenAppDetails(Shell::Page* page, const AppItemPtr& app);

} // namespace Velmora
