#include "formats/mime/MultipartMaker.h"

#include "foundation/lifetime/ProcessWide.h"

MultipartReceiver& MultipartReceiver::Ignore() {
    static ProcessWide<MultipartReceiver> ignore;
    return *ignore;
}

void MultipartMaker::Start(uint32_t position) {
    m_inPart = false;
    m_receiver->Start(position);
    OpenSection(position, LineReceiver::ignore);  // the preamble
}

void MultipartMaker::OpenSection(uint32_t position, LineReceiver& receiver) {
    m_section = &receiver;
    receiver.Start(position);
}

void MultipartMaker::EndSection(uint32_t position) {
    LineReceiver* ended = m_section;
    m_section = &LineReceiver::ignore;
    ended->ReceiveEnd(position);
    if (!m_inPart) return;
    m_inPart = false;
    m_receiver->EndPart(position);
}

void MultipartMaker::ReceiveBoundary(Range<uint32_t> delimiter) {
    EndSection(delimiter.begin);
    LineReceiver& part = m_receiver->StartPart(delimiter.end);
    m_inPart = true;
    OpenSection(delimiter.end, part);
}

void MultipartMaker::ReceiveFinalBoundary(Range<uint32_t> delimiter) {
    EndSection(delimiter.begin);
    OpenSection(delimiter.end, LineReceiver::ignore);  // the epilogue
}

void MultipartMaker::ReceiveEnd(uint32_t position) {
    EndSection(position);
    m_receiver->ReceiveEnd(position);
}
