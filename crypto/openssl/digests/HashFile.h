// The digest of a file, or of a byte range of it, streamed through an
// OpenSSL digest. Stateless; any thread.
#pragma once

#include <openssl/evp.h>

#include <cstdint>

#include "crypto/openssl/digests/OpenSSLHashValue.h"
#include "foundation/strings/FileLocation.h"

// The digest of the bytes from offset from to the end of the file (none when
// from is at or past the end). Throws the file exceptions of opening and
// reading (ReadFile) and the OpenSSL failures of OpenSSLHash.
OpenSSLHashValue HashFile(const FileLocation& location, const EVP_MD* digest, uint32_t from);
// The digest of [from, to). A range ending past the file's end throws
// FileReadingLoopEndOfFileError.
OpenSSLHashValue HashFile(const FileLocation& location, const EVP_MD* digest, uint32_t from, uint32_t to);
