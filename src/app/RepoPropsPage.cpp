#include "RepoPropsPage.h"

#include "PageTypes.h"
#include "Platform/Clock.h"
#include "Platform/DialogHost.h"
#include "Platform/Frame.h"
#include "Platform/HttpClient.h"
#include "Platform/Json.h"
#include "Services/Catalog/DataService.h"

#include <QPointer>

namespace Velmora {

using namespace Platform;

namespace {

const QString Placeholder = QStringLiteral("Не указано");

} // namespace

RepoPropsPage::RepoPropsPage()
    : Page(PageTypes::RepoPropsPage),
      RepositoryUrlTextBlock(new TextElement(QStringLiteral("RepositoryUrlTextBlock"), this)),
      CreatorTextBlock(new TextElement(QStringLiteral("CreatorTextBlock"), this)),
      LastUpdatedTextBlock(new TextElement(QStringLiteral("LastUpdatedTextBlock"), this)),
      DeleteRepoButton(new Element(QStringLiteral("DeleteRepoButton"), this)),
      _dataService(&DataService::GetInstance())
{
}

void RepoPropsPage::OnNavigatedTo(const NavigationEventArgs& e)
{
    Page::OnNavigatedTo(e);
    Run(OnNavigatedToAsync(e.Parameter));
}

QCoro::Task<> RepoPropsPage::OnNavigatedToAsync(QVariant parameter)
{
    if (parameter.metaType() != QMetaType::fromType<RepositoryPtr>())
        co_return;
    const RepositoryPtr repository = parameter.value<RepositoryPtr>();
    if (!repository)
        co_return;
    _currentRepository = repository;
    RepositoryUrlTextBlock->SetText(repository->Url);
    CreatorTextBlock->SetText(repository->Creator.isEmpty() ? Placeholder : repository->Creator);
    LastUpdatedTextBlock->SetText(repository->LastUpdated.isEmpty() ? Placeholder : repository->LastUpdated);
    co_await LoadRepositoryPropertiesAsync(repository->Url);
}

QCoro::Task<> RepoPropsPage::LoadRepositoryPropertiesAsync(QString baseUrl)
{
    QPointer<RepoPropsPage> self(this);
    try {
        HttpClient client;
        // A fresh query each visit so that no cache answers in the repository's place.
        const QString address =
            DataService::GetIndexUrl(baseUrl) + QStringLiteral("?v=") + QString::number(Clock::Ticks());
        const QByteArray body = co_await client.GetUtf8Async(address);
        if (!self)
            co_return;
        const Json::Object index = Json::Parse(body).GetObject();
        if (const auto creator = index.TryGet(std::string_view("creator")); creator && creator->IsString())
            CreatorTextBlock->SetText(creator->GetString());
        if (const auto updated = index.TryGet(std::string_view("last_updated")); updated && updated->IsString())
            LastUpdatedTextBlock->SetText(updated->GetString());
    } catch (const std::exception&) {
        if (self) {
            const QString error = loader.GetString("LoadInfoErrorText");
            CreatorTextBlock->SetText(error);
            LastUpdatedTextBlock->SetText(error);
        }
    }
}

QCoro::Task<> RepoPropsPage::DeleteRepoButton_Click()
{
    if (!_currentRepository)
        co_return;
    QPointer<RepoPropsPage> self(this);
    const QString url = _currentRepository->Url;
    const QString systemUrl = DataService::DEFAULT_REPO_URL();
    if (url == systemUrl || url == systemUrl + QStringLiteral("/properties.json")) {
        co_await DialogHost::Current().Show(QStringLiteral("(￣▽￣)"), loader.GetString("SysRepoMessage"),
                                            loader.GetString("OkButton"));
        co_return;
    }
    QString failure;
    try {
        co_await _dataService->RemoveRepositoryAsync(url);
        if (!self)
            co_return;
        if (Frame* frame = GetFrame(); frame && frame->CanGoBack())
            frame->GoBack();
        co_return;
    } catch (const Error& error) {
        failure = error.Message();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    const QString text = loader.GetString("DelRepoError") + QStringLiteral(" ") + failure;
    co_await DialogHost::Current().Show(QStringLiteral("╮(￣ω￣;)╭ "), text, loader.GetString("OkButton"));
}

} // namespace Velmora
