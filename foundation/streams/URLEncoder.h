// URLEncoder: the percent-encoding filter. Bytes in its keep set are copied;
// every other byte becomes '%' and two lower-case hexadecimal digits. When
// the output fills in the middle of an escape, the rest of the escape stays
// in the encoder and is written first on the next call (or by Flush). It also
// publishes the URL character classes as process-wide ByteSets, built once on
// first use and read-only afterwards. An encoder belongs to one thread.
#pragma once

#include <cstdint>

#include "foundation/bytes/ByteSet.h"
#include "foundation/bytes/ConstData.h"
#include "foundation/streams/DataFilter.h"

class URLEncoder : public DataFilter {
public:
    // The set is copied.
    explicit URLEncoder(const ByteSet& keep) : m_keep(keep) {}

    using DataFilter::operator();
    // Finishes a pending escape, then encodes input bytes while the output
    // has room. Never writes past the output's end and never throws; when the
    // whole input was taken and the output had room, nothing is pending.
    void operator()(ConstBuffer& in, Buffer& out) override;
    // Writes what is pending of an escape, as room allows.
    void Flush(Buffer& out);
    // True while part of an escape waits for room.
    bool HasPending() const { return m_state != cNothingDue; }

    // The length of the encoding: 1 for each byte in keep, 3 for every other
    // byte. Counted in 64 bits, so a long input cannot wrap.
    static uint64_t EncodedLength(ConstData data, const ByteSet& keep);
    // True when every byte is in the set or is '%' (the text may already be encoded).
    static bool IsEncoded(ConstData data, const ByteSet& keep);

    // The URL character classes. Each holds the ASCII letters and digits and
    // the characters listed; no control byte, byte above 0x7E, space or '%'
    // unless listed.
    static const ByteSet& Unreserved();             // ! ' ( ) * - . _ ~
    static const ByteSet& PChar();                  // ! $ & ' ( ) * + , - . : = @ _ ~
    static const ByteSet& PCharNoColon();           // ! $ & ' ( ) * + , - . = @ _ ~
    static const ByteSet& UricNoSlash();            // ! $ & ' ( ) * + , - . : ; = ? @ _ ~
    static const ByteSet& Uric();                   // ! $ & ' ( ) * + , - . / : ; = ? @ _ ~
    static const ByteSet& Regname();                // ! $ & ' ( ) * + , - . : ; = @ _ ~
    static const ByteSet& UserInfo();               // ! $ & ' ( ) * + , - . : ; = _ ~
    static const ByteSet& RelSegment();             // ! $ & ' ( ) * + , - . ; = @ _ ~
    static const ByteSet& RelPChar();               // the same as PCharNoColon
    static const ByteSet& RelSegmentPlusPercent();  // RelSegment and %
    static const ByteSet& RelPCharPlusPercent();    // RelPChar and %
    static const ByteSet& PlainTextNoPercent();     // 0x20 to 0x7E except %

private:
    // What of an escape is still to be written.
    static constexpr uint32_t cNothingDue = 0;
    static constexpr uint32_t cLowDigitDue = 1;
    static constexpr uint32_t cHighDigitDue = 2;

    // Writes the pending digits while there is room.
    void WritePending(Buffer& out);

    ByteSet m_keep;
    byte m_escaping = 0;
    uint32_t m_state = cNothingDue;
};
