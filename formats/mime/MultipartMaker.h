// MultipartMaker: reports the parts of a multipart body to a
// MultipartReceiver, which returns a separate line receiver for each part
// (used where each part is read differently, as in multipart/signed). Feed
// the body to the LineReceiver that operator() returns. The preamble and the
// epilogue go to sections nobody sees. Does not own its receiver; one thread
// at a time.
#pragma once

#include <cstdint>

#include "formats/mime/MultipartBoundaryMaker.h"
#include "formats/mime/MultipartBoundaryReceiver.h"
#include "formats/mime/MultipartReceiver.h"

class MultipartMaker : public MultipartBoundaryReceiver {
public:
    // Throws MultipartBoundaryTooLong.
    LineReceiver& operator()(ConstData boundary, MultipartReceiver& receiver) {
        m_receiver = &receiver;
        return m_boundaryMaker(boundary, *this);
    }

    void Start(uint32_t position) override;
    void Receive(ConstData text) override { m_section->Receive(text); }
    void ReceiveLineBreak(Range<uint32_t> lineBreak) override { m_section->ReceiveLineBreak(lineBreak); }
    void ReceiveBoundary(Range<uint32_t> delimiter) override;
    void ReceiveFinalBoundary(Range<uint32_t> delimiter) override;
    void ReceiveEnd(uint32_t position) override;

private:
    void OpenSection(uint32_t position, LineReceiver& receiver);
    void EndSection(uint32_t position);

    MultipartReceiver* m_receiver = &MultipartReceiver::Ignore();
    MultipartBoundaryMaker m_boundaryMaker;
    LineReceiver* m_section = &LineReceiver::ignore;
    bool m_inPart = false;
};
