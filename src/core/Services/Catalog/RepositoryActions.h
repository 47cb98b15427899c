#pragma once

#include "Models/Repository.h"
#include "Services/Notice.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace Velmora {

// What the repository properties page shows of one repository.
struct RepositoryInfo
{
    QString Url;
    QString Creator;
    QString LastUpdated;
    // The id of the key the repository is pinned to (as `minisign` prints it), or empty for an unsigned one.
    QString KeyId = QString();
};

// The registry actions of the settings page (adding a repository) and of the repository properties page
// (showing one, refreshed from its index, and removing it). Failures carry the dialog the page shows.
class RepositoryActions
{
public:
    // Shown for a creator or last-update text that is empty.
    static QString MissingValueText();

    // The settings page's add action: the entered text trimmed, refused when empty or without an "http://" or
    // "https://" scheme (exact letter case), then added by the catalog service (pinned to `publicKey` when one is
    // given, see DataService::AddRepositoryAsync). Throws NoticeError.
    static QCoro::Task<> AddRepositoryAsync(QString enteredText, QString publicKey = QString());

    // True for the system repository's address, also when it ends with "/properties.json".
    static bool IsSystemRepository(const QString& url);
    // The properties page's removal: refused for the system repository, else removed by the catalog service.
    // Throws NoticeError.
    static QCoro::Task<> RemoveRepositoryAsync(QString url);

    // The texts the properties page shows before its refresh.
    static RepositoryInfo ShownInfo(const Repository& repository);
    // The refresh: the repository's index.json, fetched afresh, gives the creator and the last update when they are
    // texts; a failed fetch or a document that is not an object shows LoadInfoErrorText in both. Never fails.
    static QCoro::Task<RepositoryInfo> LoadRepositoryPropertiesAsync(RepositoryInfo shown);
};

} // namespace Velmora
