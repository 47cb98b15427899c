#include "Services/Feeds/SignedDocuments.h"

#include "Platform/HttpClient.h"
#include "Platform/Json.h"
#include "Platform/LocalFolder.h"
#include "Platform/Text.h"
#include "Services/Feeds/SavedFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <algorithm>

namespace Velmora::Feed {

using Platform::HttpClient;
using Platform::HttpError;
using Platform::HttpResponse;
using Platform::LocalFolder;
namespace Signature = Platform::Signature;

namespace {

// The newest signing time accepted from each signed repository, by root: {"<root>":{"keyId":…,"timestamp":…}}.
const QString& TimestampsFileName()
{
    static const QString name = QStringLiteral("signed_timestamps.json");
    return name;
}

// The keys the registry pins and the refusals said since they were last taken; the mutex also guards the timestamps
// file within this process.
struct TrustState
{
    QMutex Mutex;
    QHash<QString, QString> PinnedKeys;
    QStringList Refusals;
};
TrustState g_trust;

// A signing time as the messages give it: a date, or the plain number when no calendar date goes that far.
QString Time(qint64 seconds)
{
    const QString date = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(Qt::ISODate);
    return date.isEmpty() ? QStringLiteral("timestamp %1").arg(seconds) : date;
}

// How far past this device's clock a signing time may be and still be remembered. A time beyond it is no time this
// device has seen pass (a mistake of the signer, a clock set wrong): the index is used, as its signature holds, but
// its time is not remembered, so it cannot hold back the indexes signed after it; a time beyond it remembered
// before is not held against them either. A day leaves room for a signer's clock that runs ahead.
constexpr qint64 ClockSkewSeconds = 24 * 60 * 60;

qint64 LatestCredibleTime()
{
    return QDateTime::currentSecsSinceEpoch() + ClockSkewSeconds;
}

struct Accepted
{
    QString KeyId;
    qint64 Timestamp = 0;
    bool operator==(const Accepted&) const = default;
};

// A record {"keyId":…,"timestamp":…}, or nothing when the value is not one.
std::optional<Accepted> ReadRecord(const Json::Value& value)
{
    if (!value.IsObject())
        return std::nullopt;
    const Json::Object record = value.GetObject();
    const auto keyId = record.TryGet(std::string_view("keyId"));
    const auto timestamp = record.TryGet(std::string_view("timestamp"));
    if (!keyId || !keyId->IsString() || !timestamp)
        return std::nullopt;
    // Exactly as written: a double would round a time of more than 15 digits.
    const std::optional<std::int64_t> time = timestamp->TryInteger();
    if (!time || *time < 0)
        return std::nullopt;
    return Accepted{keyId->GetString(), *time};
}

void WriteRecord(Json::Writer& writer, const Accepted& accepted)
{
    writer.BeginObject();
    writer.Key(std::string_view("keyId")).String(accepted.KeyId);
    writer.Key(std::string_view("timestamp")).Integer(accepted.Timestamp);
    writer.EndObject();
}

struct Timestamps
{
    QHash<QString, Accepted> Records; // those that could be read
    QString Damage;                   // why the file is not whole; empty when it is, or when there is none
};

Timestamps ReadTimestamps()
{
    Timestamps read;
    std::optional<QByteArray> text;
    try {
        text = LocalFolder::ReadStateFile(TimestampsFileName());
    } catch (const Error& error) {
        read.Damage = error.Message(); // a folder, a pipe, a file too large: never opened
        return read;
    }
    if (!text)
        return read;
    // The file is only ever written whole, "{}" at the least: anything else, an empty file too, lost records.
    const std::optional<Json::Value> root = Json::TryParse(*text);
    if (!root || !root->IsObject()) {
        read.Damage = QStringLiteral("not a record of signing times");
        return read;
    }
    int skipped = 0;
    for (const Json::Object::Member member : root->GetObject()) {
        if (const std::optional<Accepted> record = ReadRecord(member.Val))
            read.Records.insert(member.KeyString(), *record);
        else
            ++skipped;
    }
    if (skipped > 0)
        read.Damage = QStringLiteral("%1 unreadable records").arg(skipped);
    return read;
}

void WriteTimestamps(const QHash<QString, Accepted>& accepted)
{
    Json::Writer writer;
    writer.BeginObject();
    for (auto it = accepted.constBegin(); it != accepted.constEnd(); ++it) {
        writer.Key(it.key());
        WriteRecord(writer, *it);
    }
    writer.EndObject();
    LocalFolder::WriteText(TimestampsFileName(), writer.Bytes());
}

// The copy of a repository's mark kept with its saved data, so that one damaged or lost file cannot take the mark
// away: the same record as in the file, in a file of its own.
QString MarkCopyPath(const QString& repositoryUrl)
{
    return SavedFileOf(repositoryUrl, SignedMarkExtension);
}

std::optional<Accepted> ReadMarkCopy(const QString& repositoryUrl)
{
    const QString path = MarkCopyPath(repositoryUrl);
    // Only a small regular file is read: a pipe in its place could block.
    LocalFolder::GuardedRead read = LocalFolder::ReadGuarded(path, 4096, LocalFolder::Links::Followed);
    if (!read.Ok())
        return std::nullopt;
    const std::optional<Json::Value> root = Json::TryParse(std::move(read.Bytes));
    return root ? ReadRecord(*root) : std::nullopt;
}

void WriteMarkCopy(const QString& repositoryUrl, const Accepted& accepted)
{
    const QString path = MarkCopyPath(repositoryUrl);
    QDir().mkpath(QFileInfo(path).path());
    Json::Writer writer;
    WriteRecord(writer, accepted);
    LocalFolder::WriteFileAtomically(path, writer.Bytes());
}

// The newest time accepted from a repository under a key, by the file and by the copy; a time past `latest` is
// not held.
std::optional<qint64> NewestOf(const Timestamps& file, const std::optional<Accepted>& copy,
                               const QString& repositoryUrl, const QString& keyId, qint64 latest)
{
    std::optional<qint64> newest;
    const auto consider = [&](const Accepted& record) {
        if (record.KeyId == keyId && record.Timestamp <= latest)
            newest = std::max(newest.value_or(record.Timestamp), record.Timestamp);
    };
    if (const auto it = file.Records.constFind(repositoryUrl); it != file.Records.constEnd())
        consider(*it);
    if (copy)
        consider(*copy);
    return newest;
}

} // namespace

QString SignedDocuments::SignatureUrl(const QString& documentUrl)
{
    // Before the query (a cache-defeating "?v=" asks afresh for both) and the fragment.
    qsizetype end = documentUrl.size();
    for (const QChar mark : {QLatin1Char('?'), QLatin1Char('#')}) {
        if (const qsizetype at = documentUrl.indexOf(mark); at >= 0)
            end = std::min(end, at);
    }
    return documentUrl.left(end) + QStringLiteral(".minisig") + documentUrl.mid(end);
}

// A signature file is a few hundred bytes: a server that sends more is not sending one.
QCoro::Task<QByteArray> SignedDocuments::FetchSignatureAsync(HttpClient& client, QString signatureUrl)
{
    const std::unique_ptr<HttpResponse> response = co_await client.GetAsync(std::move(signatureUrl));
    QByteArray bytes;
    const qint64 most = Signature::SignatureFile::MaxFileBytes + 1; // enough to tell a file that is too large
    while (bytes.size() < most) {
        const QByteArray chunk = co_await response->ReadChunkAsync(most - bytes.size());
        if (chunk.isEmpty())
            break;
        bytes += chunk;
    }
    co_return bytes;
}

void SignedDocuments::SetPinnedKeys(const QHash<QString, QString>& keysByRepository)
{
    QMutexLocker lock(&g_trust.Mutex);
    g_trust.PinnedKeys = keysByRepository;
}

QString SignedDocuments::PinnedKey(const QString& repositoryUrl)
{
    QMutexLocker lock(&g_trust.Mutex);
    return g_trust.PinnedKeys.value(repositoryUrl);
}

void SignedDocuments::Refuse(const QString& documentUrl, const QString& reason, bool said)
{
    const QString message = QStringLiteral("%1 was refused: %2.").arg(documentUrl, reason);
    if (said) {
        QMutexLocker lock(&g_trust.Mutex);
        if (!g_trust.Refusals.contains(message))
            g_trust.Refusals.append(message);
    }
    throw RefusedDocument(message);
}

QStringList SignedDocuments::TakeRefusals()
{
    QMutexLocker lock(&g_trust.Mutex);
    return std::exchange(g_trust.Refusals, QStringList());
}

QStringList SignedDocuments::PendingRefusals()
{
    QMutexLocker lock(&g_trust.Mutex);
    return g_trust.Refusals;
}

std::optional<qint64> SignedDocuments::NewestAccepted(const QString& repositoryUrl, const QString& keyId)
{
    QMutexLocker lock(&g_trust.Mutex);
    return NewestOf(ReadTimestamps(), ReadMarkCopy(repositoryUrl), repositoryUrl, keyId, LatestCredibleTime());
}

void SignedDocuments::Check::Update(QByteArrayView piece)
{
    if (_verifier)
        _verifier->Update(piece);
}

void SignedDocuments::Check::Finish()
{
    if (!_verifier)
        return;
    if (const std::optional<QString> failure = _verifier->Finish())
        Refuse(_documentUrl, *failure, _said);
    if (_kind == Kind::Index)
        AcceptTimestamp(*this);
}

void SignedDocuments::AcceptTimestamp(const Check& check)
{
    const Signature::SignatureFile& signature = check._verifier->Signature();
    const QString keyId = signature.KeyIdText();
    const std::optional<qint64> timestamp = signature.Timestamp();
    const qint64 latest = LatestCredibleTime();
    QString refusal;
    {
        QMutexLocker lock(&g_trust.Mutex);
        // Another program on the same folder may accept a newer index meanwhile: the comparison and the change are
        // made on the file as it is, under its lock.
        try {
            const LocalFolder::StateLock fileLock(TimestampsFileName());
            Timestamps file = ReadTimestamps();
            const std::optional<Accepted> copy = ReadMarkCopy(check._repositoryUrl);
            const std::optional<qint64> newest = NewestOf(file, copy, check._repositoryUrl, keyId, latest);
            if (newest && !timestamp)
                refusal = QStringLiteral("its signature carries no signing time, and an index signed at %1 was "
                                         "accepted before")
                              .arg(Time(*newest));
            else if (newest && *timestamp < *newest)
                refusal = QStringLiteral("it was signed at %1, before the index signed at %2 that was accepted "
                                         "already (an older index is never taken back)")
                              .arg(Time(*timestamp), Time(*newest));
            // What is remembered from now on: this index's time when it is newer (and credible), or the mark as it
            // was, written back where it is missing or damaged.
            std::optional<Accepted> mark;
            if (timestamp && *timestamp <= latest && (!newest || *timestamp > *newest))
                mark = Accepted{keyId, *timestamp};
            else if (newest)
                mark = Accepted{keyId, *newest};
            if (mark && copy != mark)
                WriteMarkCopy(check._repositoryUrl, *mark);
            const bool damaged = !file.Damage.isEmpty();
            if (damaged)
                LocalFolder::KeepAside(TimestampsFileName(), file.Damage); // said once, with the other files'
            if (damaged || (mark && file.Records.value(check._repositoryUrl) != *mark)) {
                if (mark)
                    file.Records.insert(check._repositoryUrl, *mark);
                WriteTimestamps(file.Records); // what could be read, and the mark
            }
        } catch (const Error&) {
            // The lock or the file could not be had: the index verified, and the next read remembers its time.
        }
    }
    if (!refusal.isEmpty())
        Refuse(check._documentUrl, refusal, check._said);
}

QCoro::Task<SignedDocuments::Check> SignedDocuments::BeginAsync(HttpClient& client, QString repositoryUrl,
                                                               QString documentUrl, Kind kind, bool said)
{
    const QString pinned = PinnedKey(repositoryUrl);
    if (pinned.isEmpty()) {
        Check check;
        check._repositoryUrl = std::move(repositoryUrl);
        check._documentUrl = std::move(documentUrl);
        check._kind = kind;
        co_return check;
    }
    const std::optional<Signature::PublicKey> key = Signature::PublicKey::Parse(pinned.toLatin1());
    if (!key)
        Refuse(documentUrl, QStringLiteral("the key pinned for %1 cannot be read").arg(repositoryUrl), said);
    co_return co_await BeginWithKeyAsync(client, *key, std::move(repositoryUrl), std::move(documentUrl), kind, said);
}

QCoro::Task<SignedDocuments::Check> SignedDocuments::BeginWithKeyAsync(HttpClient& client,
                                                                      Signature::PublicKey key,
                                                                      QString repositoryUrl, QString documentUrl,
                                                                      Kind kind, bool said)
{
    QByteArray bytes;
    try {
        bytes = co_await FetchSignatureAsync(client, SignatureUrl(documentUrl));
    } catch (const HttpError& error) {
        // The server not reached, or failing (a 5xx): an outage, not a refusal. The document could not have been
        // read either, and the repository is shown as it was last verified. A server that says it has no signature
        // for its document (a 4xx) refuses it.
        if (error.Status() == 0 || error.Status() >= 500)
            throw;
        Refuse(documentUrl, QStringLiteral("it has no signature (%1)").arg(error.Message()), said);
    }
    std::optional<Signature::SignatureFile> signature = Signature::SignatureFile::Parse(bytes);
    if (!signature)
        Refuse(documentUrl, QStringLiteral("its signature %1 cannot be read").arg(SignatureUrl(documentUrl)), said);
    Check check;
    check._said = said;
    check._repositoryUrl = std::move(repositoryUrl);
    check._documentUrl = std::move(documentUrl);
    check._kind = kind;
    check._verifier.emplace(std::move(key), std::move(*signature));
    co_return check;
}

QCoro::Task<QByteArray> SignedDocuments::GetCheckedAsync(HttpClient& client, QString repositoryUrl,
                                                         QString documentUrl, Kind kind, bool said)
{
    Check check = co_await BeginAsync(client, std::move(repositoryUrl), documentUrl, kind, said);
    if (!check.Pinned())
        co_return co_await client.GetUtf8Async(std::move(documentUrl));
    QByteArray body = co_await client.GetDocumentAsync(std::move(documentUrl));
    check.Update(body);
    check.Finish();
    co_return Text::FromUtf8Lossy(std::move(body));
}

} // namespace Velmora::Feed
