// MultipartSignedSignatureIgnorer: the MultipartSignedReceiver that passes
// the signed part of a multipart/signed body to one line receiver and drops
// every signature part. Does not own the line receiver; one thread at a time.
#pragma once

#include "foundation/streams/LineReceiver.h"
#include "crypto/signed/MultipartSignedReceiver.h"

class MultipartSignedSignatureIgnorer : public MultipartSignedReceiver {
public:
    MultipartSignedReceiver& operator()(LineReceiver& signedPart) {
        m_signedPart = &signedPart;
        return *this;
    }

    LineReceiver& StartSignedPart(HashAlgorithmSet) override { return *m_signedPart; }

private:
    LineReceiver* m_signedPart = &LineReceiver::ignore;
};
