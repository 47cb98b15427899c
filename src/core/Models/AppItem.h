#pragma once

#include "AppVersionInfo.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <memory>

namespace Velmora {

// One application offered by a repository. Records are shared, not copied: the catalog cache, the lists the pages
// show and the details page hold the same object (AppItemPtr). A null QString is an unset text; every consumer
// treats unset and empty alike, only the command line's JSON output tells them apart.
struct AppItem
{
    QString Id;
    QString Name;
    QString Summary;
    QString Description;
    QString Icon;
    QString Banner;
    QString Publisher;
    QString DownloadUrl;
    QString Sha256; // the checksum of the package at DownloadUrl, lower-case hexadecimal; empty when unknown
    QString EntrySha256; // the digest of the entry.json the index names, lower-case hexadecimal; empty when none
    QString CertificateUrl;
    QString Size;
    QString Version;
    QString MinVersion;
    QString Category;
    QString BaseUrl;
    QString AppUrl;
    QString EntryJsonUrl;
    QString OS;
    QString AppType;
    QStringList Capabilities;
    QList<AppVersionInfo> Versions; // newest first once read
    QStringList Screenshots;
};

using AppItemPtr = std::shared_ptr<AppItem>;

// How many times a shared record has been amended since the start (EntryDetails::Merge, when the details page loads
// an entry, notes each): a walk over many records that saw the same count before knows that none of them changed,
// without looking at each. Whoever amends a record that others hold notes it here.
inline std::atomic<std::uint64_t>& RecordAmendments() noexcept
{
    static std::atomic<std::uint64_t> count{0};
    return count;
}
inline void NoteRecordAmended() noexcept
{
    RecordAmendments().fetch_add(1, std::memory_order_relaxed);
}

} // namespace Velmora
