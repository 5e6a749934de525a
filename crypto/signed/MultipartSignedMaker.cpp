/*
 * Forwards multipart events and sorts the parts by one flag, which the end of any part lowers.
 */
#include "crypto/signed/MultipartSignedMaker.h"

#include "foundation/lifetime/ProcessWide.h"

MultipartSignedReceiver& MultipartSignedReceiver::Ignore() {
    static ProcessWide<MultipartSignedReceiver> ignore;
    return *ignore;
}

void MultipartSignedMaker::Start(uint32_t position) {
    // Raised again for each body, so a reused maker does not take the next signed part for a
    // signature.
    m_firstPart = true;
    m_receiver->Start(position);
}

LineReceiver& MultipartSignedMaker::StartPart(uint32_t) {
    if (m_firstPart) return m_receiver->StartSignedPart(m_algorithms);
    return m_receiver->StartSignaturePart();
}

void MultipartSignedMaker::EndPart(uint32_t) { m_firstPart = false; }

void MultipartSignedMaker::ReceiveEnd(uint32_t position) { m_receiver->ReceiveEnd(position); }
