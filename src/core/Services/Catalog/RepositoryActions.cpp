#include "Services/Catalog/RepositoryActions.h"

#include "Platform/Clock.h"
#include "Platform/HttpClient.h"
#include "Platform/Json.h"
#include "Platform/ResourceLoader.h"
#include "Services/Catalog/DataService.h"

namespace Velmora {

namespace {

const QString AddTitle = QStringLiteral("(⇀‸↼‶)");

} // namespace

QString RepositoryActions::MissingValueText()
{
    return QStringLiteral("Не указано");
}

QCoro::Task<> RepositoryActions::AddRepositoryAsync(QString enteredText)
{
    const QString url = enteredText.trimmed();
    if (url.isEmpty())
        throw NoticeError(Notice::FromResource(AddTitle, QStringLiteral("RepoUrlInputMessage")));
    if (!url.startsWith(QLatin1String("http://")) && !url.startsWith(QLatin1String("https://")))
        throw NoticeError(Notice::FromResource(AddTitle, QStringLiteral("RepoUrlError")));
    try {
        co_await DataService::GetInstance().AddRepositoryAsync(url);
    } catch (const Error& error) {
        throw NoticeError(Notice::FromResource(AddTitle, QStringLiteral("ErrorText"), error.Message()));
    }
}

bool RepositoryActions::IsSystemRepository(const QString& url)
{
    const QString system = DataService::DEFAULT_REPO_URL();
    return url == system || url == system + QStringLiteral("/properties.json");
}

QCoro::Task<> RepositoryActions::RemoveRepositoryAsync(QString url)
{
    if (IsSystemRepository(url))
        throw NoticeError(Notice::FromResource(QStringLiteral("(￣▽￣)"), QStringLiteral("SysRepoMessage")));
    try {
        co_await DataService::GetInstance().RemoveRepositoryAsync(url);
    } catch (const Error& error) {
        throw NoticeError(
            Notice::FromResource(QStringLiteral("╮(￣ω￣;)╭ "), QStringLiteral("DelRepoError"), error.Message()));
    }
}

RepositoryInfo RepositoryActions::ShownInfo(const Repository& repository)
{
    return RepositoryInfo{repository.Url, repository.Creator.isEmpty() ? MissingValueText() : repository.Creator,
                          repository.LastUpdated.isEmpty() ? MissingValueText() : repository.LastUpdated};
}

QCoro::Task<RepositoryInfo> RepositoryActions::LoadRepositoryPropertiesAsync(RepositoryInfo shown)
{
    try {
        Platform::HttpClient client;
        const QString address = DataService::GetIndexUrl(shown.Url) + QStringLiteral("?v=")
                                + QString::number(Platform::Clock::Ticks());
        const Json::Value root = Json::Parse(co_await client.GetUtf8Async(address));
        const Json::Object index = root.GetObject();
        if (const auto creator = index.TryGet(std::string_view("creator")); creator && creator->IsString())
            shown.Creator = creator->GetString();
        if (const auto updated = index.TryGet(std::string_view("last_updated")); updated && updated->IsString())
            shown.LastUpdated = updated->GetString();
    } catch (const Error&) {
        const QString text = Platform::ResourceLoader::GetString(QStringLiteral("LoadInfoErrorText"));
        shown.Creator = text;
        shown.LastUpdated = text;
    }
    co_return shown;
}

} // namespace Velmora
