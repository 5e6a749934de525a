// MIME types as numbers, the vocabulary every content reader shares:
// MIMEMajorType is text 0, image 1, audio 2, video 3, application 4,
// multipart 5, message 6, any other 7; MIMEType is major * 0x1000 + the
// subtype's index in its major type's list, that list's length for an
// unlisted subtype, and 0x7000 for an unlisted major type. The name tables
// are constant (sorted, searched by bisection); plain values, any thread.
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"

class MIMEMajorType {
public:
    enum : uint32_t { cText = 0, cImage, cAudio, cVideo, cApplication, cMultipart, cMessage, cOther };

    constexpr MIMEMajorType() = default;
    constexpr explicit MIMEMajorType(uint32_t code) : m_code(code) {}
    constexpr uint32_t Code() const { return m_code; }
    friend constexpr bool operator==(MIMEMajorType, MIMEMajorType) = default;

    // The code of a lower-case major type name; cOther when unlisted.
    static MIMEMajorType Lookup(ConstData name);
    // The name; "application" for cOther, as the major list's last entry reads.
    ConstData Name() const;

private:
    uint32_t m_code = cText;
};

class MIMEType {
public:
    // The codes other readers test.
    static constexpr uint32_t cTextPlain = 0x0000;
    static constexpr uint32_t cApplicationPKCS7Signature = 0x4018;
    static constexpr uint32_t cMultipartMixed = 0x5000;
    static constexpr uint32_t cMultipartDigest = 0x5002;
    static constexpr uint32_t cMultipartRelated = 0x5009;
    static constexpr uint32_t cMultipartSigned = 0x500B;
    static constexpr uint32_t cMultipartDirectory = 0x500D;
    static constexpr uint32_t cMessageRFC822 = 0x6000;
    static constexpr uint32_t cOther = 0x7000;

    constexpr MIMEType() = default;
    constexpr explicit MIMEType(uint32_t code) : m_code(code) {}
    constexpr uint32_t Code() const { return m_code; }
    constexpr MIMEMajorType Major() const { return MIMEMajorType(m_code / 0x1000); }
    constexpr bool IsMultipart() const { return Major().Code() == MIMEMajorType::cMultipart; }
    friend constexpr bool operator==(MIMEType, MIMEType) = default;

    // The type of a lower-case subtype name within a major type.
    static MIMEType Lookup(MIMEMajorType major, ConstData subtype);
    // The code of an unlisted subtype of the major type (one past its list).
    static MIMEType OtherOf(MIMEMajorType major);
    // The canonical subtype name; empty for an unlisted major type or subtype.
    ConstData Name() const;
    // True when every lookup table is in strictly increasing byte order.
    static bool TablesAreSorted();

private:
    uint32_t m_code = cTextPlain;
};
