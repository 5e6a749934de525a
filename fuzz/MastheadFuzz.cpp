// The masthead reader on arbitrary bytes: the structural reader with the
// header set maker and the part locator, straight and behind the
// signed-message reader with the masthead policy (no anchor, so nothing may
// be authorized). The input is also fed in two pieces cut at a point taken
// from it: the header values and part ranges must not change, and every
// part range must lie inside the input.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <openssl/err.h>

#include "crypto/openssl/OpenSSLSetup.h"
#include "crypto/trust/signatures/SignatureSet.h"
#include "foundation/errors/DebuggableException.h"
#include "foundation/streams/LineMaker.h"
#include "formats/mime/MessageMaker.h"
#include "crypto/signed/SignedMessageMaker.h"
#include "crypto/masthead/MastheadHeaderSetMaker.h"
#include "crypto/masthead/MastheadMaker.h"
#include "crypto/masthead/MastheadPartLocator.h"
#include "crypto/masthead/MastheadSignaturePolicy.h"
#include "crypto/masthead/TavrelCertificate.h"

namespace {

struct Outcome {
    bool read = false;
    std::string siteName;
    std::string gatherURL;
    uint32_t serial = 0;
    int64_t period = 0;
    uint32_t version = 0;
    uint32_t omits = 0;
    MastheadPartSet parts;

    bool operator==(const Outcome&) const = default;
};

void Feed(DataReceiver& head, ConstData input, uint32_t cut) {
    head.Start();
    head.Receive(input.Sub(0, cut));
    head.Receive(input.From(cut));
    head.ReceiveEnd();
}

Outcome Structural(ConstData input, uint32_t cut) {
    Outcome outcome;
    GuardReceiverBase guard;
    MastheadHeaderSet set;
    MastheadHeaderSetMaker maker(guard);
    MastheadPartLocator locator;
    MessageMaker parts(locator(outcome.parts));
    MastheadMaker masthead;
    MessageMaker message;
    LineMaker lines;
    try {
        Feed(lines(message(masthead(maker(set, 2), parts))), input, cut);
    } catch (const DebuggableException&) {
        return Outcome();  // not a masthead, an overlong parameter, ...
    }
    outcome.read = true;
    outcome.siteName.assign(set.SiteName().Chars(), set.SiteName().Length());
    outcome.gatherURL.assign(set.GatherURL().Chars(), set.GatherURL().Length());
    outcome.serial = set.serialNumber;
    outcome.period = set.updatePeriod.Microseconds();
    outcome.version = static_cast<uint32_t>(set.versionComparison);
    outcome.omits = set.GetOmitCount();
    return outcome;
}

void CheckRange(const MastheadPartRange& range, uint32_t size) {
    if (range.first > range.end || range.end > size) std::abort();
}

void Signed(ConstData input) {
    GuardReceiverBase guard;
    MastheadHeaderSet set;
    MastheadHeaderSetMaker maker(guard);
    MastheadPartSet partSet;
    MastheadPartLocator locator;
    MessageMaker parts(locator(partSet));
    MastheadMaker masthead;
    MessageMaker content;
    SignedMessageMaker reader;
    MessageMaker message;
    LineMaker lines;
    SignatureSet signatures;
    try {
        StartReceiveAndEnd(lines(message(reader(content(masthead(maker(set, 2), parts)), signatures))), input);
    } catch (const DebuggableException&) {
        return;
    }
    TrustAnchorOverride none(nullptr);
    MastheadSignaturePolicy policy;
    signatures.AuthorizeSigners(policy(set, cProductFamilySite | cActionSite));
    if (signatures.AuthorizedCount() != 0) std::abort();  // nothing is trusted
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool initialized = (InitializeOpenSSL(false), true);
    (void)initialized;
    if (size > UINT32_MAX || size == 0) return 0;
    const ConstData input(data, static_cast<uint32_t>(size));
    const uint32_t cut = data[0] % static_cast<uint32_t>(size);
    const Outcome whole = Structural(input, 0);
    if (!(whole == Structural(input, cut))) std::abort();
    const uint32_t length = static_cast<uint32_t>(size);
    CheckRange(whole.parts.bitmap, length);
    CheckRange(whole.parts.description, length);
    CheckRange(whole.parts.operatorList, length);
    CheckRange(whole.parts.encryptionCertificate, length);
    Signed(input);
    ERR_clear_error();
    return 0;
}
