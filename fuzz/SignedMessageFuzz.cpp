// The readers of multipart/signed messages on arbitrary bytes. The verifying
// reader: signed part, canonical digests, signature parts decoded and parsed
// as PKCS#7, signers verified and then authorized under a policy with an
// empty trusted store. The splitter that verifies nothing: its events (signed
// part, signature parts, positions, the micalg set). The input is also fed in
// two pieces cut at a point taken from it: neither the number of verified
// signers nor the splitter's events may change; and where both readers take
// the message, the signed part the splitter gives is the one the verifying
// reader passes on.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <openssl/err.h>

#include "crypto/openssl/OpenSSLSetup.h"
#include "crypto/trust/signatures/SignatureSet.h"
#include "foundation/errors/DebuggableException.h"
#include "foundation/streams/LineMaker.h"
#include "formats/mime/MessageMaker.h"
#include "crypto/signed/MultipartSignedSplitter.h"
#include "crypto/signed/SignedMessageMaker.h"

namespace {

class NobodyPolicy : public PKCS7SignaturePolicy {
public:
    void CheckAuthorization(const PKCS7SignaturePolicyParameter&) const override {}
};

// Every line event of a part as text.
class PartLog : public LineReceiver {
public:
    explicit PartLog(std::string& log) : m_log(&log) {}
    void Start(uint32_t position) override { *m_log += "<" + std::to_string(position) + ":"; }
    void Receive(ConstData text) override { m_log->append(reinterpret_cast<const char*>(text.Start()), text.Length()); }
    void ReceiveLineBreak(Range<uint32_t> lineBreak) override {
        *m_log += "|" + std::to_string(lineBreak.begin) + "-" + std::to_string(lineBreak.end) + "|";
    }
    void ReceiveEnd(uint32_t position) override { *m_log += ":" + std::to_string(position) + ">"; }

private:
    std::string* m_log;
};

class EventLog : public MultipartSignedReceiver {
public:
    void Start(uint32_t position) override { log += "S" + std::to_string(position); }
    LineReceiver& StartSignedPart(HashAlgorithmSet algorithms) override {
        log += "M" + std::to_string(algorithms);
        return m_signed;
    }
    LineReceiver& StartSignaturePart() override {
        log += "P";
        return m_part;
    }
    void ReceiveEnd(uint32_t position) override { log += "E" + std::to_string(position); }

    std::string log;
    std::string signedPart;

private:
    PartLog m_signed{signedPart};
    PartLog m_part{log};
};

void Feed(DataReceiver& head, ConstData input, uint32_t cut) {
    head.Start();
    head.Receive(input.Sub(0, cut));
    head.Receive(input.From(cut));
    head.ReceiveEnd();
}

struct Outcome {
    long verified = -1;  // -1: the reader refused the message
    std::string content;
};

Outcome Verify(ConstData input, uint32_t cut) {
    Outcome outcome;
    std::string content;
    PartLog contentLog(content);
    SignatureSet set;
    SignedMessageMaker reader;
    MessageMaker parser;
    LineMaker lines;
    try {
        Feed(lines(parser(reader(contentLog, set))), input, cut);
    } catch (const DebuggableException&) {
        return outcome;  // not a signed message, an overlong parameter, ...
    }
    outcome.verified = static_cast<long>(set.VerifiedCount());
    outcome.content = content;
    set.AuthorizeSigners(NobodyPolicy());
    try {
        set.ThrowAuthorizationError();
        std::abort();  // nothing is trusted: nothing may be authorized
    } catch (const NoAuthorizedSignature&) {
        // The expected outcome.
    }
    return outcome;
}

struct Split {
    bool refused = true;
    std::string log;
    std::string signedPart;
};

Split SplitUnverified(ConstData input, uint32_t cut) {
    Split split;
    EventLog events;
    MultipartSignedSplitter splitter;
    MessageMaker parser;
    LineMaker lines;
    try {
        Feed(lines(parser(splitter(events))), input, cut);
    } catch (const DebuggableException&) {
        return split;
    }
    split.refused = false;
    split.log = events.log;
    split.signedPart = events.signedPart;
    return split;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool initialized = (InitializeOpenSSL(false), true);
    (void)initialized;
    if (size > UINT32_MAX || size == 0) return 0;
    const ConstData input(data, static_cast<uint32_t>(size));
    const uint32_t cut = data[0] % static_cast<uint32_t>(size);

    const Outcome whole = Verify(input, 0);
    const Outcome pieces = Verify(input, cut);
    if (whole.verified != pieces.verified || whole.content != pieces.content) std::abort();

    const Split splitWhole = SplitUnverified(input, 0);
    const Split splitPieces = SplitUnverified(input, cut);
    if (splitWhole.refused != splitPieces.refused || splitWhole.log != splitPieces.log ||
        splitWhole.signedPart != splitPieces.signedPart) {
        std::abort();
    }
    if (whole.verified >= 0 && !splitWhole.refused && whole.content != splitWhole.signedPart) std::abort();
    ERR_clear_error();
    return 0;
}
