#include "RepoPropsPage.h"

#include "PageTypes.h"
#include "Platform/ShownText.h"
#include "Shell/DialogHost.h"
#include "Shell/Frame.h"
#include "Services/Catalog/RepositoryActions.h"

#include <QPointer>

namespace Velmora {

using namespace Platform;

RepoPropsPage::RepoPropsPage() : Page(PageTypes::RepoPropsPage)
{
}

void RepoPropsPage::OnNavigatedTo(const NavigationEventArgs& e)
{
    Page::OnNavigatedTo(e);
    Run(OnNavigatedToAsync(e.Parameter));
}

void RepoPropsPage::Show(const RepositoryInfo& info)
{
    Assign(_repositoryUrl, ShownText::Name(info.Url), &RepoPropsPage::repositoryUrlChanged);
    Assign(_creator, ShownText::Name(info.Creator), &RepoPropsPage::creatorChanged);
    Assign(_lastUpdated, ShownText::Name(info.LastUpdated), &RepoPropsPage::lastUpdatedChanged);
    Assign(_keyId, info.KeyId, &RepoPropsPage::keyIdChanged);
}

QCoro::Task<> RepoPropsPage::OnNavigatedToAsync(QVariant parameter)
{
    if (parameter.metaType() != QMetaType::fromType<RepositoryPtr>())
        co_return;
    const RepositoryPtr repository = parameter.value<RepositoryPtr>();
    if (!repository)
        co_return;
    _currentRepository = repository;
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
    const QString url = _currentRepository->Url;
    Notice failure;
    try {
        co_await RepositoryActions::RemoveRepositoryAsync(url);
        if (!self)
            co_return;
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
