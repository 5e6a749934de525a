// The built-in masthead trust anchor: the root certificate that every
// masthead's signer chain must end at. Its DER bytes are embedded at build
// time from the file named by the CMake cache variable ZIV_TRUST_ANCHOR_DER;
// a build without one has no anchor, and then every masthead is refused
// (NoBuiltInTrustAnchor, as the cause of NoAuthorizedSignature). Tests put
// their own anchor in with TrustAnchorOverride. The decoded certificate is
// made on first use and kept until exit; the anchor may be read from any
// thread, the override is set by a test's main thread before use.
#pragma once

#include <openssl/x509.h>

#include "crypto/openssl/certificates/AutoX509.h"
#include "foundation/bytes/ConstData.h"
#include "foundation/errors/DebuggableException.h"

// The build carries no trust anchor, so no masthead can be trusted.
ZIV_EXCEPTION_CLASS(NoBuiltInTrustAnchor, DebuggableException);
// The embedded anchor bytes do not decode as a certificate.
ZIV_EXCEPTION_CLASS(BuiltInTrustAnchorUnreadable, DebuggableException);

// The anchor (owned by this module; callers do not free it), or null when
// the build has none. Throws BuiltInTrustAnchorUnreadable when the
// embedded bytes are no certificate.
X509* TavrelCertificate();
// Whether the build or a test gave an anchor.
bool HasTrustAnchor();
// The embedded DER bytes; empty without an anchor.
ConstData BuiltInTrustAnchorDER();
// For start-up: writes the client-log entry "No built-in masthead trust
// anchor: every masthead will be refused" when there is none; returns
// whether there is an anchor. Never throws.
bool LogTrustAnchorState();

// Test seam: while alive, TavrelCertificate returns this certificate (null:
// no anchor) in place of the built-in one; the previous state comes back
// at destruction.
class TrustAnchorOverride {
public:
    explicit TrustAnchorOverride(X509* anchor);
    ~TrustAnchorOverride();
    TrustAnchorOverride(const TrustAnchorOverride&) = delete;
    TrustAnchorOverride& operator=(const TrustAnchorOverride&) = delete;

private:
    AutoX509 m_anchor;
    bool m_previousActive;
    X509* m_previous;
};
