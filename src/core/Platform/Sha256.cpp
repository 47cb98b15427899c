#include "Sha256.h"

#include <openssl/evp.h>

#include <new>

namespace Velmora::Platform {

struct Sha256::Context
{
    EVP_MD_CTX* Digest = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(Digest); }
};

Sha256::Sha256() : _context(std::make_unique<Context>())
{
    if (!_context->Digest)
        throw std::bad_alloc();
    Reset();
}

Sha256::~Sha256() = default;

void Sha256::Reset()
{
    // Fails only when the library cannot work at all (no memory, or SHA-256 taken out of its build).
    if (EVP_DigestInit_ex(_context->Digest, EVP_sha256(), nullptr) != 1)
        throw std::bad_alloc();
}

void Sha256::Add(QByteArrayView bytes)
{
    if (!bytes.isEmpty() && EVP_DigestUpdate(_context->Digest, bytes.data(), std::size_t(bytes.size())) != 1)
        throw std::bad_alloc();
}

QByteArray Sha256::Hex() const
{
    // Finished on a copy, so that the stream itself can go on.
    Context copy;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!copy.Digest || EVP_MD_CTX_copy_ex(copy.Digest, _context->Digest) != 1
        || EVP_DigestFinal_ex(copy.Digest, digest, &length) != 1)
        throw std::bad_alloc();
    return QByteArray(reinterpret_cast<const char*>(digest), qsizetype(length)).toHex();
}

} // namespace Velmora::Platform
