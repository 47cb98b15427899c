/*
 * Turns the settings and properties pages' repository actions into checks and calls on the catalog
 * service, and turns every failure into a NoticeError whose dialog text comes from a resource
 * string. Adding checks the entered address before handing it on. Removing refuses the system
 * repository. ShownInfo builds the first texts from the stored record, and
 * LoadRepositoryPropertiesAsync later replaces the creator and last-update texts with those read
 * from the repository's index.
 */
#include "Services/Catalog/RepositoryActions.h"

#include "Platform/HttpClient.h"
#include "Platform/Json.h"
#include "Platform/ResourceLoader.h"
#include "Services/Catalog/DataService.h"
#include "Services/Feeds/FeedFormat.h"
#include "Services/Feeds/SignedDocuments.h"
#include "Platform/Signature.h"

namespace Velmora {

namespace {

// Title of every notice the add action raises.
const QString AddTitle = QStringLiteral("(⇀‸↼‶)");

} // namespace

QString RepositoryActions::MissingValueText()
{
    return QStringLiteral("Не указано");
}

QCoro::Task<> RepositoryActions::AddRepositoryAsync(QString enteredText, QString publicKey)
{
    const QString url = enteredText.trimmed();
    if (url.isEmpty())
        throw NoticeError(Notice::FromResource(AddTitle, QStringLiteral("RepoUrlInputMessage")));
    if (!url.startsWith(QLatin1String("http://")) && !url.startsWith(QLatin1String("https://")))
        throw NoticeError(Notice::FromResource(AddTitle, QStringLiteral("RepoUrlError")));
    try {
        co_await DataService::GetInstance().AddRepositoryAsync(url, publicKey);
    } catch (const Error& error) {
        throw NoticeError(Notice::FromResource(AddTitle, QStringLiteral("ErrorText"), error.Message()));
    }
}

bool RepositoryActions::IsSystemRepository(const QString& url)
{
    return Feed::IsRepositoryRootAddress(url, DataService::DEFAULT_REPO_URL());
}

QCoro::Task<> RepositoryActions::RemoveRepositoryAsync(QString url)
{
    // Checked before the catalog service is called, so the system repository never reaches the
    // removal.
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
    QString keyId;
    // No pinned key leaves KeyId empty. A stored key that does not parse shows "?", so it is not
    // taken for an unsigned repository.
    if (!repository.PublicKey.isEmpty()) {
        const auto key = Platform::Signature::PublicKey::Parse(repository.PublicKey.toUtf8());
        keyId = key ? key->KeyIdText() : QStringLiteral("?");
    }
    // Empty creator or update texts are replaced by MissingValueText. The address is shown as
    // stored.
    return RepositoryInfo{repository.Url, repository.Creator.isEmpty() ? MissingValueText() : repository.Creator,
                          repository.LastUpdated.isEmpty() ? MissingValueText() : repository.LastUpdated, keyId};
}

QCoro::Task<RepositoryInfo> RepositoryActions::LoadRepositoryPropertiesAsync(RepositoryInfo shown)
{
    try {
        Platform::HttpClient client;
        // A fresh query each time, so that no cache answers in the repository's place.
        const QString address = Feed::UncachedAddress(Feed::IndexUrl(shown.Url));
        // Any Error from the fetch, the signed-document check or the parse ends in the catch
        // below.
        const Json::Value root = Json::Parse(co_await Feed::SignedDocuments::GetCheckedAsync(
            client, shown.Url, address, Feed::SignedDocuments::Kind::Index));
        const Json::Object index = root.GetObject();
        // A member that is missing or is not a text leaves the text from ShownInfo in place.
        if (const auto creator = index.TryGet(Feed::IndexKey::Creator); creator && creator->IsString())
            shown.Creator = creator->GetString();
        if (const auto updated = index.TryGet(Feed::IndexKey::LastUpdated); updated && updated->IsString())
            shown.LastUpdated = updated->GetString();
    } catch (const Error&) {
        // Both texts get the same error text. Url and KeyId keep their earlier values.
        const QString text = Platform::ResourceLoader::GetString(QStringLiteral("LoadInfoErrorText"));
        shown.Creator = text;
        shown.LastUpdated = text;
    }
    co_return shown;
}

} // namespace Velmora
