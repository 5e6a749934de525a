// SignatureMaker: reads one signature part of a multipart/signed message as
// a message: an application/pkcs7-signature body (x-pkcs7-signature too) is
// transfer-decoded into a PKCS7SignatureMaker; a part of any other type is
// skipped. One thread at a time.
#pragma once

#include "formats/mime/ContentTypeReceiver.h"
#include "formats/mime/MessageReceiver.h"
#include "crypto/signed/PKCS7SignatureMaker.h"
#include "formats/mime/StructuredFieldMaker.h"
#include "formats/mime/TransferDecodingDataMaker.h"

class SignatureMaker : public MessageReceiver {
public:
    SignatureMaker() : m_fieldMaker(m_contentType) {}
    MessageReceiver& operator()(PKCS7SignatureSet& set) {
        m_set = &set;
        return *this;
    }
    void Start(uint32_t position) override;
    DataReceiver& StartField(uint32_t position, ConstData name) override;
    LineReceiver& StartBody(uint32_t position) override;

private:
    // The encoding name: at most 32 bytes, kept as they came.
    class EncodingBuffer : public DataReceiver {
    public:
        using DataReceiver::Receive;
        void Start() override { m_length = 0; }
        void Receive(ConstData data) override;
        ConstData Value() const { return ConstData(m_bytes, m_length); }

    private:
        byte m_bytes[32] = {};
        uint32_t m_length = 0;
    };

    PKCS7SignatureSet* m_set = nullptr;
    ContentTypeReceiver m_contentType;
    StructuredFieldMaker m_fieldMaker;
    EncodingBuffer m_encoding;
    PKCS7SignatureMaker m_signatureMaker;
    TransferDecodingDataMaker m_decoder;
};
