// NotASignedMessage: thrown by the readers of multipart/signed messages
// (SignedMessageMaker, MultipartSignedSplitter) when the message's content
// type is something else. A NoVerifiedSignature, so callers that only ask
// whether a message was trusted catch it with the rest. what():
// "NotASignedMessage".
#pragma once

#include "crypto/trust/signatures/SignatureSet.h"

class NotASignedMessage : public NoVerifiedSignature {
public:
    NotASignedMessage() = default;
    ZIV_EXCEPTION_NAME(NotASignedMessage)
};
