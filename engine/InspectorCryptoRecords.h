// The cryptographic records the agent hands to the relevance engine: the
// FIPS and report-encryption state, and a certificate's fingerprint and
// start of validity. Shared by the agent and libEngine.so through
// EngineInterface.h, and defined here once so both sides agree on every
// byte. Plain data: the agent fills a record, the engine reads it on the
// same (main) thread.
//
// The records were first laid out for 32-bit machines, where the FIPS record
// is 16 bytes with two 4-byte text pointers. On a 64-bit machine a pointer
// takes 8 bytes and must sit on an 8-byte boundary, so that layout cannot
// hold; the layout below is the one both sides use here (host byte order):
//
//   InspectorFipsData (32 bytes)
//     0  1  FIPS mode in force (1 when OpenSSL runs in FIPS mode, else 0)
//     1  1  FIPS decided (the mode last asked of the OpenSSL set-up)
//     2  6  padding
//     8  8  FIPS text: NUL-terminated, owned by the agent; empty after a
//           successful set-up, else the failure message
//    16  1  report context known
//    17  1  reports encrypted           } written only when the report
//    18  1  report encryption wanted    } context is known; otherwise the
//    19  5  padding                     } reader's bytes stay as they were
//    24  8  report text                 }
//
//   InspectorCertificateData (56 bytes, the same as on 32-bit machines)
//     0  4  length of the fingerprint text (unsigned)
//     4 41  fingerprint: the SHA-1 digest as 40 hexadecimal digits and a NUL
//    45  3  padding (zero)
//    48  8  notBefore: microseconds since 1970-01-01 00:00:00 UTC (an Instant)
#pragma once

#include <cstddef>
#include <cstdint>

struct InspectorFipsData {
    uint8_t fipsModeInForce;
    uint8_t fipsDecided;
    uint8_t padding1[6];
    const char* fipsText;
    uint8_t reportContextKnown;
    uint8_t reportsEncrypted;
    uint8_t reportEncryptionWanted;
    uint8_t padding2[5];
    const char* reportText;
};

static_assert(sizeof(void*) == 8, "the record layout is the one of 64-bit machines");
static_assert(sizeof(InspectorFipsData) == 32);
static_assert(offsetof(InspectorFipsData, fipsModeInForce) == 0);
static_assert(offsetof(InspectorFipsData, fipsDecided) == 1);
static_assert(offsetof(InspectorFipsData, fipsText) == 8);
static_assert(offsetof(InspectorFipsData, reportContextKnown) == 16);
static_assert(offsetof(InspectorFipsData, reportsEncrypted) == 17);
static_assert(offsetof(InspectorFipsData, reportEncryptionWanted) == 18);
static_assert(offsetof(InspectorFipsData, reportText) == 24);

struct InspectorCertificateData {
    // 40 hexadecimal digits of a SHA-1 digest.
    static constexpr size_t cFingerprintLength = 40;

    uint32_t fingerprintLength;
    char fingerprint[cFingerprintLength + 1];
    uint8_t padding[3];
    int64_t notBefore;
};

static_assert(sizeof(InspectorCertificateData) == 56);
static_assert(offsetof(InspectorCertificateData, fingerprintLength) == 0);
static_assert(offsetof(InspectorCertificateData, fingerprint) == 4);
static_assert(offsetof(InspectorCertificateData, padding) == 45);
static_assert(offsetof(InspectorCertificateData, notBefore) == 48);
