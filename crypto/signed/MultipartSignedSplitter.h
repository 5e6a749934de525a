// MultipartSignedSplitter: reads a multipart/signed message for its parts
// only, verifying nothing: the signed part and the signature parts go to a
// MultipartSignedReceiver as events. With a MultipartSignedSignatureIgnorer
// the signed part reaches a line receiver and the signatures are dropped;
// start-up reads the action-site masthead's header so before OpenSSL and
// signature checking are set up (the masthead is verified later, when the
// site loads it). Fed by a MessageMaker; the receiver belongs to the caller.
// One thread at a time.
//
//   MultipartSignedSplitter splitter;
//   MultipartSignedSignatureIgnorer ignorer;
//   MessageMaker content;            // reads the signed part as a message
//   ReadFile(file, splitter(ignorer(content(receiver))), 0);
#pragma once

#include <cstdint>

#include "formats/mime/ContentTypeReceiver.h"
#include "formats/mime/MessageReceiver.h"
#include "formats/mime/MultipartMaker.h"
#include "crypto/signed/MultipartSignedMaker.h"
#include "crypto/signed/MultipartSignedReceiver.h"
#include "crypto/signed/NotASignedMessage.h"
#include "formats/mime/StructuredFieldMaker.h"

class MultipartSignedSplitter : public MessageReceiver {
public:
    MultipartSignedSplitter() : m_fieldMaker(m_contentType) {}
    MultipartSignedSplitter(const MultipartSignedSplitter&) = delete;
    MultipartSignedSplitter& operator=(const MultipartSignedSplitter&) = delete;

    MessageReceiver& operator()(MultipartSignedReceiver& receiver) {
        m_receiver = &receiver;
        return *this;
    }

    void Start(uint32_t position) override;
    DataReceiver& StartField(uint32_t position, ConstData name) override;
    // Throws NotASignedMessage unless the type is multipart/signed, and
    // MultipartBoundaryTooLong for a boundary that cannot be matched.
    LineReceiver& StartBody(uint32_t position) override;

private:
    MultipartSignedReceiver* m_receiver = &MultipartSignedReceiver::Ignore();
    ContentTypeReceiver m_contentType;
    StructuredFieldMaker m_fieldMaker;
    MultipartSignedMaker m_signedMaker;
    MultipartMaker m_multipart;
};
