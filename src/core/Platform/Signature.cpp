/*
 * Parses minisign public keys and signature files and checks documents against them with
 * libsodium's Ed25519. Parsing checks only the shape: the line layout, strict base64 of exact
 * lengths, and the two-letter algorithm tag. A Verifier streams the document either into a
 * BLAKE2b-512 hash ("ED") or into a full copy ("Ed"). Finish then checks, in order, the field
 * sizes, the key id, the document signature and the global signature, and the first failure
 * decides the message.
 */
#include "Platform/Signature.h"

#include <QList>

#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>

namespace Velmora::Platform::Signature {

namespace {

constexpr qsizetype KeyIdBytes = 8;
constexpr qsizetype SignatureBytes = crypto_sign_BYTES;
constexpr qsizetype KeyBytes = crypto_sign_PUBLICKEYBYTES;
// The parse sizes depend on these: a signature line decodes to 2 + 8 + 64 = 74 bytes and a key
// line to 2 + 8 + 32 = 42.
static_assert(SignatureBytes == 64 && KeyBytes == 32);

void InitializeSodium()
{
    static std::once_flag once;
    // sodium_init runs once per process, on whichever thread builds the first Verifier; if it
    // fails, the process ends instead of verifying with a library that is not ready.
    std::call_once(once, [] {
        if (sodium_init() < 0)
            std::abort(); // no usable random source or CPU features: nothing could be verified safely
    });
}

// Strict base64: any character outside the alphabet, or a wrong length, makes it nothing.
std::optional<QByteArray> FromBase64(QByteArrayView text, qsizetype size)
{
    // AbortOnBase64DecodingErrors makes a bad character fail the decode instead of being skipped,
    // and the exact size check then turns away well-formed lines of the wrong length.
    const auto decoded = QByteArray::fromBase64Encoding(text.toByteArray(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != size)
        return std::nullopt;
    return decoded.decoded;
}

QString KeyIdHex(const QByteArray& keyId)
{
    // The id is a little-endian number; the tool prints it most significant digit first.
    QByteArray reversed(keyId.size(), '\0');
    // Example: id bytes 01 02 03 04 05 06 07 08 print as 0807060504030201.
    std::reverse_copy(keyId.begin(), keyId.end(), reversed.begin());
    return QString::fromLatin1(reversed.toHex().toUpper());
}

QByteArrayView Trimmed(QByteArrayView text)
{
    // The cast keeps bytes above 0x7F from reaching isspace as negative values.
    while (!text.isEmpty() && std::isspace(static_cast<unsigned char>(text.front())))
        text = text.sliced(1);
    while (!text.isEmpty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.chop(1);
    return text;
}

// The lines of a small text, without their line ends ("\n" or "\r\n").
QList<QByteArrayView> Lines(QByteArrayView text)
{
    QList<QByteArrayView> lines;
    while (!text.isEmpty()) {
        const qsizetype end = text.indexOf('\n');
        QByteArrayView line = end < 0 ? text : text.first(end);
        if (line.endsWith('\r'))
            line.chop(1);
        lines.append(line);
        // A final "\n" adds no empty last line, while blank lines in the middle stay as empty
        // entries.
        text = end < 0 ? QByteArrayView() : text.sliced(end + 1);
    }
    return lines;
}

} // namespace

QString PublicKey::KeyIdText() const
{
    return KeyIdHex(KeyId);
}

QString PublicKey::Encoded() const
{
    // Builds the same 42 bytes that Parse accepts: "Ed", the id, then the key.
    return QString::fromLatin1((QByteArray("Ed") + KeyId + Key).toBase64());
}

std::optional<PublicKey> PublicKey::Parse(QByteArrayView text)
{
    // The size is capped before any splitting, so an oversized input is turned away without being
    // scanned.
    if (text.size() > SignatureFile::MaxFileBytes)
        return std::nullopt;
    QList<QByteArrayView> lines = Lines(Trimmed(text));
    // Only a two-line text whose first line is the untrusted comment loses that line. Any other
    // count fails below, including a blank line in the middle.
    if (lines.size() == 2 && lines.first().startsWith("untrusted comment:"))
        lines.removeFirst();
    if (lines.size() != 1)
        return std::nullopt;
    const std::optional<QByteArray> raw = FromBase64(Trimmed(lines.first()), 2 + KeyIdBytes + KeyBytes);
    if (!raw || !raw->startsWith("Ed"))
        return std::nullopt;
    // The key id is bytes 2 to 9, and the key is the remaining 32 bytes.
    return PublicKey{raw->mid(2, KeyIdBytes), raw->mid(2 + KeyIdBytes)};
}

QString SignatureFile::KeyIdText() const
{
    return KeyIdHex(KeyId);
}

std::optional<qint64> SignatureFile::Timestamp() const
{
    // "timestamp:1700000000\tfile:index.json\thashed": fields separated by tabs.
    static constexpr QByteArrayView Prefix("timestamp:");
    // The first field that starts with "timestamp:" decides the result, and later ones are never
    // looked at.
    for (const QByteArray& field : TrustedComment.split('\t')) {
        if (!field.startsWith(Prefix))
            continue;
        const QByteArray digits = field.sliced(Prefix.size());
        // At most 18 digits keeps toLongLong inside qint64, whose largest value has 19 digits.
        // Signs, spaces or an empty value give nothing.
        if (digits.isEmpty() || digits.size() > 18
            || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        return digits.toLongLong();
    }
    return std::nullopt;
}

std::optional<SignatureFile> SignatureFile::Parse(QByteArrayView bytes)
{
    if (bytes.size() > MaxFileBytes)
        return std::nullopt;
    QList<QByteArrayView> lines = Lines(bytes);
    // Trailing blank lines, such as those left by a final newline, are dropped, so exactly four
    // lines of content must remain.
    while (!lines.isEmpty() && Trimmed(lines.last()).isEmpty())
        lines.removeLast();
    static constexpr QByteArrayView TrustedPrefix("trusted comment: ");
    if (lines.size() != 4 || !lines.at(0).startsWith("untrusted comment:") || !lines.at(2).startsWith(TrustedPrefix))
        return std::nullopt;
    const std::optional<QByteArray> raw = FromBase64(Trimmed(lines.at(1)), 2 + KeyIdBytes + SignatureBytes);
    const std::optional<QByteArray> global = FromBase64(Trimmed(lines.at(3)), SignatureBytes);
    if (!raw || !global)
        return std::nullopt;
    SignatureFile file;
    // The case of the tag decides the form: "ED" is prehashed and "Ed" is legacy. Any other tag is
    // refused.
    if (raw->startsWith("ED"))
        file.Prehashed = true;
    else if (raw->startsWith("Ed"))
        file.Prehashed = false;
    else
        return std::nullopt;
    file.KeyId = raw->mid(2, KeyIdBytes);
    file.Signature = raw->mid(2 + KeyIdBytes);
    // The trusted comment is kept byte for byte after the prefix (only a "\r" line end is gone),
    // because the global signature covers exactly these bytes.
    file.TrustedComment = lines.at(2).sliced(TrustedPrefix.size()).toByteArray();
    file.GlobalSignature = *global;
    return file;
}

struct Verifier::State
{
    crypto_generichash_state Hash;
    QByteArray Document; // the legacy form only
};

Verifier::Verifier(PublicKey key, SignatureFile signature)
    : _key(std::move(key)), _signature(std::move(signature)), _state(std::make_unique<State>())
{
    InitializeSodium();
    // Only the prehashed form needs a hash state: unkeyed BLAKE2b with its 64-byte output.
    if (_signature.Prehashed)
        crypto_generichash_init(&_state->Hash, nullptr, 0, crypto_generichash_BYTES_MAX);
}

Verifier::~Verifier() = default;
Verifier::Verifier(Verifier&&) noexcept = default;
Verifier& Verifier::operator=(Verifier&&) noexcept = default;

void Verifier::Update(QByteArrayView piece)
{
    if (piece.isEmpty())
        return;
    // The form chosen at construction decides where each piece goes; the legacy form keeps a
    // growing copy of the whole document.
    if (_signature.Prehashed)
        crypto_generichash_update(&_state->Hash, reinterpret_cast<const unsigned char*>(piece.data()),
                                  std::size_t(piece.size()));
    else
        _state->Document.append(piece);
}

std::optional<QString> Verifier::Finish()
{
    // The sizes are checked again here because PublicKey and SignatureFile are plain structs that
    // need not come from Parse.
    if (_key.KeyId.size() != KeyIdBytes || _key.Key.size() != KeyBytes || _signature.Signature.size() != SignatureBytes
        || _signature.GlobalSignature.size() != SignatureBytes)
        return QStringLiteral("its signature cannot be read");
    // A different key id is reported before any signature check runs.
    if (_signature.KeyId != _key.KeyId)
        return QStringLiteral("it is signed by another key (%1), not by %2").arg(_signature.KeyIdText(), _key.KeyIdText());
    const auto* key = reinterpret_cast<const unsigned char*>(_key.Key.constData());
    const auto* signature = reinterpret_cast<const unsigned char*>(_signature.Signature.constData());
    int verified = -1;
    if (_signature.Prehashed) {
        unsigned char hash[crypto_generichash_BYTES_MAX];
        crypto_generichash_final(&_state->Hash, hash, sizeof hash);
        // For "ED" the signature covers the 64-byte digest, not the document bytes.
        verified = crypto_sign_verify_detached(signature, hash, sizeof hash, key);
    } else {
        verified = crypto_sign_verify_detached(signature, reinterpret_cast<const unsigned char*>(_state->Document.constData()),
                                               std::size_t(_state->Document.size()), key);
        // The copy is freed once it has been checked, since it is as large as the document.
        _state->Document = QByteArray();
    }
    if (verified != 0)
        return QStringLiteral("its signature does not match it");
    // The global signature covers the 64 signature bytes followed by the trusted comment, so a
    // changed comment, such as an altered timestamp, fails here even when the document itself
    // verified.
    const QByteArray global = _signature.Signature + _signature.TrustedComment;
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(_signature.GlobalSignature.constData()),
                                    reinterpret_cast<const unsigned char*>(global.constData()),
                                    std::size_t(global.size()), key)
        != 0)
        return QStringLiteral("its trusted comment was changed");
    return std::nullopt;
}

std::optional<QString> Verify(const PublicKey& key, const SignatureFile& signature, QByteArrayView document)
{
    // This runs the same checks as streaming; in the legacy form the whole document is copied into
    // the Verifier first.
    Verifier verifier(key, signature);
    verifier.Update(document);
    return verifier.Finish();
}

} // namespace Velmora::Platform::Signature
