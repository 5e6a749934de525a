// SignedMessageMaker: reads a multipart/signed message in one pass. The
// signed part goes to the caller's line receiver and, in canonical form, to
// the digests the "micalg" parameter names; each signature part's detached
// PKCS#7 goes to the caller's signature set, which verifies its signers
// against the digests at the end of the message. Authorizing them is the
// caller's next step (SignatureSet::AuthorizeSigners, ThrowAuthorizationError).
// Fed by a MessageMaker; the set and the line receiver belong to the caller.
// One thread at a time.
//
//   SignedMessageMaker reader;
//   MessageMaker message;
//   LineMaker lines;
//   StartReceiveAndEnd(lines(message(reader(content, set))), bytes);
//   set.AuthorizeSigners(policy);
//   set.ThrowAuthorizationError();
#pragma once

#include "crypto/trust/signatures/SignatureSet.h"
#include "formats/mime/ContentTypeReceiver.h"
#include "crypto/signed/HashSet.h"
#include "formats/mime/MessageMaker.h"
#include "formats/mime/MessageReceiver.h"
#include "formats/mime/MultipartSplitter.h"
#include "crypto/signed/NotASignedMessage.h"
#include "crypto/signed/SignatureMaker.h"
#include "crypto/signed/SignatureSplitter.h"
#include "formats/mime/StructuredFieldMaker.h"

class SignedMessageMaker : public MessageReceiver {
public:
    SignedMessageMaker() : m_fieldMaker(m_contentType) {}
    MessageReceiver& operator()(LineReceiver& content, SignatureSet& set) {
        m_content = &content;
        m_set = &set;
        return *this;
    }
    void Start(uint32_t position) override;
    DataReceiver& StartField(uint32_t position, ConstData name) override;
    // Throws NotASignedMessage unless the type is multipart/signed.
    LineReceiver& StartBody(uint32_t position) override;
    // Verifies the signers (recorded in the set; nothing thrown).
    void ReceiveEnd(uint32_t position) override;

private:
    SignatureSet* m_set = nullptr;
    LineReceiver* m_content = &LineReceiver::ignore;
    ContentTypeReceiver m_contentType;
    StructuredFieldMaker m_fieldMaker;
    HashSet m_digests;
    SignatureMaker m_signatureMaker;
    MessageMaker m_signaturePart;
    SignatureSplitter m_splitter;
    MultipartSplitter m_parts;
};
