// SignatureSplitter: behind a MultipartSplitter, sends the first part (the
// signed content) to the content receiver and, in canonical form, to the
// digests -- each line break as CR LF whatever it was in the file, nothing
// after the part's last line (that break belongs to the delimiter) -- and
// every later part to the signature-part receiver. The canonical bytes
// are gathered in an area of the splitter's own and go to the digests a
// full area at a time, so digesting a part of short lines costs about what
// digesting its bytes at once does. One thread at a time.
#pragma once

#include "foundation/streams/DataReceiver.h"
#include "foundation/streams/LineReceiver.h"

class SignatureSplitter : public LineReceiver {
public:
    SignatureSplitter() = default;
    SignatureSplitter(LineReceiver& content, DataReceiver& digests, LineReceiver& signatures)
        : m_content(&content), m_digests(&digests), m_signatures(&signatures) {}
    LineReceiver& operator()(LineReceiver& content, DataReceiver& digests, LineReceiver& signatures) {
        m_content = &content;
        m_digests = &digests;
        m_signatures = &signatures;
        Reset();
        return *this;
    }
    // The next part is the first again.
    void Reset() { m_firstPart = true; }

    void Start(uint32_t position) override;
    void Receive(ConstData text) override;
    void ReceiveLineBreak(Range<uint32_t> lineBreak) override;
    // A run of the signed part whose breaks are all CR LF is digested as it
    // stands, a slice at a time (a run of megabytes with its check made
    // ahead on a second thread, BreakCheckAhead); from the first other break
    // on, line by line.
    void ReceiveLines(ConstData lines, uint32_t position) override;
    void ReceiveEnd(uint32_t position) override;

    // The size of the area the canonical bytes gather in.
    static constexpr uint32_t cDigestArea = 16384;

private:
    // Adds bytes to the area, passing the area on when they do not fit; a
    // piece as large as the area goes on by itself.
    void Digest(ConstData bytes);
    void PassOnDigested();
    // Passes [from, to) of a run ending at `end` to the digests, a slice
    // further on asked into the cache first.
    void DigestFetchingAhead(const byte* from, const byte* to, const byte* end);

    LineReceiver* m_content = &LineReceiver::ignore;
    DataReceiver* m_digests = &DataReceiver::ignore;
    LineReceiver* m_signatures = &LineReceiver::ignore;
    uint32_t m_begin = 0;
    uint32_t m_end = 0;
    bool m_firstPart = true;
    uint32_t m_digestLength = 0;  // bytes waiting in m_digestArea
    byte m_digestArea[cDigestArea];
};
