// The SHA-1 digest of a many-part version's text form (ManyVersionToText),
// which the gather request sends to name the versions a site holds. Here,
// above the foundation's text form, because the digest needs OpenSSL. A
// pure function; any thread once OpenSSL is set up.
#pragma once

#include <string>

#include "foundation/languages/ManyVersion.h"

// The SHA-1 of the bytes of ManyVersionToText(v), in 40 lower-case
// hexadecimal digits. Throws what OpenSSLHash throws.
std::string ManyVersionToSHA1(ConstManyVersionRef v);
