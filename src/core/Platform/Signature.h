#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>
#include <optional>

namespace Velmora::Platform {

// Ed25519 signatures in the format of the `minisign` tool, checked with libsodium, so that repository authors sign
// with that standard tool. A public key is the base64 line of `minisign.pub`: the algorithm "Ed", an 8-byte key id
// and the 32-byte key. A signature file has four lines: an untrusted comment; base64 of the algorithm, the key id
// and the 64-byte signature ("ED": of the file's BLAKE2b-512 hash, "Ed": of the file itself); "trusted comment: "
// and its text; base64 of the global signature, which signs the signature bytes followed by the trusted comment.
namespace Signature {

struct PublicKey
{
    QByteArray KeyId; // 8 bytes
    QByteArray Key;   // 32 bytes

    // The key id as the tool prints it: 16 upper-case hexadecimal digits of the id read as a little-endian number.
    QString KeyIdText() const;
    // The key as its base64 line, the form a repository publishes and the registry keeps.
    QString Encoded() const;

    // The key's base64 line, alone or as the second line of a whole `minisign.pub` (white space around it is
    // ignored). Nothing for anything else.
    static std::optional<PublicKey> Parse(QByteArrayView text);
};

struct SignatureFile
{
    bool Prehashed = true; // "ED"; false for the legacy "Ed"
    QByteArray KeyId;      // 8 bytes
    QByteArray Signature;  // 64 bytes
    QByteArray TrustedComment; // the text after "trusted comment: ", as signed
    QByteArray GlobalSignature; // 64 bytes

    // The key id of the signer, as PublicKey::KeyIdText writes it.
    QString KeyIdText() const;
    // The number after "timestamp:" in the trusted comment (the tool writes it there unless told otherwise), the
    // seconds since 1970 when the document was signed.
    std::optional<qint64> Timestamp() const;

    // The whole `.minisig` file. Nothing when it is not one (lines missing, bad base64, an unknown algorithm, or
    // more than a signature file ever holds).
    static std::optional<SignatureFile> Parse(QByteArrayView bytes);
    static constexpr qsizetype MaxFileBytes = 8192;
};

// Checks a document as it arrives, piece by piece: the prehashed form keeps only its hash, the legacy form the
// whole document (its signature covers the bytes themselves).
class Verifier
{
public:
    Verifier(PublicKey key, SignatureFile signature);
    ~Verifier();
    Verifier(Verifier&&) noexcept;
    Verifier& operator=(Verifier&&) noexcept;

    void Update(QByteArrayView piece);
    // Nothing when the document verifies; otherwise why it does not, in a few words ("it is signed by another key
    // (…)", "its signature does not match it", "its trusted comment was changed").
    std::optional<QString> Finish();

    const SignatureFile& Signature() const noexcept { return _signature; }

private:
    struct State;
    PublicKey _key;
    SignatureFile _signature;
    std::unique_ptr<State> _state;
};

// The whole document at once.
std::optional<QString> Verify(const PublicKey& key, const SignatureFile& signature, QByteArrayView document);

} // namespace Signature

} // namespace Velmora::Platform
