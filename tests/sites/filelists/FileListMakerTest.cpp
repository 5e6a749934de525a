// The message readers of site file lists on lists written by Python's email
// generator: header values (numbers, fixed stores, versions, epoch text,
// relevance, RFC 2047 display names), entries (required fields, repeated
// fields, defaults, percent-decoded names, skipped parts), signed lists
// (openssl smime) read without verification, refused forms, and the names
// that must never reach the site's directories.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/TestPKI.h"
#include "foundation/languages/Parser.h"
#include "foundation/languages/TextToTime.h"
#include "foundation/streams/LineMaker.h"
#include "foundation/text/SimpleIANATranscoder.h"
#include "formats/mime/MessageMaker.h"
#include "formats/url/URLEncodedData.h"
#include "runtime/logs/EMsg.h"
#include "sites/filelists/FileListMaker.h"
#include "support/FileListFixtures.h"

namespace {

using namespace filelisttest;

// Feeds the text as one message, cut into pieces of the given size.
void Feed(MessageReceiver& receiver, const std::string& text, size_t piece = 0) {
    // Bytes enter at `lines`, pass through `message` and end in the receiver. `in` refers into
    // this chain, so both objects must live until ReceiveEnd returns.
    MessageMaker message;
    LineMaker lines;
    DataReceiver& in = lines(message(receiver));
    in.Start();
    // Piece 0 means the whole text at once. With empty text the loop does not run, and the chain
    // sees just Start and ReceiveEnd.
    if (piece == 0) piece = text.size() ? text.size() : 1;
    for (size_t at = 0; at < text.size(); at += piece) {
        // The last piece may be shorter: 10 bytes in pieces of 3 arrive as 3, 3, 3 and 1.
        in.Receive(ConstData(text.data() + at, static_cast<uint32_t>(std::min(piece, text.size() - at))));
    }
    in.ReceiveEnd();
}

// Reads the text with a fresh maker and returns what the receiver recorded. Exceptions pass
// through, so a test can wrap this call in EXPECT_THROW.
RecordingReceiver Read(const std::string& text, size_t piece = 0) {
    RecordingReceiver receiver;
    FileListMaker maker;
    Feed(maker(receiver), text, piece);
    return receiver;
}

std::vector<uint32_t> Parts(ConstManyVersionRef v, uint32_t count) {
    std::vector<uint32_t> parts;
    for (uint32_t i = 0; i < count; ++i) parts.push_back(v.Part(i));
    return parts;
}

// True as well when `from` is at or past the size, since no part is left to look at.
bool AllZeroFrom(ConstManyVersionRef v, uint32_t from) {
    for (uint32_t i = from; i < v.Size(); ++i) {
        if (v.Part(i)) return false;
    }
    return true;
}

TEST(FileListMaker, HeaderValuesAsWrittenByPython) {
    // The prefix is 25 bytes long, so the padding brings the URL to exactly 255, the longest that
    // is still stored; the next test shows 256 being dropped.
    const std::string url255 = "http://relay.example.com/" + std::string(255 - 25, 'a');
    ASSERT_EQ(url255.size(), 255u);
    ListSpec spec;
    // Several values are written in loose forms on purpose of the checks below: "1 2" reads as 12
    // because blanks between digits are skipped, and "4-7-9" gives three version parts although
    // dots are used elsewhere. The unknown field must not disturb the rest.
    spec.headers = {{"version", "1 2"},
                    {"fullsiteurl", url255},
                    {"fullsiteurlsize", "123456"},
                    {"sitediffbaseurl", "http://relay.example.com/diff_"},
                    {"sitedifflist", "0110"},
                    {"unique-id", "77"},
                    {"source-versions", "4-7-9"},
                    {"actionsiteepoch", "Tue, 02 Jan 2024 03:04:05 +0100"},
                    {"x-relevant-when", "exists file \"/etc/passwd\""},
                    {"x-unknown", "ignored"}};
    spec.encoded = {{"sitedisplayname", "Zürich Site", "utf-8"}};
    spec.parts = {Entry("a")};
    const RecordingReceiver got = Read(WriteList(spec));
    ASSERT_EQ(got.starts, 1);
    ASSERT_EQ(got.ends, 1);
    const FileListHeaderSet& h = got.headers;
    EXPECT_EQ(h.Version(), 12u);
    EXPECT_EQ(Text(h.FullSiteURLText()), url255);
    EXPECT_EQ(h.FullSiteSize(), 123456u);
    EXPECT_EQ(Text(h.SiteDifferenceBaseURL()), "http://relay.example.com/diff_");
    EXPECT_EQ(Text(h.SiteDifferenceList()), "0110");
    EXPECT_EQ(h.UniqueId(), 77u);
    EXPECT_EQ(Parts(h.SourceVersions(), 3), (std::vector<uint32_t>{4, 7, 9}));
    // Parts that the text does not name are zero up to the full size of the version.
    EXPECT_TRUE(AllZeroFrom(h.SourceVersions(), 3));
    EXPECT_EQ(Text(h.ActionSiteEpochText()), "Tue, 02 Jan 2024 03:04:05 +0100");
    // Checked before the epoch itself, since the flag tells whether the header carried a usable
    // one. The zone matters: 03:04:05 +0100 is 02:04:05 UTC.
    ASSERT_TRUE(h.UseActionSiteEpochFlag());
    EXPECT_TRUE(h.ActionSiteEpoch() == TextToTime("Tue, 02 Jan 2024 03:04:05 +0100"));
    EXPECT_EQ(h.GetSiteLevelRelevance(), "exists file \"/etc/passwd\"");
    EXPECT_EQ(EncodingCast<std::string>(h.DisplayName().Ref()), "Zürich Site");
}

TEST(FileListMaker, NumbersFixedStoresAndRepeatedFields) {
    struct Row {
        const char* name;
        Fields headers;
        uint32_t version;
        std::string fullSiteURL;
        uint32_t size;
    };
    const std::string url256 = "http://relay.example.com/" + std::string(256 - 25, 'b');
    const std::string url300 = "http://relay.example.com/" + std::string(300 - 25, 'c');
    // A repeated number replaces the earlier one when it can be read, so "3" then "5" gives 5,
    // while "3" then "x" stays 3. 4294967296 is one more than 32 bits can hold and leaves 0
    // instead of wrapping. An overlong URL is dropped whole, not cut, and does not block a later
    // short one.
    const Row rows[] = {
        {"digits with a letter leave 0", {{"version", "12a"}}, 0, "", 0},
        {"a value past 32 bits leaves 0", {{"version", "4294967296"}}, 0, "", 0},
        {"the largest 32-bit value", {{"version", "4294967295"}}, 4294967295u, "", 0},
        {"the last occurrence decides", {{"version", "3"}, {"version", "5"}}, 5, "", 0},
        {"an unreadable repeat keeps the earlier value", {{"version", "3"}, {"version", "x"}}, 3, "", 0},
        {"a 256-byte full-site URL counts as absent", {{"fullsiteurl", url256}}, 0, "", 0},
        {"so does a longer one", {{"fullsiteurl", url300}}, 0, "", 0},
        {"a later short URL replaces a long one", {{"fullsiteurl", url300}, {"fullsiteurl", "http://x/y"}}, 0,
         "http://x/y", 0},
        {"tabs and blanks between digits", {{"fullsiteurlsize", "1\t0 0"}}, 0, "", 100},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ListSpec spec;
        spec.headers = row.headers;
        const RecordingReceiver got = Read(WriteList(spec));
        ASSERT_EQ(got.starts, 1);
        EXPECT_EQ(got.headers.Version(), row.version);
        EXPECT_EQ(Text(got.headers.FullSiteURLText()), row.fullSiteURL);
        EXPECT_EQ(got.headers.FullSiteSize(), row.size);
    }
}

TEST(FileListMaker, DisplayNamesInLatin1AndRefusedCharsets) {
    ListSpec spec;
    spec.encoded = {{"sitedisplayname", "Café", "iso-8859-1"}};
    EXPECT_EQ(EncodingCast<std::string>(Read(WriteList(spec)).headers.DisplayName().Ref()), "Café");

    // Plain bytes of the field are ISO-8859-1.
    const std::string list = WriteList(ListSpec());
    // Puts one more field in front of the generated header. The byte E9 stands there raw, without
    // an encoded word to name its charset, and must come out as the same text as before.
    const std::string latin1 = "sitedisplayname: Caf\xE9\n" + list;
    EXPECT_EQ(EncodingCast<std::string>(Read(latin1).headers.DisplayName().Ref()), "Café");

    const std::string koi8 = "sitedisplayname: =?koi8-r?q?abc?=\n" + list;
    // The charset alone decides: "abc" is plain ASCII, yet the read fails instead of guessing.
    EXPECT_THROW(Read(koi8), EncodingUnknownToSimpleIANATranscoder);
}

TEST(FileListMaker, EntriesAndTheirFields) {
    ListSpec spec;
    spec.parts = {
        Entry("full", {{"size", "4096"},
                       {"sha1", "00112233445566778899aabbccddeeff00112233"},
                       {"creation-versions", "1.2"},
                       {"modification-versions", "3.4"},
                       {"haurlname", "sha1/0011"}}),
        Entry("hash-after-sha1", {{"sha1", "aaaa"}, {"hash", "bbbb"}}),
        Entry("defaulted", {{"creation-versions", "3.1"}}),
        Entry("dir%2Fsub%2Fleaf"),
        Entry("long-hash", {{"sha1", std::string(130, 'a')}}),
        Entry("type-lower", {}),
    };
    // Field 0 of an entry is its type. The value set here shows that the kind is passed on as
    // written, not forced to "FILE".
    spec.parts.back().fields[0].second = "NONCLIENTFILE";
    Part noModified = Entry("no-modified");
    // The edits here depend on the order in which Entry builds its fields: type, URL, name, then
    // modification time. If that order changes, these lines would remove the wrong field without
    // any error.
    noModified.fields.pop_back();
    Part noType = Entry("no-type");
    noType.fields.erase(noType.fields.begin());
    Part noURL = Entry("no-url");
    noURL.fields.erase(noURL.fields.begin() + 1);
    Part noName = Entry("no-name");
    noName.fields.erase(noName.fields.begin() + 2);
    Part octets = Entry("octets");
    // Has the four required fields, so the part's content type is what gets it skipped.
    octets.type = "application/octet-stream";
    Part untyped = Entry("untyped");
    // A part without a content type is still read as an entry, and the name line in `after` does
    // not replace its real name.
    untyped.type = "";
    untyped.after = "name: not-this";
    // Goes in behind "full". Of these six just "untyped" survives, which is why it comes second in
    // the expected names.
    spec.parts.insert(spec.parts.begin() + 1, {noModified, noType, noURL, noName, octets, untyped});

    const RecordingReceiver got = Read(WriteList(spec));
    // Must stop the test on a mismatch, because the checks below index the entries by position.
    // "dir%2Fsub%2Fleaf" is decoded first and then cut to what follows the last slash, giving
    // "leaf".
    ASSERT_EQ(got.Names(), (std::vector<std::string>{"full", "untyped", "hash-after-sha1", "defaulted", "leaf",
                                                     "long-hash", "type-lower"}));
    const STDFileItem& full = got.entries[0];
    EXPECT_EQ(std::string(full.Kind()), "FILE");
    EXPECT_EQ(Text(full.PreHAURL().TextWithFragment()), "http://relay.example.com/site/full");
    EXPECT_EQ(full.UnroundedModificationTime().WholeSeconds(), cEntrySeconds);
    EXPECT_EQ(full.Size(), 4096u);
    EXPECT_EQ(full.SHA1().AsHexString(), "00112233445566778899aabbccddeeff00112233");
    EXPECT_EQ(Parts(full.CreationVersions(), 2), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(Parts(full.ModificationVersions(), 2), (std::vector<uint32_t>{3, 4}));
    EXPECT_EQ(std::string(full.HAURLName()), "sha1/0011");
    // Entry 1 is "untyped", which gave neither size nor hash: the size defaults to 0 and the hash
    // is empty.
    EXPECT_EQ(got.entries[1].Size(), 0u);
    EXPECT_TRUE(got.entries[1].SHA1().IsEmpty());
    // "sha1" and "hash" fill the same value, and the later field wins.
    EXPECT_EQ(got.entries[2].SHA1().AsHexString(), "bbbb");
    // Without modification versions of its own, the entry takes over its creation versions, here
    // 3.1.
    EXPECT_EQ(Parts(got.entries[3].ModificationVersions(), 3), (std::vector<uint32_t>{3, 1, 0}));
    // A hash text of 130 characters is too long and counts as absent, but the entry itself is
    // kept.
    EXPECT_TRUE(got.entries[5].SHA1().IsEmpty());
    EXPECT_EQ(std::string(got.entries[6].Kind()), "NONCLIENTFILE");
}

TEST(FileListMaker, ReadingDoesNotDependOnHowTheTextIsCut) {
    ListSpec spec;
    spec.headers = {{"version", "9"}, {"source-versions", "1.2.3"}};
    spec.encoded = {{"sitedisplayname", "Ünïcode", "utf-8"}};
    for (int i = 0; i < 5; ++i) spec.parts.push_back(Entry("file" + std::to_string(i) + "%41", {{"size", "17"}}));
    const std::string text = WriteList(spec);
    const RecordingReceiver whole = Read(text);
    // Pieces of one byte split line ends, percent escapes, encoded words and part boundaries, so
    // state has to carry over from one Receive call to the next.
    for (size_t piece : {1, 2, 3, 7, 64}) {
        SCOPED_TRACE(piece);
        const RecordingReceiver cut = Read(text, piece);
        EXPECT_EQ(cut.Names(), whole.Names());
        EXPECT_EQ(cut.headers.Version(), 9u);
        EXPECT_EQ(EncodingCast<std::string>(cut.headers.DisplayName().Ref()), "Ünïcode");
    }
    // The cut readings were compared with the whole one, so the whole one needs a check of its
    // own: %41 decodes to "A".
    EXPECT_EQ(whole.Names().front(), "file0A");
}

TEST(FileListMaker, UnusableNamesAreDroppedAndLogged) {
    testsupport::TempDir dir;
    const std::string log = dir / "emsg.txt";
    // The log settings belong to the whole process. They point into this test's temporary
    // directory, so the last line of the test has to put the defaults back before that directory
    // goes.
    EMsg::ConfigureForTesting(10, 1 << 20, log.c_str());
    struct Row {
        const char* name;
        bool kept;
    };
    // The rules apply after decoding and after the cut at the last slash: "a%2F.." becomes ".."
    // and is dropped. Also dropped are control characters, 7F included, and "__dif_" when followed
    // by nothing or by "..". Three dots are an ordinary name, and bytes above 7F are allowed.
    const Row rows[] = {
        {"plain.zkm", true},
        {"x%2F", false},  // the text after the '/' is empty: the stage directory itself
        {"x/", false},
        {"..", false},
        {".", false},
        {"a%2F..", false},
        {"line%0Abreak", false},
        {"carriage%0D", false},
        {"nul%00byte", false},
        {"del%7F", false},
        {"__dif_..", false},
        {"__dif_", false},
        {"__dif_%09tab", false},
        {"__dif_ok.zkm", true},
        {"...", true},
        {"caf%C3%A9", true},
    };
    // One list holds every row, each entry followed by a marker entry.
    ListSpec spec;
    std::vector<std::string> expected;
    for (const Row& row : rows) {
        // The count grows by two for each row, so the markers are after-0, after-2, after-4 and so
        // on. A marker that goes missing shows that a dropped entry took its neighbour with it.
        const std::string marker = "after-" + std::to_string(spec.parts.size());
        spec.parts.push_back(Entry(row.name));
        spec.parts.push_back(Entry(marker));
        // The kept names contain no slash, so the decoded text is the whole expected name.
        if (row.kept) expected.push_back(URLToStringy(row.name).CString());
        expected.push_back(marker);
    }
    EXPECT_EQ(Read(WriteList(spec)).Names(), expected);
    const std::string logged = testsupport::ReadWholeFile(log);
    // The log shows the name still encoded, so a line break inside a name cannot start a new log
    // line.
    EXPECT_NE(logged.find("line%0Abreak"), std::string::npos) << logged;
    EXPECT_NE(logged.find("nul%00byte"), std::string::npos);
    EXPECT_EQ(logged.find("plain.zkm"), std::string::npos);
    EMsg::ConfigureForTesting(0, EMsg::cDefaultMaxSize, "");
}

TEST(FileListMaker, RefusedFormsAndBadTimes) {
    ListSpec mixed;
    // Being multipart is not enough; the subtype has to be the one for file lists.
    mixed.type = "mixed";
    EXPECT_THROW(Read(WriteList(mixed)), NotAFileList);
    EXPECT_THROW(Read("Content-Type: text/plain\n\nhello\n"), NotAFileList);
    // A known header field does not make up for a missing content type.
    EXPECT_THROW(Read("version: 3\n\nno content type\n"), NotAFileList);

    ListSpec badTime;
    badTime.parts = {Entry("a")};
    // Field 3 is the modification time. An unreadable time ends the whole read with an exception,
    // whereas an entry without the field is merely skipped.
    badTime.parts[0].fields[3].second = "yesterday at noon";
    EXPECT_THROW(Read(WriteList(badTime)), ParsingFailure);

    ListSpec noZone;
    noZone.headers = {{"actionsiteepoch", "Tue, 02 Jan 2024 03:04:05"}};
    // The read itself succeeds, because the epoch is kept as text and parsed when first asked for.
    const RecordingReceiver got = Read(WriteList(noZone));
    EXPECT_THROW(got.headers.UseActionSiteEpochFlag(), NoTimeZone);
    // A failed parse is not remembered as "no epoch": the second call tries again and throws
    // again.
    EXPECT_THROW(got.headers.UseActionSiteEpochFlag(), NoTimeZone);  // still unparsed
}

TEST(FileListMaker, ReusedAfterAFailure) {
    FileListMaker maker;
    RecordingReceiver first;
    // The exception leaves the maker in the middle of a message, with the first receiver still
    // attached.
    EXPECT_THROW(Feed(maker(first), "Content-Type: text/plain\n\nx\n"), NotAFileList);
    RecordingReceiver second;
    ListSpec spec;
    spec.headers = {{"version", "4"}};
    spec.parts = {Entry("z")};
    // Attaching a new receiver has to reset that state. One start, version 4 and a single name
    // show that nothing of the first message is left.
    Feed(maker(second), WriteList(spec));
    EXPECT_EQ(second.starts, 1);
    EXPECT_EQ(second.headers.Version(), 4u);
    EXPECT_EQ(second.Names(), std::vector<std::string>{"z"});
}

class SignedFileListTest : public ::testing::Test {
protected:
    // Making keys and certificates runs external commands, so it is done once for the suite. The
    // root has to exist before it can issue the signer.
    static void SetUpTestSuite() {
        pki = new cryptotest::TestPKI();
        pki->SelfSigned("root", "/CN=List Root");
        pki->Issue("signer", "/CN=List Signer", "root", cryptotest::cLeaf, 20);
    }
    static void TearDownTestSuite() {
        delete pki;
        pki = nullptr;
    }
    // The content signed by `openssl smime -sign`, with header lines put
    // before the signed wrapper's own.
    static std::string Signed(const std::string& content, const std::string& outerLines = "") {
        // The file names are fixed, so a call overwrites the files of the one before; the result
        // is therefore returned as text. openssl adds no content header of its own without -text,
        // so the header lines of the content become those of the signed part.
        testsupport::WriteWholeFile(pki->Path("content.txt"), content);
        pki->Run("openssl smime -sign -md sha1 -in content.txt -signer signer.pem -inkey signer.key -out signed.eml");
        return outerLines + testsupport::ReadWholeFile(pki->Path("signed.eml"));
    }
    static cryptotest::TestPKI* pki;
};

cryptotest::TestPKI* SignedFileListTest::pki = nullptr;

TEST_F(SignedFileListTest, OnlyTheSignedPartsHeaderFieldsCount) {
    ListSpec spec;
    spec.headers = {{"version", "7"}, {"unique-id", "5"}};
    spec.parts = {Entry("b"), Entry("a")};
    // The outer lines name a version and a full-site URL that differ from the signed content, so a
    // leak from the unsigned header would be visible.
    const RecordingReceiver got = Read(Signed(WriteList(spec), "version: 99\nfullsiteurl: http://outer/\n"));
    ASSERT_EQ(got.starts, 1);
    EXPECT_EQ(got.ends, 1);
    EXPECT_EQ(got.headers.Version(), 7u);
    EXPECT_EQ(got.headers.UniqueId(), 5u);
    // The signed list has no full-site URL, so the outer one must not fill the gap.
    EXPECT_TRUE(got.headers.FullSiteURLText().IsEmpty());
    // In body order: this reader does not sort.
    EXPECT_EQ(got.Names(), (std::vector<std::string>{"b", "a"}));
}

TEST_F(SignedFileListTest, ASignedPartThatIsNoListIsRefused) {
    // The version field inside does not help: the signed part is plain text, so it is refused like
    // an unsigned one.
    EXPECT_THROW(Read(Signed("Content-Type: text/plain\n\nversion: 3\n")), NotAFileList);
    // A signed list inside a signed list is read; too many levels are not.
    ListSpec spec;
    spec.headers = {{"version", "8"}};
    spec.parts = {Entry("inner")};
    std::string text = WriteList(spec);
    // Signs twice, the second time over the output of the first, so the reader has to unwrap two
    // levels before it meets the list.
    for (int i = 0; i < 2; ++i) text = Signed(text);
    const RecordingReceiver got = Read(text);
    EXPECT_EQ(got.headers.Version(), 8u);
    EXPECT_EQ(got.Names(), std::vector<std::string>{"inner"});
}

}  // namespace
