// SignatureRemover: behind a MultipartSplitter, passes the first part (the
// signed content of a multipart/signed body) on and drops every later part
// until Reset. For readers that want a signed body's content only. Runs of
// lines pass on as runs. One thread at a time.
#pragma once

#include "foundation/streams/LineReceiver.h"

class SignatureRemover : public LineReceiver {
public:
    explicit SignatureRemover(LineReceiver& downstream) : m_downstream(&downstream) {}
    void Reset() { m_firstPart = true; }

    void Start(uint32_t position) override {
        if (m_firstPart) m_downstream->Start(position);
    }
    void Receive(ConstData text) override {
        if (m_firstPart) m_downstream->Receive(text);
    }
    void ReceiveLineBreak(Range<uint32_t> lineBreak) override {
        if (m_firstPart) m_downstream->ReceiveLineBreak(lineBreak);
    }
    // A run of lines goes on whole, as the downstream reader takes it.
    void ReceiveLines(ConstData lines, uint32_t position) override {
        if (m_firstPart) m_downstream->ReceiveLines(lines, position);
    }
    void ReceiveEnd(uint32_t position) override {
        if (!m_firstPart) return;
        m_downstream->ReceiveEnd(position);
        m_firstPart = false;
    }

private:
    LineReceiver* m_downstream;
    bool m_firstPart = true;
};
