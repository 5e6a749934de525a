// HashAlgorithmSet: the digest algorithms a "micalg" parameter selects, as a
// bit set: cHashMD5 (1) and cHashSHA1 (2). A plain value.
#pragma once

#include <cstdint>

using HashAlgorithmSet = uint32_t;

inline constexpr HashAlgorithmSet cHashMD5 = 1;
inline constexpr HashAlgorithmSet cHashSHA1 = 2;
