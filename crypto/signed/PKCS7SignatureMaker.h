// PKCS7SignatureMaker: collects the decoded bytes of one signature part and,
// at its end, hands a detached PKCS#7 SignedData parsed from them to the
// signature set; anything else is dropped without error. Owns its buffer
// between Start and ReceiveEnd. One thread at a time.
#pragma once

#include <string>

#include "crypto/trust/signatures/SignatureSet.h"
#include "foundation/streams/DataReceiver.h"

class PKCS7SignatureMaker : public DataReceiver {
public:
    PKCS7SignatureMaker() = default;
    DataReceiver& operator()(PKCS7SignatureSet& set) {
        m_set = &set;
        return *this;
    }
    using DataReceiver::Receive;
    void Start() override;
    void Receive(ConstData data) override;
    void ReceiveEnd() override;

private:
    PKCS7SignatureSet* m_set = nullptr;
    std::string m_bytes;
};
