// SignatureSplitter: behind a MultipartSplitter, sends the first part (the
// signed content) to the content receiver and, in canonical form, to the
// digests -- each line break as CR LF whatever it was in the file, nothing
// after the part's last line (that break belongs to the delimiter) -- and
// every later part to the signature-part receiver. One thread at a time.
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
    void ReceiveEnd(uint32_t position) override;

private:
    LineReceiver* m_content = &LineReceiver::ignore;
    DataReceiver* m_digests = &DataReceiver::ignore;
    LineReceiver* m_signatures = &LineReceiver::ignore;
    uint32_t m_begin = 0;
    uint32_t m_end = 0;
    bool m_firstPart = true;
};
