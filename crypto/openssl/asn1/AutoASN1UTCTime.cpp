#include "crypto/openssl/asn1/AutoASN1UTCTime.h"

#include <ctime>

#include <openssl/x509.h>

#include "crypto/openssl/OpenSSLError.h"

namespace {

const uint32_t cUTCTimeLength = 13;          // YYMMDDhhmmssZ
const uint32_t cGeneralizedTimeLength = 15;  // YYYYMMDDhhmmssZ
// UTCTime's two-digit years from 50 on are of the 1900s (RFC 5280).
const uint32_t cFirstYearOf1900s = 50;

bool IsDigit(byte c) { return c >= '0' && c <= '9'; }

uint32_t TwoDigits(ConstData text, uint32_t at) {
    return static_cast<uint32_t>(text[at] - '0') * 10 + static_cast<uint32_t>(text[at + 1] - '0');
}

}  // namespace

AutoASN1UTCTime NewASN1UTCTimeNow() {
    ASN1_TIME* time = X509_gmtime_adj(nullptr, 0);
    if (!time) throw NewASN1UTCTimeNowFailed();
    return AutoASN1UTCTime(time);
}

AutoASN1UTCTime NewASN1UTCTime(long seconds) {
    ASN1_TIME* time = X509_gmtime_adj(nullptr, seconds);
    if (!time) throw NewASN1UTCTimeFailed();
    return AutoASN1UTCTime(time);
}

AutoASN1UTCTime NewASN1UTCTime(const TimeObject& civil) {
    // time_t has 64 bits here, so no moment needs clamping.
    const time_t seconds = static_cast<time_t>(civil - TimeObject());
    ASN1_TIME* time = ASN1_TIME_set(nullptr, seconds);
    if (!time) throw NewASN1UTCTimeFailed();
    return AutoASN1UTCTime(time);
}

TimeObject ReadASN1_TIME(const ASN1_TIME* time) {
    if (!time || !ASN1_STRING_get0_data(time)) throw InvalidASN1_TIME();
    const int length = ASN1_STRING_length(time);
    if (length != static_cast<int>(cUTCTimeLength) && length != static_cast<int>(cGeneralizedTimeLength)) {
        throw InvalidASN1_TIME();
    }
    const ConstData text(ASN1_STRING_get0_data(time), static_cast<uint32_t>(length));
    const uint32_t last = text.Length() - 1;
    if (text[last] != 'Z') throw InvalidASN1_TIME();
    for (uint32_t i = 0; i < last; ++i) {
        if (!IsDigit(text[i])) throw InvalidASN1_TIME();
    }
    uint32_t century = 0;
    if (text.Length() == cUTCTimeLength) {
        century = TwoDigits(text, 0) >= cFirstYearOf1900s ? 19 : 20;
    } else {
        century = TwoDigits(text, 0);
    }
    // Both forms end in YYMMDDhhmmssZ.
    const ConstData tail = text.From(text.Length() - cUTCTimeLength);
    TimeObject result;
    result.date.year = century * 100 + TwoDigits(tail, 0);
    result.date.month = static_cast<Month>(TwoDigits(tail, 2));
    result.date.day = static_cast<uint8_t>(TwoDigits(tail, 4));
    result.time.hour = static_cast<uint8_t>(TwoDigits(tail, 6));
    result.time.minute = static_cast<uint8_t>(TwoDigits(tail, 8));
    result.time.second = static_cast<uint8_t>(TwoDigits(tail, 10));
    result.zone = TimeZone(0);
    if (!result.Valid()) throw InvalidASN1_TIME();
    return result;
}
