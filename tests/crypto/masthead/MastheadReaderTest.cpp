// The masthead reader: header values of the masthead proper read straight
// through MastheadMaker (capacities, period words, version comparison,
// numbers, omit-site list, relevance clauses; the same for every split of
// the input), and signed mastheads made by `openssl smime` read with
// ReadMasthead under the masthead policy with a test anchor: wrapper
// fields dropped, unsigned files and non-mastheads refused, policy
// refusals with their cause, part ranges equal to the offsets Python's
// email package finds (tests/oracles/masthead_parts.py).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "crypto/openssl/OpenSSLSetup.h"
#include "foundation/streams/LineMaker.h"
#include "crypto/signed/SignedMessageMaker.h"
#include "crypto/masthead/MastheadHeaderSetMaker.h"
#include "crypto/masthead/MastheadMaker.h"
#include "crypto/masthead/MastheadPartLocator.h"
#include "crypto/masthead/MastheadSignaturePolicy.h"
#include "crypto/masthead/NotAMasthead.h"
#include "crypto/masthead/ReadMasthead.h"
#include "crypto/masthead/TavrelCertificate.h"
#include "support/MastheadTestPKI.h"

namespace {

using mastheadtest::MastheadPKI;
using mastheadtest::MastheadProper;
using mastheadtest::Part;

// Copies by explicit length, so the data needs no terminating NUL and the result stays valid after
// the source is gone.
std::string Text(ConstData data) { return std::string(data.Chars(), data.Length()); }

// Keeps every clause it is sent; relevant unless a clause is "false".
class RecordingGuard : public GuardReceiverBase {
public:
    using GuardReceiverBase::Receive;
    // Clears both fields, so that a guard used for a second masthead does not judge it by the
    // clauses of the first.
    void Reset() override {
        clauses.clear();
        tested = false;
    }
    // Opens a new, empty clause. It has to come before Receive, which appends to the last clause
    // and has none to append to in an empty list; a clause arriving in several pieces therefore
    // stays one entry.
    void Start() override { clauses.emplace_back(); }
    void Receive(ConstData data) override { clauses.back().append(data.Chars(), data.Length()); }
    void Test() override { tested = true; }
    // The comparison is exact, so only a clause that is "false" and nothing else makes the
    // masthead irrelevant. With no clauses the loop finds nothing and the answer is true.
    bool Relevant() override {
        for (const std::string& clause : clauses) {
            if (clause == "false") return false;
        }
        return true;
    }
    std::vector<std::string> clauses;
    bool tested = false;
};

// The header set of a masthead proper fed in pieces of `piece` bytes (0: at once).
MastheadHeaderSet ReadProper(const std::string& text, GuardReceiverBase& guard, size_t piece = 0) {
    // The receivers below write into this set through references, so it is declared before them
    // and outlives them during the call.
    MastheadHeaderSet set;
    MastheadHeaderSetMaker maker(guard);
    // Needed only because the locator must have somewhere to put its ranges; they are dropped
    // here, and the signed tests check them instead.
    MastheadPartSet parts;
    MastheadPartLocator locator;
    MessageMaker partMessages(locator(parts));
    MastheadMaker masthead;
    MessageMaker message;
    LineMaker lines;
    // The chain is built from the inside out. Bytes enter at the line maker, go on to the message
    // maker and then to the masthead maker, which passes header values to the header set maker and
    // the parts to partMessages. The 2 is the masthead version that the version header is compared
    // with.
    DataReceiver& input = lines(message(masthead(maker(set, 2), partMessages)));
    // Zero needs its own path: the loop below would add 0 to its position and not end.
    if (piece == 0) {
        StartReceiveAndEnd(input, ConstData(text));
        return set;
    }
    input.Start();
    // The last piece may be short, since substr stops at the end of the text: 10 bytes in pieces
    // of 3 arrive as 3, 3, 3 and 1. Each piece is a temporary string that dies at the end of the
    // statement, so a receiver must copy whatever it needs later.
    for (size_t at = 0; at < text.size(); at += piece) input.Receive(ConstData(text.substr(at, piece)));
    input.ReceiveEnd();
    return set;
}

// Wraps the header lines in a complete masthead proper with one plain part, so a test can name
// just the headers it is about. The guard is local and its verdict is not looked at.
MastheadHeaderSet ReadHeaders(const std::vector<std::string>& lines) {
    GuardReceiverBase guard;
    return ReadProper(MastheadProper(lines, {{"text/plain", "", "About"}}), guard);
}

TEST(MastheadHeaderSetTest, TextValuesAndTheirCapacities) {
    // Both are longer than the fields they go into, so the checks below show that a long value is
    // cut to its capacity rather than refused: 300 bytes become 256, and 600 become 512.
    const std::string long300(300, 'n');
    const std::string long600(600, 'a');
    // The list also covers the handling of names and spaces: the first name is in mixed case, the
    // location has extra spaces after its colon, and an unknown field stands between known ones
    // without disturbing them.
    const MastheadHeaderSet set = ReadHeaders({
        "X-Kestle-Site-Name: " + long300,
        "x-kestle-site-assertion: " + long600,
        "x-kestle-site-codicil: " + long600,
        "x-ziv-action-lock-controller: " + std::string(40, 'c'),
        "x-ziv-action-lock-initial: locked",
        "from: first@example.com",
        "from: second@example.com",
        "subject: A site",
        "x-kestle-site-gather-url: http://relay.example.com/gather",
        "x-kestle-site-location:   http://relay.example.com/site",
        "x-unknown-field: ignored",
        "x-kestle-site-report-url: http://relay.example.com/report",
        "x-ziv-mirror-gather-url: http://mirror.example.com/gather",
        "x-ziv-mirror-download-url: http://mirror.example.com/download",
        "x-kestle-site-registration-url: http://relay.example.com/register",
        "x-site-location-absolute-directory: http://relay.example.com/dir/",
        "date: Sat, 26 Dec 2026 10:00:00 +0000",
        "x-organization-common-name: Example",
        "organization: Example Org",
        "x-web-page: http://www.example.com/",
        "x-kestle-site-bbs: news",
    });
    EXPECT_EQ(Text(set.siteName.Value()), long300.substr(0, 256));
    EXPECT_EQ(Text(set.assertion.Value()), long600.substr(0, 512));
    EXPECT_EQ(Text(set.codicil.Value()), long600.substr(0, 512));
    // The controller name has the smallest capacity here: 32 of the 40 bytes are kept.
    EXPECT_EQ(Text(set.actionLockController.Value()), std::string(32, 'c'));
    EXPECT_EQ(Text(set.actionLockInitial.Value()), "locked");
    EXPECT_EQ(Text(set.from.Value()), "second@example.com");  // the last value counts
    EXPECT_EQ(Text(set.subject.Value()), "A site");
    // The three spaces after the colon are not part of the value.
    EXPECT_EQ(Text(set.location.Value()), "http://relay.example.com/site");
    EXPECT_EQ(Text(set.GatherURL()), "http://relay.example.com/gather");
    EXPECT_EQ(Text(set.reportURL.Value()), "http://relay.example.com/report");
    EXPECT_EQ(Text(set.mirrorGatherURL.Value()), "http://mirror.example.com/gather");
    EXPECT_EQ(Text(set.mirrorDownloadURL.Value()), "http://mirror.example.com/download");
    EXPECT_EQ(Text(set.registrationURL.Value()), "http://relay.example.com/register");
    EXPECT_EQ(Text(set.absoluteDirectory.Value()), "http://relay.example.com/dir/");
    EXPECT_EQ(Text(set.date.Value()), "Sat, 26 Dec 2026 10:00:00 +0000");
    EXPECT_EQ(Text(set.organizationCommonName.Value()), "Example");
    EXPECT_EQ(Text(set.Organization()), "Example Org");
    EXPECT_EQ(Text(set.webPage.Value()), "http://www.example.com/");
    EXPECT_EQ(Text(set.bbs.Value()), "news");
    EXPECT_EQ(set.referenceVersion, 2u);

    // A masthead without any of these headers is still read, and leaves each field checked here at
    // its default. The update period then is one day, the same value an unknown period word gives.
    const MastheadHeaderSet empty = ReadHeaders({});
    EXPECT_TRUE(empty.siteName.IsEmpty());
    EXPECT_EQ(empty.updatePeriod, TimeInterval::Seconds(86400));
    EXPECT_EQ(empty.serialNumber, 0u);
    EXPECT_EQ(empty.versionComparison, VersionComparison::cNone);
    EXPECT_EQ(empty.RequireFips(), 0u);
}

// Words are matched whole and without regard to case, and anything else falls back to one day.
// Months count as 30 days: 30 * 86400 = 2592000, and twice that for two months.
TEST(MastheadHeaderSetTest, PeriodWords) {
    struct Row {
        const char* value;
        int64_t seconds;
    };
    const Row rows[] = {
        {"day", 86400}, {"eight hours", 28800}, {"fifteen minutes", 900}, {"half day", 43200},
        {"half hour", 1800}, {"hour", 3600}, {"month", 2592000}, {"two days", 172800},
        {"two months", 5184000}, {"two weeks", 1209600}, {"week", 604800},
        {"Two WEEKS", 1209600},   // mixed case
        {"two weeks ", 86400},    // a table word followed by a space
        {"fortnight", 86400},     // not in the table
        {"fifteen minutesXYZ", 86400},  // cut at 16 bytes: "fifteen minutesx" is no word
        {"", 86400},
    };
    // Each row gets a header set of its own, so a fallback to 86400 comes from that row's word and
    // not from an earlier one.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        const MastheadHeaderSet set = ReadHeaders({std::string("x-kestle-site-update-frequency: ") + row.value});
        EXPECT_EQ(set.updatePeriod, TimeInterval::Seconds(row.seconds));
    }
    EXPECT_EQ(ReadHeaders({"x-kestle-site-update-frequency: Two Weeks"}).updatePeriod.WholeSeconds(), 1209600);
}

// The header's number is compared with the reference version 2 given in ReadProper, so 1 is lower
// and 3 is higher. When the header is repeated, an equal value replaces a lower one, while a lower
// value does not replace a higher one and a higher value does not replace an equal one.
TEST(MastheadHeaderSetTest, VersionComparisonAndNumbers) {
    struct Row {
        const char* name;
        std::vector<std::string> lines;
        VersionComparison version;
        uint32_t serial;
    };
    // The large numbers are chosen for what they would become if cut to 32 bits. 4294967298 is
    // 2^32 + 2 and would pass for version 2; 4294967296 is 2^32 and would turn the serial number 5
    // into 0. Both are ignored instead, while 4294967295, the largest 32-bit value, is accepted.
    const Row rows[] = {
        {"equal", {"x-kestle-site-masthead-version: 2"}, VersionComparison::cEqual, 0},
        {"lower", {"x-kestle-site-masthead-version: 1"}, VersionComparison::cLower, 0},
        {"higher", {"x-kestle-site-masthead-version: 3"}, VersionComparison::cHigher, 0},
        {"a letter", {"x-kestle-site-masthead-version: 2a"}, VersionComparison::cNone, 0},
        {"beyond 32 bits", {"x-kestle-site-masthead-version: 4294967298"}, VersionComparison::cNone, 0},
        {"lower, then equal", {"x-kestle-site-masthead-version: 1", "x-kestle-site-masthead-version: 2"},
         VersionComparison::cEqual, 0},
        {"higher, then lower: the first stays", {"x-kestle-site-masthead-version: 3", "x-kestle-site-masthead-version: 1"},
         VersionComparison::cHigher, 0},
        {"equal, then higher: equal stays", {"x-kestle-site-masthead-version: 2", "x-kestle-site-masthead-version: 3"},
         VersionComparison::cEqual, 0},
        {"digits with a space", {"x-kestle-site-serial-number: 1 2"}, VersionComparison::cNone, 12},
        {"leading minus", {"x-kestle-site-serial-number: -12"}, VersionComparison::cNone, 0},
        {"last valid value", {"x-kestle-site-serial-number: 7", "x-kestle-site-serial-number: x"},
         VersionComparison::cNone, 7},
        {"largest", {"x-kestle-site-serial-number: 4294967295"}, VersionComparison::cNone, 4294967295u},
        {"overflow keeps the old", {"x-kestle-site-serial-number: 5", "x-kestle-site-serial-number: 4294967296"},
         VersionComparison::cNone, 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both results are checked in every row, so a version header is also shown to leave the
        // serial number alone, and the other way round.
        const MastheadHeaderSet set = ReadHeaders(row.lines);
        EXPECT_EQ(set.versionComparison, row.version);
        EXPECT_EQ(set.serialNumber, row.serial);
    }
    const MastheadHeaderSet fips = ReadHeaders(
        {"x-ziv-require-fips-cryptography: 7", "x-kestle-site-unique-site-id: 42"});
    // The number is kept as it was written and not reduced to 0 or 1.
    EXPECT_EQ(fips.RequireFips(), 7u);
    EXPECT_EQ(fips.uniqueSiteID, 42u);
}

TEST(MastheadHeaderSetTest, OmitSitesAndRelevance) {
    RecordingGuard guard;
    // The two kinds of header are interleaved, to show that each is collected separately and in
    // the order of the file.
    MastheadHeaderSet set = ReadProper(MastheadProper({"x-ziv-action-lock-omit-site: Alpha",
                                                       "x-relevant-when: true",
                                                       "x-ziv-action-lock-omit-site: Beta Site",
                                                       "x-relevant-when: false",
                                                       "X-ZIV-Action-Lock-Omit-Site: Gamma"},
                                                      {{"text/plain", "", "About"}}),
                                       guard);
    // Stops the test if the count is wrong, because the next lines index up to entry 2.
    ASSERT_EQ(set.GetOmitCount(), 3u);
    EXPECT_EQ(Text(set.GetOmit(0).AsConstData()), "Alpha");
    EXPECT_EQ(Text(set.GetOmit(1).AsConstData()), "Beta Site");
    EXPECT_EQ(Text(set.GetOmit(2).AsConstData()), "Gamma");
    EXPECT_EQ(set.GetOmitCount(), 3u);  // asking again adds nothing
    // Each header line reaches the guard as a clause of its own, holding the value without the
    // field name or the line end.
    EXPECT_EQ(guard.clauses, (std::vector<std::string>{"true", "false"}));
    // The guard gets both clauses, but the set keeps the text of the last one only.
    EXPECT_EQ(set.relevanceText, "false");

    // Without "x-relevant-when" the masthead is relevant.
    RecordingGuard none;
    MastheadHeaderSetMaker maker(none);
    MastheadHeaderSet plain;
    // The maker is driven by hand here: it is given its set first, then reset, then asked.
    // TestRelevance must pass the question on to the guard, which the tested flag proves; the true
    // answer alone could come from elsewhere.
    maker(plain, 2);
    maker.Reset();
    EXPECT_TRUE(maker.TestRelevance());
    EXPECT_TRUE(none.tested);
}

TEST(MastheadHeaderSetTest, EverySplitOfTheInputReadsTheSame) {
    const std::string text = MastheadProper({"x-kestle-site-name: Split Site", "x-kestle-site-serial-number: 1 2 3",
                                             "x-kestle-site-update-frequency: Two Weeks",
                                             "x-ziv-action-lock-omit-site: One", "x-ziv-action-lock-omit-site: Two"},
                                            {{"text/plain", "Operator-List", "ops"}});
    // One byte at a time splits every name, value and line end; the larger sizes move the cuts to
    // other places. None is 0, so each run takes the piecewise path of ReadProper.
    for (size_t piece : {1, 2, 3, 7, 64}) {
        SCOPED_TRACE(piece);
        GuardReceiverBase guard;
        MastheadHeaderSet set = ReadProper(text, guard, piece);
        EXPECT_EQ(Text(set.SiteName()), "Split Site");
        // The spaces between the digits are skipped, so "1 2 3" reads as 123 wherever the input is
        // cut.
        EXPECT_EQ(set.serialNumber, 123u);
        EXPECT_EQ(set.updatePeriod.WholeSeconds(), 1209600);
        EXPECT_EQ(set.GetOmitCount(), 2u);
    }
}

TEST(MastheadHeaderSetTest, WhatIsNotAMastheadProper) {
    GuardReceiverBase guard;
    // Three ways to fail: another content type, no content type in spite of a masthead header, and
    // the right structure with another type parameter.
    EXPECT_THROW(ReadProper("Content-Type: text/plain\n\nhello\n", guard), NotAMasthead);
    EXPECT_THROW(ReadProper("x-kestle-site-name: no type\n\nhello\n", guard), NotAMasthead);
    EXPECT_THROW(ReadProper(MastheadProper({}, {{"text/plain", "", "x"}}, "application/x-other"), guard), NotAMasthead);
    // The type parameter is compared without regard to case.
    EXPECT_NO_THROW(ReadProper(MastheadProper({}, {{"text/plain", "", "x"}}, "APPLICATION/X-KESTLE-SITE-MASTHEAD"), guard));
}

TEST(MastheadHeaderSetTest, DeepNestingIsRefused) {
    // Signed wrappers around signed wrappers, far deeper than any masthead.
    std::string text = MastheadProper({"x-kestle-site-name: Deep"}, {{"text/plain", "", "x"}});
    // Each round makes the text so far the only part of a new signed wrapper, so b0 is the
    // innermost boundary and b39 the outermost. The boundaries must differ, or an inner end line
    // would close an outer wrapper.
    for (int level = 0; level < 40; ++level) {
        const std::string boundary = "b" + std::to_string(level);
        text = "Content-Type: multipart/signed; boundary=\"" + boundary + "\"\n\n--" + boundary + "\n" + text + "\n--" +
               boundary + "--\n";
    }
    GuardReceiverBase guard;
    // The innermost text is a valid masthead, so the depth alone is the cause. Two wrappers are
    // still accepted, as the "double" file of the signed tests shows.
    EXPECT_THROW(ReadProper(text, guard), NotAMasthead);
}

// The tests share one PKI and one set of signed files, made once for the suite. They may add files
// under new names but must leave the shared ones as they are.
class SignedMastheadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        InitializeOpenSSL(false);
        pki = new MastheadPKI();
        pki->Owner("owner", "vornix", MastheadPKI::StandardOwnerSubject(), "1001");
        pki->Owner("action_owner", "action", MastheadPKI::StandardOwnerSubject(), "1002");
        std::vector<std::string> headers = mastheadtest::ProductFamilyHeaders();
        headers.push_back("x-kestle-site-update-frequency: Two Weeks");
        // The order matters: PartRangesAreTheFileOffsetsPythonFinds refers to these parts by
        // position. The fourth is of no interest to the locator and must not shift or replace the
        // range of another part.
        const std::vector<Part> parts = {
            {"text/plain", "Operator-List", "operator one\noperator two"},
            {"text/plain", "<Operator-List>", "a description in angle brackets"},
            {"image/x-BMP", "", "BMbitmapbytes"},
            {"application/octet-stream", "", "skipped"},
            {"", "encryption-certificate", "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----"},
        };
        proper = MastheadProper(headers, parts);
        // Both files sign the same text. Whether a file counts as a product-family or an
        // action-site masthead thus depends on its signer and not on its headers.
        pki->Sign(proper, "owner", {"vornix"}, "masthead");
        pki->Sign(proper, "action_owner", {"action"}, "action_masthead");
        // The masthead proper wrapped in a signature of its own, then signed.
        pki->Sign(proper, "owner", {"vornix"}, "inner");
        // Signs the bytes of the finished "inner" file, which therefore has to be written first.
        pki->Sign(testsupport::ReadWholeFile(pki->Path("inner")), "owner", {"vornix"}, "double");
        testsupport::WriteWholeFile(pki->Path("unsigned"), proper);
    }
    static void TearDownTestSuite() {
        delete pki;
        pki = nullptr;
    }
    // The root is held by the fixture, so it outlives the anchor overrides that the test bodies
    // declare as locals.
    void SetUp() override { root = pki->Load("root"); }

    struct Result {
        MastheadHeaderSet headers;
        MastheadPartSet parts;
        size_t authorized = 0;
    };
    // Throws what ReadMasthead throws.
    static Result Read(const std::string& file, MastheadTypeSet types = cProductFamilySite) {
        // Declared first because the maker, the locator and the policy all work on its members
        // while the file is read.
        Result result;
        GuardReceiverBase guard;
        MastheadHeaderSetMaker maker(guard);
        MastheadPartLocator locator;
        MastheadSignaturePolicy policy;
        SignatureSet signatures;
        // The policy is given the same header set that the maker fills, so both must be bound to
        // this one result.
        ReadMasthead(FileLocation(pki->Path(file).c_str()), maker(result.headers, 2), locator(result.parts),
                     signatures, policy(result.headers, types));
        // Only the count is kept, since the signatures themselves end with this function.
        result.authorized = signatures.AuthorizedCount();
        return result;
    }
    // The what() of the exception Read throws, or "".
    static std::string Refusal(const std::string& file, MastheadTypeSet types = cProductFamilySite) {
        // Turns success and refusal into one string, so a single comparison checks the outcome and
        // its cause. An exception not derived from std::exception passes through and fails the
        // test.
        try {
            Read(file, types);
        } catch (const std::exception& refused) {
            return refused.what();
        }
        return "";
    }

    // Static because SetUpTestSuite runs before any fixture object exists.
    static MastheadPKI* pki;
    static std::string proper;
    AutoX509 root;
};

MastheadPKI* SignedMastheadTest::pki = nullptr;
std::string SignedMastheadTest::proper;

TEST_F(SignedMastheadTest, ReadsTheMastheadProperOnly) {
    TrustAnchorOverride anchor(root);
    // The outer wrapper of a signed file carries its own site name.
    std::string wrapped = testsupport::ReadWholeFile(pki->Path("masthead"));
    // The added line stands before the signed content, so the signature still holds and the file
    // is read. The wrapper's name must nevertheless not appear in the result.
    wrapped = "x-kestle-site-name: Wrapper Name\n" + wrapped;
    testsupport::WriteWholeFile(pki->Path("wrapped"), wrapped);
    for (const char* file : {"masthead", "wrapped", "double"}) {
        SCOPED_TRACE(file);
        const Result result = Read(file);
        // This is 1 for "double" as well, although that file carries two signatures.
        EXPECT_EQ(result.authorized, 1u);
        EXPECT_EQ(Text(result.headers.SiteName()), mastheadtest::cSiteName);
        EXPECT_EQ(Text(result.headers.GatherURL()), mastheadtest::cGatherURL);
        EXPECT_EQ(result.headers.updatePeriod.WholeSeconds(), 1209600);
    }
}

TEST_F(SignedMastheadTest, PartRangesAreTheFileOffsetsPythonFinds) {
    TrustAnchorOverride anchor(root);
    for (const char* file : {"masthead", "double"}) {
        SCOPED_TRACE(file);
        const Result result = Read(file);
        const testsupport::ProcessResult oracle = testsupport::RunPython("oracles/masthead_parts.py", {pki->Path(file)});
        ASSERT_EQ(oracle.exitCode, 0) << oracle.output;
        // Python's answer per part, in file order.
        std::istringstream lines(oracle.output);
        std::vector<MastheadPartRange> ranges;
        std::vector<std::string> ids;
        // The script prints four words for each part: type, id, first and end. Extraction goes by
        // blanks, so a part without a type or id still needs some word in its place, or the
        // numbers would be read as names.
        for (std::string type, id; lines >> type >> id;) {
            MastheadPartRange range;
            lines >> range.first >> range.end;
            ranges.push_back(range);
            ids.push_back(id);
        }
        // All five parts are listed, including the skipped one at index 3, which no field of the
        // result claims.
        ASSERT_EQ(ranges.size(), 5u) << oracle.output;
        EXPECT_EQ(ids[1], "<Operator-List>");
        EXPECT_EQ(result.parts.operatorList, ranges[0]);
        EXPECT_EQ(result.parts.description, ranges[1]);  // the angle brackets make it a description
        EXPECT_EQ(result.parts.bitmap, ranges[2]);
        EXPECT_EQ(result.parts.encryptionCertificate, ranges[4]);  // no Content-Type: text/plain
        // The offsets count from the start of the file, wrappers included, and not from the start
        // of the masthead proper. The bitmap range must therefore cut exactly its 13 bytes out of
        // the whole file, without the line break before the boundary.
        const std::string bytes = testsupport::ReadWholeFile(pki->Path(file));
        EXPECT_EQ(bytes.substr(result.parts.bitmap.first, result.parts.bitmap.Length()), "BMbitmapbytes");
    }
}

TEST_F(SignedMastheadTest, Refusals) {
    TrustAnchorOverride anchor(root);
    EXPECT_EQ(Refusal("masthead"), "");
    // This is the same text that the other files sign. ReadMasthead insists on a signature,
    // whereas ReadProper reads the bare text.
    EXPECT_EQ(Refusal("unsigned"), "NotASignedMessage");
    // An action-site masthead with only the product-family type accepted.
    EXPECT_EQ(Refusal("action_masthead", cProductFamilySite), "NoAuthorizedSignature (UnacceptableMastheadType)");
    EXPECT_EQ(Refusal("action_masthead", cActionSite), "");
    EXPECT_EQ(Refusal("action_masthead", cProductFamilySite | cActionSite), "");
    EXPECT_EQ(Refusal("masthead", cActionSite), "NoAuthorizedSignature (UnacceptableMastheadType)");
    // An empty set of types accepts no masthead at all.
    EXPECT_EQ(Refusal("masthead", 0), "NoAuthorizedSignature (UnacceptableMastheadType)");
    {
        // The inner scope limits the missing anchor to this one check.
        TrustAnchorOverride none(nullptr);
        EXPECT_EQ(Refusal("masthead"), "NoAuthorizedSignature (NoBuiltInTrustAnchor)");
    }
    // A root of its own is not the anchor.
    pki->PKI().SelfSigned("stranger", "/CN=Stranger Root");
    AutoX509 stranger = pki->Load("stranger");
    TrustAnchorOverride other(stranger);
    // rfind from position 0 tests only how the text begins, so the cause in parentheses is left
    // open.
    EXPECT_EQ(Refusal("masthead").rfind("NoAuthorizedSignature", 0), 0u);
    EXPECT_NE(Refusal("masthead"), "");
}

TEST_F(SignedMastheadTest, AnOrdinarySignedMessageIsNoMasthead) {
    TrustAnchorOverride anchor(root);
    // The signer is the one accepted for "masthead", so the refusal is about the content: the
    // message is signed, but it is not a masthead.
    pki->Sign("Content-Type: text/plain\n\nhello\n", "owner", {"vornix"}, "plain_signed");
    EXPECT_EQ(Refusal("plain_signed"), "NotAMasthead");
}

}  // namespace
