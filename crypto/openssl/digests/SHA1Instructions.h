// SHA-1 with the processor's SHA extensions (x86 SHA-NI), for the short
// pieces whose digest through OpenSSL costs more in the context's set-up and
// finish than in the hashing: OpenSSLHash uses it for SHA-1 when Present().
// Stateless functions; any thread.
//
//   byte digest[SHA1Instructions::cDigestLength];
//   if (SHA1Instructions::Present()) SHA1Instructions::Digest(data, digest);
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"

class SHA1Instructions {
public:
    static constexpr uint32_t cDigestLength = 20;

    // True when the processor has the SHA extensions and the SSSE3 and
    // SSE4.1 shuffles the rounds need; asked of the processor once. Always
    // false on other processors and compilers.
    static bool Present();
    // The SHA-1 of bytes (any length, any alignment) into digest. Only
    // while Present(): elsewhere it writes nothing.
    static void Digest(ConstData bytes, byte (&digest)[cDigestLength]);
};
