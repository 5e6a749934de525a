// MultipartSignedMaker: behind a MultipartMaker, tells the parts of a
// multipart/signed body apart for a MultipartSignedReceiver: the first part
// is the signed part, every later one a signature part. Does not own its
// receiver; one thread at a time.
//   MultipartSignedMaker parts;
//   MultipartMaker multipart;
//   LineReceiver& body = multipart(boundary, parts(receiver, algorithms));
#pragma once

#include <cstdint>

#include "foundation/streams/LineReceiver.h"
#include "formats/mime/HashAlgorithmSet.h"
#include "formats/mime/MultipartReceiver.h"
#include "crypto/signed/MultipartSignedReceiver.h"

class MultipartSignedMaker : public MultipartReceiver {
public:
    MultipartReceiver& operator()(MultipartSignedReceiver& receiver, HashAlgorithmSet algorithms) {
        m_receiver = &receiver;
        m_algorithms = algorithms;
        return *this;
    }

    void Start(uint32_t position) override;
    LineReceiver& StartPart(uint32_t position) override;
    void EndPart(uint32_t position) override;
    void ReceiveEnd(uint32_t position) override;

private:
    MultipartSignedReceiver* m_receiver = &MultipartSignedReceiver::Ignore();
    HashAlgorithmSet m_algorithms = 0;
    bool m_firstPart = true;
};
