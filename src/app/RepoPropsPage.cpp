/*
 * Shows one repository's properties and lets the user remove it. Navigation hands over a
 * RepositoryPtr: the page shows its cached info at once, then replaces it with the properties
 * RepositoryActions loads afresh. Removal asks for confirmation only for a removable repository;
 * otherwise it goes straight to RepositoryActions::RemoveRepositoryAsync, and a NoticeError from
 * there is shown as a dialog. After each await a QPointer is checked, so a page destroyed while
 * waiting is not touched.
 */
#include "RepoPropsPage.h"

#include "PageTypes.h"
#include "Platform/CompositeFormat.h"
#include "Platform/ShownText.h"
#include "Shell/DialogHost.h"
#include "Shell/Frame.h"
#include "Shell/ViewResourceLoader.h"
#include "Services/Catalog/RepositoryActions.h"

#include <QPointer>

namespace Velmora {

using namespace Platform;
using namespace Shell;

RepoPropsPage::RepoPropsPage() : Page(PageTypes::RepoPropsPage)
{
}

void RepoPropsPage::OnNavigatedTo(const NavigationEventArgs& e)
{
    Page::OnNavigatedTo(e);
    // The parameter is passed by value into the coroutine, so it outlives the event args.
    Run(OnNavigatedToAsync(e.Parameter));
}

void RepoPropsPage::Show(const RepositoryInfo& info)
{
    Assign(_repositoryUrl, ShownText::Name(info.Url), &RepoPropsPage::repositoryUrlChanged);
    Assign(_creator, ShownText::Name(info.Creator), &RepoPropsPage::creatorChanged);
    Assign(_lastUpdated, ShownText::Name(info.LastUpdated), &RepoPropsPage::lastUpdatedChanged);
    // The key id is shown as it comes, unlike the three texts passed through ShownText::Name.
    Assign(_keyId, info.KeyId, &RepoPropsPage::keyIdChanged);
}

QCoro::Task<> RepoPropsPage::OnNavigatedToAsync(QVariant parameter)
{
    // Any other parameter leaves the page empty and not removable, since _removable keeps its
    // false default.
    if (parameter.metaType() != QMetaType::fromType<RepositoryPtr>())
        co_return;
    const RepositoryPtr repository = parameter.value<RepositoryPtr>();
    if (!repository)
        co_return;
    // Removal later reads its Url and Name.
    _currentRepository = repository;
    Assign(_removable, !RepositoryActions::IsSystemRepository(repository->Url), &RepoPropsPage::removableChanged);
    // The cached info fills the page before the refresh below, which may take a network round
    // trip.
    const RepositoryInfo shown = RepositoryActions::ShownInfo(*repository);
    Show(shown);
    co_await LoadRepositoryPropertiesAsync(shown);
}

QCoro::Task<> RepoPropsPage::LoadRepositoryPropertiesAsync(RepositoryInfo shown)
{
    QPointer<RepoPropsPage> self(this);
    const RepositoryInfo refreshed = co_await RepositoryActions::LoadRepositoryPropertiesAsync(shown);
    if (self)
        Show(refreshed);
}

QCoro::Task<> RepoPropsPage::RemoveRepositoryAsync()
{
    if (!_currentRepository)
        co_return;
    QPointer<RepoPropsPage> self(this);
    // Copied before any await, so the removal targets the repository shown when the button was
    // pressed.
    const QString url = _currentRepository->Url;
    if (_removable) {
        // Removal cannot be undone (the address would have to be typed again): ask first, Cancel the default.
        const ViewResourceLoader loader;
        // A repository with an empty Name is named by its address in the question.
        const QStringList name{ShownText::Name(_currentRepository->Name.isEmpty() ? url : _currentRepository->Name)};
        const QString question = Text::FormatComposite(loader.GetString("RemoveRepoConfirmMessage"), name);
        const ContentDialogResult answer = co_await DialogHost::Current().Confirm(
            QStringLiteral("【・_・?】"), question, loader.GetString("RemoveButton"), loader.GetString("CancelButton"));
        // Cancel, a closed dialog, or the silent host's None all stop here.
        if (!self || answer != ContentDialogResult::Primary)
            co_return;
    }
    Notice failure;
    try {
        co_await RepositoryActions::RemoveRepositoryAsync(url);
        if (!self)
            co_return;
        // Without history to go back to, the page stays open after the removal.
        if (Frame* frame = GetFrame(); frame && frame->CanGoBack())
            frame->GoBack();
        co_return;
    } catch (const NoticeError& error) {
        failure = error.GetNotice();
    }
    if (self)
        co_await DialogHost::Current().Show(failure);
}

} // namespace Velmora
