// Reads the input as a signature file and as a public key, and checks what reads against a fixed key: nothing may
// crash, and a signature file that verifies must hold the fixed key's id.

#include "FuzzSupport.h"

#include "Platform/Signature.h"

VELMORA_FUZZ_INITIALIZE

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace Velmora::Platform::Signature;
    const QByteArray bytes = VelmoraFuzz::Bytes(data, size);
    // The test key of tests/fixtures/signed/key.pub.
    static const std::optional<PublicKey> fixed =
        PublicKey::Parse("RWTppcSE1mdSZGPMmnLbSFDa47eM/9QBZmKBh1x9DD6UVMn0VNyLu1Jb");
    if (!fixed)
        __builtin_trap();
    if (const std::optional<PublicKey> key = PublicKey::Parse(bytes)) {
        if (PublicKey::Parse(key->Encoded().toLatin1())->Key != key->Key)
            __builtin_trap();
    }
    // The signature file first, the document after a blank line (or none).
    const qsizetype split = bytes.indexOf("\n\n");
    const QByteArray file = split < 0 ? bytes : bytes.left(split + 1);
    const QByteArray document = split < 0 ? QByteArray() : bytes.mid(split + 2);
    if (const std::optional<SignatureFile> signature = SignatureFile::Parse(file)) {
        (void)signature->Timestamp();
        if (!Verify(*fixed, *signature, document) && signature->KeyId != fixed->KeyId)
            __builtin_trap();
    }
    return 0;
}
