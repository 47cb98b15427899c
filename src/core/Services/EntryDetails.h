#pragma once

#include "../Models/AppItem.h"
#include "../Platform/Json.h"

#include <QString>

namespace Velmora {

// Reading an application's own entry.json into the record the details page shows.
class EntryDetails
{
public:
    // The details page's rule for combining addresses: like the catalog's, except that "http://" and "https://"
    // are recognised whatever their letter case.
    static QString CombineUrls(const QString& baseUrl, const QString& relativeUrl);

    // Merges the entry's keys into `app` in the details page's order; a key replaces a field only when it yields a
    // non-empty text, lists only when the key holds an array. A damaged element skips only itself.
    static void Merge(AppItem& app, const Json::Object& entry);
};

} // namespace Velmora
