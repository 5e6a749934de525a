#include "crypto/masthead/TavrelCertificate.h"

#include "foundation/lifetime/ProcessWide.h"
#include "runtime/logs/Log.h"

// Written by the build (CMake variable ZIV_TRUST_ANCHOR_DER): the anchor's
// DER bytes, or a length of 0 for a build without an anchor.
extern const unsigned char cTrustAnchorDER[];
extern const unsigned int cTrustAnchorDERLength;

namespace {

bool gOverrideActive = false;
X509* gOverride = nullptr;

// Decoded once and kept for the whole run.
X509* BuiltInAnchor() {
    static ProcessWide<const AutoX509> anchor{[] {
        if (cTrustAnchorDERLength == 0) return AutoX509();
        try {
            return CreateX509(BuiltInTrustAnchorDER());
        } catch (const DebuggableException&) {
            return AutoX509();
        }
    }()};
    if (cTrustAnchorDERLength != 0 && !*anchor) throw BuiltInTrustAnchorUnreadable();
    return anchor->Get();
}

}  // namespace

ConstData BuiltInTrustAnchorDER() { return ConstData(cTrustAnchorDER, cTrustAnchorDERLength); }

X509* TavrelCertificate() {
    if (gOverrideActive) return gOverride;
    return BuiltInAnchor();
}

bool HasTrustAnchor() {
    if (gOverrideActive) return gOverride != nullptr;
    return cTrustAnchorDERLength != 0;
}

bool LogTrustAnchorState() {
    if (HasTrustAnchor()) return true;
    Log::MakeEntry("No built-in masthead trust anchor: every masthead will be refused");
    return false;
}

TrustAnchorOverride::TrustAnchorOverride(X509* anchor)
    : m_anchor(anchor ? DuplicateX509(anchor) : AutoX509()), m_previousActive(gOverrideActive), m_previous(gOverride) {
    gOverrideActive = true;
    gOverride = m_anchor.Get();
}

TrustAnchorOverride::~TrustAnchorOverride() {
    gOverrideActive = m_previousActive;
    gOverride = m_previous;
}
