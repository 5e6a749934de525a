// Mastheads and the MIME nesting limit: the masthead readers stop long
// before the shared limit (cMaxMIMENesting): MastheadMaker and
// MastheadPartLocator refuse a file with NotAMasthead once 32 multipart
// bodies are open. So a signed masthead (`openssl smime`) whose proper sits
// inside one signed wrapper is read and authorized, while mastheads whose
// proper or whose part nests signed wrappers to the shared limit, one level
// past it or 20,000 deep are refused with NotAMasthead, before their
// signature is looked at.
#include <gtest/gtest.h>

#include <string>

#include "crypto/masthead/MastheadHeaderSetMaker.h"
#include "crypto/masthead/MastheadPartLocator.h"
#include "crypto/masthead/MastheadSignaturePolicy.h"
#include "crypto/masthead/NotAMasthead.h"
#include "crypto/masthead/ReadMasthead.h"
#include "crypto/masthead/TavrelCertificate.h"
#include "crypto/openssl/OpenSSLSetup.h"
#include "formats/mime/GuardReceiverBase.h"
#include "formats/mime/MIMENestingTooDeep.h"
#include "support/MastheadTestPKI.h"

namespace {

using mastheadtest::MastheadPKI;
using mastheadtest::MastheadProper;

// wrappers multipart/signed headers, each opening its first part, around
// the text; no closing delimiters and no signature parts.
std::string SignedWrappers(uint32_t wrappers, const std::string& text) {
    std::string out;
    for (uint32_t level = 1; level <= wrappers; ++level) {
        const std::string boundary = "w" + std::to_string(level) + "z";
        out += "Content-Type: multipart/signed; protocol=\"application/pkcs7-signature\"; micalg=sha1; boundary=\"" +
               boundary + "\"\n\n--" + boundary + "\n";
    }
    return out + text;
}

class MastheadNesting : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        InitializeOpenSSL(false);
        pki = new MastheadPKI();
        pki->Owner("owner", "vornix", MastheadPKI::StandardOwnerSubject(), "1001");
    }
    static void TearDownTestSuite() {
        delete pki;
        pki = nullptr;
    }

    // Signs the content and reads the signed file; what() of the refusal,
    // or "" when it was read and authorized.
    static std::string Refusal(const std::string& content) {
        pki->Sign(content, "owner", {"vornix"}, "nested");
        AutoX509 root = pki->Load("root");
        TrustAnchorOverride anchor(root);
        MastheadHeaderSet headers;
        MastheadPartSet parts;
        GuardReceiverBase guard;
        MastheadHeaderSetMaker maker(guard);
        MastheadPartLocator locator;
        MastheadSignaturePolicy policy;
        SignatureSet signatures;
        try {
            ReadMasthead(FileLocation(pki->Path("nested").c_str()), maker(headers, 2), locator(parts), signatures,
                         policy(headers, cProductFamilySite));
        } catch (const std::exception& refused) {
            return refused.what();
        }
        return signatures.AuthorizedCount() == 1 ? "" : "not authorized";
    }

    static MastheadPKI* pki;
};

MastheadPKI* MastheadNesting::pki = nullptr;

// Wrapper counts and what the masthead reader answers: a masthead opens at
// most 32 bodies, far below the MIME reader's limit.
struct DepthRow {
    uint32_t wrappers;
    const char* refusal;
};
const DepthRow cDepthRows[] = {
    {1, ""},
    {cMaxMIMENesting - 2, "NotAMasthead"},
    {cMaxMIMENesting - 1, "NotAMasthead"},
    {20000, "NotAMasthead"},
};

TEST_F(MastheadNesting, DeepWrappersAroundTheProperAreNoMasthead) {
    const std::string proper =
        MastheadProper(mastheadtest::ProductFamilyHeaders(), {{"text/plain", "Operator-List", "operator one"}});
    // Entity levels inside the signed file: the wrappers, the proper and
    // its part.
    for (const DepthRow& row : cDepthRows) {
        SCOPED_TRACE(row.wrappers);
        EXPECT_EQ(Refusal(SignedWrappers(row.wrappers, proper)), row.refusal);
    }
}

TEST_F(MastheadNesting, APartNestedDeepIsNoMasthead) {
    for (const DepthRow& row : cDepthRows) {
        SCOPED_TRACE(row.wrappers);
        // The part is the first wrapper, the others nest inside it.
        const std::string part = SignedWrappers(row.wrappers, "Content-Type: text/plain\n\nx\n");
        const size_t headerEnd = part.find("\n\n");
        const std::string partType = part.substr(sizeof "Content-Type: " - 1, headerEnd - (sizeof "Content-Type: " - 1));
        const std::string proper =
            MastheadProper(mastheadtest::ProductFamilyHeaders(),
                           {{"text/plain", "Operator-List", "operator one"}, {partType, "", part.substr(headerEnd + 2)}});
        EXPECT_EQ(Refusal(proper), row.refusal);
    }
}

}  // namespace
