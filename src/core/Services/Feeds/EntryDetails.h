#pragma once

#include "Models/AppItem.h"
#include "Platform/Json.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace Velmora {

// Reading an application's own entry.json into the record the details page shows.
class EntryDetails
{
public:
    // Feed::CombineDetailsUrls: the catalog's joining, with "http://" and "https://" in any letter case.
    static QString CombineUrls(const QString& baseUrl, const QString& relativeUrl);

    // Merges the entry's keys into `app` in the details page's order; a key replaces a field only when it yields a
    // non-empty text, lists only when the key holds an array. A damaged element skips only itself.
    static void Merge(AppItem& app, const Json::Object& entry);

    // The details page's arrival: fetches the record's EntryJsonUrl (when it has one) and merges the document into
    // the record. Never fails: a failed fetch or a document that is not an object leaves the record as it was. The
    // entry of a signed repository that does not verify is refused and leaves the record as it was too; the result
    // is then the refusal, for the page to say (else it is empty).
    static QCoro::Task<QString> LoadEntryJsonAsync(AppItemPtr app);
};

} // namespace Velmora
