// Reading list files with and without verification against a PKI made by
// `openssl` at test time: a masthead read and authorized, lists signed by
// the owner, by operators with chosen serial numbers and "Type:" entries,
// and by a stranger; plain and "##SC001" files; bundles (two signed lists,
// an empty one, nesting to the limit); what the final receiver sees when a
// read fails; the STDFileList entry points.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "crypto/openssl/OpenSSLSetup.h"
#include "crypto/trust/signatures/OwnSignedAttributes.h"
#include "formats/mime/GuardReceiverBase.h"
#include "foundation/containers/FiniteStack.h"
#include "formats/container/CompressedFileWriter.h"
#include "crypto/signed/SignedMessageMaker.h"
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileType.h"
#include "runtime/files/FileWritingPath.h"
#include "sites/filelists/FileListMaker.h"
#include "sites/filelists/FileListSignatureAuthorizationDenied.h"
#include "sites/filelists/FileListSignaturePolicy.h"
#include "crypto/masthead/MastheadHeaderSetMaker.h"
#include "crypto/masthead/MastheadPartLocator.h"
#include "crypto/masthead/MastheadSignaturePolicy.h"
#include "sites/filelists/ReadFileList.h"
#include "crypto/masthead/ReadMasthead.h"
#include "crypto/masthead/TavrelCertificate.h"
#include "support/FileListFixtures.h"
#include "support/MastheadTestPKI.h"

namespace {

using namespace filelisttest;
using mastheadtest::MastheadPKI;

// A bundle of the messages given, each a part of its own.
std::string Bundle(const std::vector<std::string>& parts, const std::string& boundary) {
    std::string text = "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\n\n";
    for (const std::string& part : parts) text += "--" + boundary + "\n" + part + "\n";
    return text + "--" + boundary + "--\n";
}

class ReadFileListTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        InitializeOpenSSL(false);
        pki = new MastheadPKI();
        pki->Owner("owner", "vornix", MastheadPKI::StandardOwnerSubject(), "1001");
        pki->PKI().Issue("op5", "/CN=Operator Five/name=Type:Operator", "owner", cryptotest::cLeaf, 5);
        pki->PKI().Issue("op6", "/CN=Operator Six", "owner", cryptotest::cLeaf, 6);
        pki->PKI().Issue("op6typed", "/CN=Operator Six Typed/name=Type:Operator", "owner", cryptotest::cLeaf, 6);
        pki->PKI().Issue("admin", "/CN=An Administrator/name=Type:Administrator", "owner", cryptotest::cLeaf, 7);
        pki->PKI().IssueWithDates("expired", "/CN=Expired Publisher", "owner", cryptotest::cLeaf, "20200101000000Z",
                                  "20200201000000Z");
        pki->PKI().SelfSigned("stranger_root", "/CN=Stranger Root");
        pki->PKI().Issue("stranger", "/CN=Stranger", "stranger_root", cryptotest::cLeaf, 9);
        pki->Sign(mastheadtest::MastheadProper(mastheadtest::ProductFamilyHeaders(), {{"text/plain", "", "About"}}),
                  "owner", {"vornix"}, "masthead");

        ListSpec first;
        first.headers = {{"version", "12"},
                         {"source-versions", "2"},
                         {"sitediffbaseurl", "http://relay.example.com/diff_"},
                         {"sitedifflist", "01"}};
        first.parts = {Entry("zeta", {{"creation-versions", "1"}}), Entry("alpha", {{"creation-versions", "2"}}),
                       Entry("mid", {{"creation-versions", "1"}, {"size", "33"}})};
        firstList = new std::string(WriteList(first));
        ListSpec second;
        second.headers = {{"version", "13"}, {"source-versions", "3"}};
        second.parts = {Entry("beta", {{"creation-versions", "3"}}), Entry("mid", {{"creation-versions", "1"}})};
        secondList = new std::string(WriteList(second));
    }
    static void TearDownTestSuite() {
        delete pki;
        delete firstList;
        delete secondList;
        pki = nullptr;
    }

    void SetUp() override {
        root = pki->Load("root");
        anchor = std::make_unique<TrustAnchorOverride>(root);
        MastheadHeaderSet headers;
        GuardReceiverBase guard;
        MastheadHeaderSetMaker maker(guard);
        MastheadPartSet parts;
        MastheadPartLocator locator;
        MastheadSignaturePolicy policy;
        ReadMasthead(FileLocation(pki->Path("masthead").c_str()), maker(headers, 2), locator(parts), masthead,
                     policy(headers, cProductFamilySite));
        ASSERT_EQ(masthead.AuthorizedCount(), 1u);
    }

    // The content signed by the named certificate, carrying the owner's chain.
    static std::string Signed(const std::string& content, const std::string& signer) {
        pki->Sign(content, signer, {"owner", "vornix"}, "signed.eml");
        return testsupport::ReadWholeFile(pki->Path("signed.eml"));
    }
    // The text as a file, plain or in the container.
    std::string File(const std::string& text, bool compressed = false) {
        const std::string plain = dir / ("list" + std::to_string(++files));
        testsupport::WriteWholeFile(plain, text);
        if (!compressed) return plain;
        const std::string packed = plain + ".sc";
        EXPECT_EQ(testsupport::RunPython("oracles/file_list.py", {"container", plain, packed}).exitCode, 0);
        return packed;
    }

    // "" when the read succeeded, else what() of its exception.
    static std::string Outcome(const std::string& path, RecordingReceiver& receiver,
                               const SignatureAcceptancePolicy* policy) {
        try {
            if (policy) {
                ReadFileList(FileLocation(path.c_str()), receiver, *policy);
            } else {
                ReadFileList(FileLocation(path.c_str()), receiver);
            }
            return "";
        } catch (const DebuggableException& e) {
            return e.what();
        }
    }

    FileListSignaturePolicy SitePolicy(bool actionSite = false, uint32_t operatorNumber = 0, bool operatorSite = false) {
        FileListSignaturePolicy policy(actionSite, operatorNumber, operatorSite, false);
        policy.SetKeys(masthead);
        return policy;
    }

    static MastheadPKI* pki;
    static std::string* firstList;
    static std::string* secondList;
    AutoX509 root;
    std::unique_ptr<TrustAnchorOverride> anchor;
    SignatureSet masthead;
    testsupport::TempDir dir;
    int files = 0;
};

MastheadPKI* ReadFileListTest::pki = nullptr;
std::string* ReadFileListTest::firstList = nullptr;
std::string* ReadFileListTest::secondList = nullptr;

TEST_F(ReadFileListTest, PlainAndContainerFilesReadTheSame) {
    const FileListSignaturePolicy policy = SitePolicy();
    const std::string signedList = Signed(*firstList, "owner");
    for (bool verified : {false, true}) {
        for (bool compressed : {false, true}) {
            SCOPED_TRACE(std::string(verified ? "verified" : "unverified") + (compressed ? ", container" : ", plain"));
            RecordingReceiver got;
            const std::string path = File(verified ? signedList : *firstList, compressed);
            ASSERT_EQ(Outcome(path, got, verified ? &policy : nullptr), "");
            EXPECT_EQ(got.starts, 1);
            EXPECT_EQ(got.ends, 1);
            EXPECT_EQ(got.Names(), (std::vector<std::string>{"alpha", "mid", "zeta"}));
            EXPECT_EQ(got.entries[1].Size(), 33u);
            EXPECT_EQ(got.headers.Version(), 12u);
            EXPECT_EQ(Text(got.headers.SiteDifferenceList()), "01");
        }
    }
}

TEST_F(ReadFileListTest, VerifiedReadsRefuseUnsignedListsAndOuterFields) {
    const FileListSignaturePolicy policy = SitePolicy();
    RecordingReceiver unsignedRead;
    EXPECT_EQ(Outcome(File(*firstList), unsignedRead, &policy), "NotASignedMessage");
    EXPECT_EQ(unsignedRead.starts, 0);
    RecordingReceiver plainRead;
    EXPECT_EQ(Outcome(File(*firstList), plainRead, nullptr), "");

    // Fields before the signed wrapper are no list values when verifying;
    // read unverified, a plain list's own fields are.
    const std::string outer = "version: 99\nunique-id: 4\n" + Signed(*firstList, "owner");
    RecordingReceiver verified;
    ASSERT_EQ(Outcome(File(outer), verified, &policy), "");
    EXPECT_EQ(verified.headers.Version(), 12u);
    EXPECT_EQ(verified.headers.UniqueId(), 0u);
    RecordingReceiver unverified;
    ASSERT_EQ(Outcome(File("unique-id: 4\n" + *firstList), unverified, nullptr), "");
    EXPECT_EQ(unverified.headers.UniqueId(), 4u);
}

TEST_F(ReadFileListTest, WhoMaySignASitesList) {
    struct Row {
        const char* name;
        const char* signer;
        bool actionSite;
        bool operatorSite;
        uint32_t operatorNumber;
        std::string outcome;
    };
    const std::string denied = "NoAuthorizedSignature (FileListSignatureAuthorizationDenied)";
    const Row rows[] = {
        {"the owner signs for any site", "owner", true, true, 5, ""},
        {"the site's own operator by serial number", "op5", true, true, 5, ""},
        {"another operator without a type", "op6", true, true, 5, ""},
        {"another operator of a type other than Administrator", "op6typed", true, true, 5, denied},
        {"an administrator", "admin", true, true, 5, ""},
        {"the serial number counts only for an operator site", "op5", true, false, 5, denied},
        {"no operator rule below an action site", "op6typed", false, false, 0, ""},
        {"the flags of a content site are dropped", "op6typed", false, true, 6, ""},
        {"validity periods are not enforced", "expired", false, false, 0, ""},
        {"a stranger's chain ends at no trusted certificate", "stranger", false, false, 0,
         "NoAuthorizedSignature (X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY)"},
    };
    const std::string ownerSigned = Signed(*firstList, "owner");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const FileListSignaturePolicy policy = SitePolicy(row.actionSite, row.operatorNumber, row.operatorSite);
        RecordingReceiver got;
        const std::string outcome = Outcome(File(Signed(*firstList, row.signer)), got, &policy);
        if (row.outcome.rfind("NoAuthorizedSignature (X509", 0) == 0) {
            EXPECT_EQ(outcome.rfind("NoAuthorizedSignature", 0), 0u) << outcome;
            EXPECT_EQ(got.starts, 0);
            continue;
        }
        EXPECT_EQ(outcome, row.outcome);
        EXPECT_EQ(got.starts, row.outcome.empty() ? 1 : 0);
    }

    // Without the masthead's signatures nobody is authorized.
    FileListSignaturePolicy keyless(false, 0, false, false);
    RecordingReceiver got;
    const std::string outcome = Outcome(File(ownerSigned), got, &keyless);
    EXPECT_EQ(outcome.rfind("NoAuthorizedSignature", 0), 0u) << outcome;
    FileListSignaturePolicy cleared = SitePolicy();
    cleared.ClearKeys();
    EXPECT_EQ(Outcome(File(ownerSigned), got, &cleared).rfind("NoAuthorizedSignature", 0), 0u);
    EXPECT_EQ(got.starts, 0);
}

TEST_F(ReadFileListTest, BundlesDeliverOnlyWhenEverySignedListIsAuthorized) {
    const FileListSignaturePolicy policy = SitePolicy();
    const std::string first = Signed(*firstList, "owner");
    const std::string second = Signed(*secondList, "op6");
    RecordingReceiver both;
    ASSERT_EQ(Outcome(File(Bundle({first, second}, "BundleBoundary")), both, &policy), "");
    EXPECT_EQ(both.starts, 1);
    // The newer second list lists mid unchanged and beta; alpha and zeta,
    // which it does not list at versions it knows, go.
    EXPECT_EQ(both.Names(), (std::vector<std::string>{"beta", "mid"}));
    EXPECT_EQ(both.headers.Version(), 13u);
    EXPECT_EQ(both.headers.SourceVersions().Part(0), 3u);

    // A changed byte in the second list's signed part: nothing at all.
    std::string damaged = second;
    const size_t at = damaged.find("name: beta");
    ASSERT_NE(at, std::string::npos);
    damaged[at + 6] = 'B';
    RecordingReceiver none;
    const std::string outcome = Outcome(File(Bundle({first, damaged}, "BundleBoundary")), none, &policy);
    EXPECT_EQ(outcome.rfind("NoAuthorizedSignature", 0), 0u) << outcome;
    EXPECT_NE(outcome.find("PKCS7SignatureVerifyFailed"), std::string::npos) << outcome;
    EXPECT_EQ(none.starts, 0);
    EXPECT_TRUE(none.entries.empty());
    // An unsigned list in a verified bundle, likewise.
    EXPECT_EQ(Outcome(File(Bundle({first, *secondList}, "BundleBoundary")), none, &policy), "NotASignedMessage");
    EXPECT_EQ(none.starts, 0);
    // Unverified, the same bundles are read.
    RecordingReceiver unverified;
    ASSERT_EQ(Outcome(File(Bundle({*firstList, *secondList}, "BundleBoundary")), unverified, nullptr), "");
    EXPECT_EQ(unverified.Names(), (std::vector<std::string>{"beta", "mid"}));
}

TEST_F(ReadFileListTest, AVerifiedReadWithoutAnyListIsRefused) {
    const FileListSignaturePolicy policy = SitePolicy();
    for (const std::string& text : {Bundle({}, "Empty"), std::string("Content-Type: multipart/mixed; boundary=E\n\n")}) {
        RecordingReceiver verified;
        EXPECT_EQ(Outcome(File(text), verified, &policy), "NoVerifiedSignature");
        EXPECT_EQ(verified.starts, 0);
        RecordingReceiver unverified;
        EXPECT_EQ(Outcome(File(text), unverified, nullptr), "");
        EXPECT_EQ(unverified.starts, 1);
        EXPECT_TRUE(unverified.entries.empty());
    }
}

TEST_F(ReadFileListTest, BundlesNestTenLevelsDeep) {
    const FileListSignaturePolicy policy = SitePolicy();
    const std::string leaf = Signed(*firstList, "owner");
    auto nested = [&](int levels) {
        std::string text = leaf;
        for (int level = 0; level < levels; ++level) text = Bundle({text}, "Level" + std::to_string(level));
        return text;
    };
    RecordingReceiver ten;
    EXPECT_EQ(Outcome(File(nested(10)), ten, &policy), "");
    EXPECT_EQ(ten.Names(), (std::vector<std::string>{"alpha", "mid", "zeta"}));
    RecordingReceiver eleven;
    EXPECT_EQ(Outcome(File(nested(11)), eleven, &policy), "StackFull");
    EXPECT_EQ(eleven.starts, 0);
    EXPECT_EQ(Outcome(File(nested(11)), eleven, nullptr), "StackFull");
}

TEST_F(ReadFileListTest, AContainerMayNotInflatePastTheListLimit) {
    const std::string head = "Content-Type: multipart/x-directory2; boundary=B\n\n";
    // Written by the container writer in one pass, never held whole.
    const std::string packed = dir / "huge.sc";
    {
        FileWritingPath file(FileLocation(packed.c_str()), FileWritingPath::OpenNewFileOrAsNewFile{}, AdviceFileTypes::Miscellany());
        CompressedFileWriter writer;
        DataReceiver& in = writer(file, 0);
        in.Start();
        in.Receive(ConstData(head));
        // One endless body line: cheap to read up to the limit.
        const std::string filler(1 << 20, 'x');
        for (uint64_t written = head.size(); written <= cMaxFileListBytes; written += filler.size()) {
            in.Receive(ConstData(filler));
        }
        in.ReceiveEnd();
    }
    RecordingReceiver got;
    EXPECT_EQ(Outcome(packed, got, nullptr), "UntrustedByteLimitExceeded");
    EXPECT_EQ(got.starts, 0);
}

TEST_F(ReadFileListTest, STDFileListEntryPoints) {
    const FileListSignaturePolicy policy = SitePolicy();
    const std::string path = File(Signed(*firstList, "owner"), true);
    STDFileList list(STDFileListMode::ClientFilesOnly);
    FileListHeaderSet headers;
    ReadSTDFileList(FileLocation(path.c_str()), 10, list, policy, headers);
    EXPECT_EQ(list.Count(), 3u);
    EXPECT_EQ(list.Version(), 12u);
    EXPECT_EQ(Text(list.DiffURL().TextWithFragment()), "http://relay.example.com/diff_10");
    EXPECT_EQ(headers.Version(), 12u);
    ASSERT_NE(list.FindByName(ConstData("mid")), nullptr);

    STDFileList plain(STDFileListMode::ClientFilesOnly);
    ReadSTDFileList(FileLocation(File(*firstList).c_str()), 11, plain);
    EXPECT_EQ(plain.Count(), 3u);
    EXPECT_TRUE(plain.DiffURL().IsEmpty());  // "01": no difference archive from 11
    EXPECT_THROW(ReadSTDFileList(FileLocation((dir / "missing").c_str()), 0, plain), FileIOError);
    EXPECT_THROW(ReadSTDFileList(FileLocation(File(*firstList).c_str()), 0, plain, policy), NotASignedMessage);
}

// The signer's own attributes, for the action manager's use of the policy.
TEST(FileListSignaturePolicy, IntentChecks) {
    InitializeOpenSSL(false);
    auto signer = [](int action, const char* site) {
        PKCS7_SIGNER_INFO* info = PKCS7_SIGNER_INFO_new();
        STACK_OF(X509_ATTRIBUTE)* attributes = sk_X509_ATTRIBUTE_new_null();
        if (action >= 0) sk_X509_ATTRIBUTE_push(attributes, MakeZIVActionAuthorizationAttribute(action == 1).Release());
        if (site) sk_X509_ATTRIBUTE_push(attributes, MakeIntendedSiteAttribute(site).Release());
        PKCS7_set_signed_attributes(info, attributes);
        sk_X509_ATTRIBUTE_pop_free(attributes, X509_ATTRIBUTE_free);
        return info;
    };
    struct Row {
        const char* name;
        bool checkAction;
        const char* intended;
        int action;  // -1 absent, 0 false, 1 true
        const char* site;
        std::string outcome;
    };
    const Row rows[] = {
        {"no checks: a refusal of actions passes", false, nullptr, 0, "Other", ""},
        {"actions checked: absent passes", true, nullptr, -1, nullptr, ""},
        {"actions checked: true passes", true, nullptr, 1, nullptr, ""},
        {"actions checked: false is refused", true, nullptr, 0, nullptr, "ActionAuthorizationDenied"},
        {"intended site: absent passes", false, "Site One", -1, nullptr, ""},
        {"intended site: the same name passes", false, "Site One", -1, "Site One", ""},
        {"intended site: letter case counts", false, "Site One", -1, "site one", "IntendedSiteDoesNotMatch"},
        {"both checked", true, "Site One", 1, "Site Two", "IntendedSiteDoesNotMatch"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const FileListSignaturePolicy policy(true, 0, false, row.checkAction, row.intended);
        PKCS7_SIGNER_INFO* info = signer(row.action, row.site);
        std::string outcome;
        try {
            policy.CheckIntent(info);
        } catch (const DebuggableException& e) {
            outcome = e.what();
        }
        EXPECT_EQ(outcome, row.outcome);
        PKCS7_SIGNER_INFO_free(info);
    }
}

}  // namespace
