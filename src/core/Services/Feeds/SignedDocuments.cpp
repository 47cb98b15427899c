#include "Services/Feeds/SignedDocuments.h"

#include "Platform/HttpClient.h"
#include "Platform/Json.h"
#include "Platform/LocalFolder.h"
#include "Platform/Text.h"

#include <QDateTime>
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

QMutex g_mutex; // guards the two below, and the timestamps file within this process
QHash<QString, QString> g_pinnedKeys;
QStringList g_refusals;

QString Time(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(Qt::ISODate);
}

struct Accepted
{
    QString KeyId;
    qint64 Timestamp = 0;
};

QHash<QString, Accepted> ReadTimestamps()
{
    QHash<QString, Accepted> accepted;
    std::optional<QByteArray> text;
    try {
        text = LocalFolder::ReadStateFile(TimestampsFileName());
    } catch (const Error&) {
        return accepted;
    }
    if (!text)
        return accepted;
    const std::optional<Json::Value> root = Json::TryParse(*text);
    if (!root || !root->IsObject())
        return accepted;
    for (const Json::Object::Member member : root->GetObject()) {
        if (!member.Val.IsObject())
            continue;
        const Json::Object record = member.Val.GetObject();
        const auto keyId = record.TryGet(std::string_view("keyId"));
        const auto timestamp = record.TryGet(std::string_view("timestamp"));
        if (keyId && keyId->IsString() && timestamp && timestamp->IsNumber())
            accepted.insert(member.KeyString(), Accepted{keyId->GetString(), qint64(timestamp->GetNumber())});
    }
    return accepted;
}

void WriteTimestamps(const QHash<QString, Accepted>& accepted)
{
    Json::Writer writer;
    writer.BeginObject();
    for (auto it = accepted.constBegin(); it != accepted.constEnd(); ++it) {
        writer.Key(it.key()).BeginObject();
        writer.Key(std::string_view("keyId")).String(it->KeyId);
        writer.Key(std::string_view("timestamp")).Integer(it->Timestamp);
        writer.EndObject();
    }
    writer.EndObject();
    LocalFolder::WriteText(TimestampsFileName(), writer.Bytes());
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
    QMutexLocker lock(&g_mutex);
    g_pinnedKeys = keysByRepository;
}

QString SignedDocuments::PinnedKey(const QString& repositoryUrl)
{
    QMutexLocker lock(&g_mutex);
    return g_pinnedKeys.value(repositoryUrl);
}

void SignedDocuments::Refuse(const QString& documentUrl, const QString& reason, bool said)
{
    const QString message = QStringLiteral("%1 was refused: %2.").arg(documentUrl, reason);
    if (said) {
        QMutexLocker lock(&g_mutex);
        if (!g_refusals.contains(message))
            g_refusals.append(message);
    }
    throw RefusedDocument(message);
}

QStringList SignedDocuments::TakeRefusals()
{
    QMutexLocker lock(&g_mutex);
    return std::exchange(g_refusals, QStringList());
}

QStringList SignedDocuments::PendingRefusals()
{
    QMutexLocker lock(&g_mutex);
    return g_refusals;
}

std::optional<qint64> SignedDocuments::NewestAccepted(const QString& repositoryUrl, const QString& keyId)
{
    QMutexLocker lock(&g_mutex);
    const QHash<QString, Accepted> accepted = ReadTimestamps();
    const auto it = accepted.constFind(repositoryUrl);
    if (it == accepted.constEnd() || it->KeyId != keyId)
        return std::nullopt;
    return it->Timestamp;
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
    QString refusal;
    {
        QMutexLocker lock(&g_mutex);
        // Another program on the same folder may accept a newer index meanwhile: the comparison and the change are
        // made on the file as it is, under its lock.
        try {
            const LocalFolder::StateLock fileLock(TimestampsFileName());
            QHash<QString, Accepted> accepted = ReadTimestamps();
            const auto it = accepted.constFind(check._repositoryUrl);
            const std::optional<qint64> newest =
                it != accepted.constEnd() && it->KeyId == keyId ? std::optional<qint64>(it->Timestamp) : std::nullopt;
            if (newest && !timestamp)
                refusal = QStringLiteral("its signature carries no signing time, and an index signed at %1 was "
                                         "accepted before")
                              .arg(Time(*newest));
            else if (newest && *timestamp < *newest)
                refusal = QStringLiteral("it was signed at %1, before the index signed at %2 that was accepted "
                                         "already (an older index is never taken back)")
                              .arg(Time(*timestamp), Time(*newest));
            else if (timestamp && (!newest || *timestamp > *newest)) {
                accepted.insert(check._repositoryUrl, Accepted{keyId, *timestamp});
                WriteTimestamps(accepted);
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
        if (error.Status() == 0)
            throw; // the server was not reached: the document could not have been read either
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
