#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

namespace Velmora::Platform {

// SHA-256 of a stream of bytes, computed by OpenSSL's libcrypto, which uses the processor's SHA instructions where
// it has them: a package's checksum is taken as its body arrives, and Qt's own implementation (portable C) would
// take several times as long as the transfer over a fast connection.
class Sha256
{
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void Add(QByteArrayView bytes);
    // Starts again, as if nothing had been added.
    void Reset();
    // The digest of everything added since the start, as 64 lower-case hexadecimal digits. The stream can go on.
    QByteArray Hex() const;

private:
    struct Context;
    std::unique_ptr<Context> _context;
};

} // namespace Velmora::Platform
