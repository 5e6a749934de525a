// AutoASN1UTCTime: the owner of one ASN.1 time (UTCTime or GeneralizedTime),
// its makers, and the reader that turns a time of a certificate or CRL into
// a TimeObject. The makers encode as OpenSSL does: UTCTime for the years
// 1950 to 2049, GeneralizedTime otherwise. Used by one thread at a time.
#pragma once

#include <openssl/asn1.h>

#include "crypto/openssl/OpenSSLOwner.h"
#include "foundation/time/TimeObject.h"

class AutoASN1UTCTime : public OpenSSLOwner<ASN1_TIME, &ASN1_TIME_free> {
public:
    using OpenSSLOwner::OpenSSLOwner;
    static void DisposeASN1UTCTime(ASN1_TIME* time) { Dispose(time); }
};

// The current time. Throws NewASN1UTCTimeNowFailed.
AutoASN1UTCTime NewASN1UTCTimeNow();
// The current time plus the seconds (negative goes back). Throws
// NewASN1UTCTimeFailed.
AutoASN1UTCTime NewASN1UTCTime(long seconds);
// The moment of the civil time (its zone taken into account); times outside
// the 32-bit range of seconds since 1970 are encoded as they are. Throws
// NewASN1UTCTimeFailed.
AutoASN1UTCTime NewASN1UTCTime(const TimeObject& time);

// The time of a UTCTime (YYMMDDhhmmssZ; years 50 to 99 are 1950 to 1999, 00
// to 49 are 2000 to 2049) or GeneralizedTime (YYYYMMDDhhmmssZ) text, in zone
// offset 0; the length alone tells the two apart. Throws InvalidASN1_TIME
// for a null or empty string, any other length, a last character other than
// Z (zone offsets, fractional seconds, missing seconds), a non-digit, or a
// date or time of day that does not exist.
TimeObject ReadASN1_TIME(const ASN1_TIME* time);
