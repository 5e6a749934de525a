// QuotedPrintableLineMaker: a LineReceiver that decodes a quoted-printable
// body (RFC 2045) line by line for a downstream LineReceiver: "=" and two
// hexadecimal digits (either case) become the byte they spell; any other "="
// passes literally; blanks that end a line are not data and are dropped; a
// line that ends in "=" (a soft line break) is joined to the next, its "="
// and line break dropped. A code cut between pieces is held (3 bytes) and
// completed from the next piece; trailing blanks are held (80 bytes) until
// the line shows whether text follows them. A line with a run of more than
// 80 blanks followed by text is no quoted-printable (lines are at most 76
// bytes) and is refused with QuotedPrintableWhiteSpaceTooLong, however the
// line was cut into pieces. One thread at a time; what the downstream throws
// passes out.
#pragma once

#include <cstdint>

#include "foundation/errors/DebuggableException.h"
#include "foundation/streams/LineReceiver.h"

ZIV_EXCEPTION_CLASS(QuotedPrintableWhiteSpaceTooLong, DebuggableException);

class QuotedPrintableLineMaker : public LineReceiver {
public:
    static constexpr uint32_t cMaxHeldWhiteSpace = 80;

    QuotedPrintableLineMaker() = default;
    explicit QuotedPrintableLineMaker(LineReceiver& downstream) : m_downstream(&downstream) {}

    LineReceiver& operator()(LineReceiver& downstream) {
        m_downstream = &downstream;
        return *this;
    }

    void Start(uint32_t position) override;
    void Receive(ConstData text) override;
    void ReceiveLineBreak(Range<uint32_t> lineBreak) override;
    void ReceiveEnd(uint32_t position) override;

private:
    void PassPartialLiterally();
    void Decode(ConstData text);

    LineReceiver* m_downstream = &LineReceiver::ignore;
    byte m_partial[3] = {};
    uint32_t m_partialLength = 0;
    byte m_white[cMaxHeldWhiteSpace] = {};
    uint32_t m_whiteLength = 0;  // held blanks; those past the buffer are counted only
    uint32_t m_blankRun = 0;     // blanks in a row on the current line
};
