// Site archives and difference instructions: the archives the test relay
// publishes (written by its own Python writer) read back entry by entry, a
// difference archive rebuilding the newer file from the older, and the
// malformed records and instructions that must fail their entry with
// FormatError, never read into the record after it.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "crypto/openssl/digests/OpenSSLHash.h"
#include "crypto/openssl/OpenSSLSetup.h"
#include "formats/container/CompressedFileReader.h"
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileReader.h"
#include "runtime/files/FileReadingPath.h"
#include "sites/gathering/ApplyDiffInstructions.h"
#include "sites/gathering/GatherCost.h"
#include "sites/gathering/SiteArchiveReader.h"
#include "support/HexText.h"
#include "support/TestRelay.h"
#include "support/TestSupport.h"

namespace {

class OpenSSLEnvironment : public ::testing::Environment {
public:
    // Google Test calls this once before the first test runs, so the digests the tests compute
    // find the library already set up.
    void SetUp() override { InitializeOpenSSL(false); }
};
// The variable exists for its initializer: registration has to happen before the tests are run,
// and static initialization comes before main. Google Test takes ownership of the environment and
// deletes it, so nothing here may.
const ::testing::Environment* const cOpenSSL = ::testing::AddGlobalTestEnvironment(new OpenSSLEnvironment);

// The bytes of a string, handed out in pieces of at most piece bytes, so
// every reader is also exercised across short reads.
class StringReader : public DataReader {
public:
    explicit StringReader(std::string bytes, uint32_t piece = 0xFFFFFFFF) : m_bytes(std::move(bytes)), m_piece(piece) {}
    bool Finished() const override { return m_at == m_bytes.size(); }
    using DataReader::operator>>;
    // Hands out the smallest of the room left in the buffer, the piece size and the bytes still
    // unread. With piece 3 and 8 bytes of room, a 5-byte string arrives as 3 bytes and then 2. At
    // the end n is 0 and the buffer stays as it was. This override would hide the other operator>>
    // forms of DataReader, hence the using declaration above.
    void operator>>(Buffer& buffer) override {
        uint32_t n = std::min({buffer.UnusedLength(), m_piece, static_cast<uint32_t>(m_bytes.size() - m_at)});
        buffer.Unused() << ConstData(m_bytes.data() + m_at, n);
        buffer.Advance(n);
        m_at += n;
    }
    // Counts the bytes taken from the string so far, read-ahead included. The tests compare it
    // with a limit to prove that the code under test stopped at a record's or entry's end.
    size_t At() const { return m_at; }

private:
    std::string m_bytes;
    uint32_t m_piece;
    size_t m_at = 0;
};

class StringWriter : public DataWriter {
public:
    DataWriter& operator<<(ConstData bytes) override {
        text.append(bytes.Chars(), bytes.Length());
        return *this;
    }
    std::string text;
};

std::string Sha1Hex(const std::string& bytes) {
    OpenSSLHash hash;
    StartReceiveAndEnd(hash(SHA1()), ConstData(bytes));
    return hash.Value().AsHexString();
}

// Expects an entry that NextEntry has just opened: the string is sized from Remaining and then
// filled by a single read, so an archive that ends too early throws here instead of returning a
// shorter string.
std::string ReadAll(SiteArchiveReader& archive) {
    std::string data(archive.Remaining(), '\0');
    archive >> Data(data.data(), static_cast<uint32_t>(data.size()));
    return data;
}

// Builds one record: an underscore, a length byte and the name, a length byte and the date, a
// four-byte size with the low byte first, then the data. Each length has a single byte, so names
// and dates must stay under 256 characters. For 5000 bytes of data the size is written as 88 13 00
// 00.
std::string Record(const std::string& name, const std::string& date, const std::string& data) {
    std::string r = "_" + std::string(1, static_cast<char>(name.size())) + name +
                    std::string(1, static_cast<char>(date.size())) + date;
    for (int i = 0; i < 4; ++i) r += static_cast<char>(data.size() >> (8 * i));
    return r + data;
}

const std::string cDate = "Sat, 26 Dec 2026 12:00:00 +0000";

// Applies the instructions (the whole string is the stream; the entry is
// entrySize bytes of it) to the current file's bytes.
struct DiffOutcome {
    std::string output;
    std::string digest;
    size_t streamRead = 0;
};

class DiffTest : public ::testing::Test {
protected:
    // The current bytes go through a real file because the instructions are applied to a
    // FileReader, while the stream arrives at most three bytes at a time, which splits operands
    // and inserted runs. The digest must be started before the call and ended after it; its value
    // is read last. Exceptions pass through to the caller, so tests can check their type.
    DiffOutcome Apply(const std::string& instructions, uint32_t entrySize, const std::string& current) {
        testsupport::WriteWholeFile(m_dir / "current", current);
        FileReadingPath path(FileLocation((m_dir / "current").c_str()));
        FileReader reader(path, 0);
        StringReader stream(instructions, 3);
        StringWriter output;
        OpenSSLHash digest;
        digest(SHA1()).Start();
        DiffOutcome outcome;
        try {
            ApplyDiffInstructions(entrySize, stream, reader, output, digest);
        } catch (...) {
            outcome.streamRead = stream.At();
            throw;
        }
        digest.ReceiveEnd();
        outcome.output = output.text;
        outcome.digest = digest.Value().AsHexString();
        outcome.streamRead = stream.At();
        return outcome;
    }
    testsupport::TempDir m_dir;
};

TEST_F(DiffTest, SkipCopyInsert) {
    const std::string current = "0123456789abcdefgh";
    // The high half of an opcode byte picks the action and the low half the operand's width in
    // bytes. Here 21 0a skips 10 bytes, 41 05 copies "abcde", and 11 03 inserts the three bytes
    // that follow. The final "f" of the current file stays unused, which is no error.
    const std::string stream = testsupport::Unhex("210a" "4105" "1103") + "XYZ";
    DiffOutcome outcome = Apply(stream, 9, current.substr(0, 16));
    EXPECT_EQ("abcdeXYZ", outcome.output);
    EXPECT_EQ(Sha1Hex("abcdeXYZ"), outcome.digest);
    EXPECT_EQ(9u, outcome.streamRead);

    // Operands of every width, little-endian; a zero entry makes an empty file.
    EXPECT_EQ("0123", Apply(testsupport::Unhex("4404000000"), 5, current).output);
    // 23 0c0000 skips 12 bytes with a three-byte operand and 42 0200 copies two, which are "c" and
    // "d".
    EXPECT_EQ("cd", Apply(testsupport::Unhex("230c0000" "4202" "00"), 7, current).output);
    EXPECT_EQ("", Apply("", 0, current).output);
}

// Each row pairs a bad stream with the number of bytes that may be consumed before it is refused.
// A bad opcode or width must be caught on its first byte, before its operand is fetched. For 44
// with an entry of 3, two bytes remain where four are needed, so one byte is the limit. For 11 05
// with an entry of 5, three bytes remain for a run of five, so reading stops after two.
TEST_F(DiffTest, MalformedInstructionsFailTheEntry) {
    const std::string current(64, 'c');
    struct Row {
        const char* what;
        std::string stream;
        uint32_t entrySize;
        // The most stream bytes the failing call may have taken.
        size_t mostRead;
    } rows[] = {
        {"insert with a five-byte operand", testsupport::Unhex("1501000000000000"), 8, 1},
        {"opcode 0x31", testsupport::Unhex("3101"), 2, 1},
        {"opcode 0x00", testsupport::Unhex("0000"), 2, 1},
        {"width 0 copy", testsupport::Unhex("4001"), 2, 1},
        {"operand above 0x7FFFFFFF", testsupport::Unhex("2400000080"), 5, 5},
        {"width 5 as the first byte of a copy", testsupport::Unhex("45"), 1, 1},
        // The entry ends inside an instruction: the bytes behind it belong to
        // the next record and must not be read.
        {"operand past the entry", testsupport::Unhex("4405000000") + "next", 3, 1},
        {"inserted run past the entry", testsupport::Unhex("1105") + "abcdefgh", 5, 2},
        {"operand past the entry after a good instruction", testsupport::Unhex("4101" "4101"), 3, 3},
    };
    // The stream is driven directly here instead of through Apply, because the position is needed
    // after the throw and Apply returns no outcome then.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        StringReader probe(row.stream, 3);
        testsupport::WriteWholeFile(m_dir / "c2", current);
        FileReadingPath path(FileLocation((m_dir / "c2").c_str()));
        FileReader reader(path, 0);
        StringWriter output;
        OpenSSLHash digest;
        digest(SHA1()).Start();
        EXPECT_THROW(ApplyDiffInstructions(row.entrySize, probe, reader, output, digest), FormatError);
        EXPECT_LE(probe.At(), row.mostRead);
    }
    // Copying past the current file's end fails with the file layer's error.
    EXPECT_THROW(Apply(testsupport::Unhex("4141"), 2, std::string(10, 'c')), EndOfFileError);
}

// Random instruction streams, mostly well formed, rebuilt by the relay's
// Python reference reader and by ours: both must agree on the bytes, or
// both refuse the stream.
TEST_F(DiffTest, AgreesWithThePythonReferenceReader) {
    // A fixed seed gives the same 300 cases on every run, so a failure can be repeated.
    std::mt19937 random(20261227);
    auto Byte = [&] { return static_cast<char>(random() & 0xFF); };
    std::vector<std::pair<std::string, std::string>> cases;
    for (int n = 0; n < 300; ++n) {
        std::string current;
        for (uint32_t i = random() % 2000; i > 0; --i) current += Byte();
        std::string stream;
        for (uint32_t k = random() % 6; k > 0; --k) {
            uint32_t choice = random() % 20;
            // One instruction in twenty draws its width from 0 to 15, which includes widths the
            // format refuses; the others use one or two bytes.
            uint32_t width = choice == 0 ? random() % 16 : 1 + random() % 2;
            // Normally one of 0x10, 0x20 and 0x40: insert, skip or copy. Choice 1 draws all
            // sixteen high halves instead, and the next line turns three of the bad ones into
            // copies, leaving 0x00 and those from 0x70 up as bad opcodes.
            uint32_t kind = choice == 1 ? (random() % 16) << 4 : (0x10u << (random() % 3)) & 0x70u;
            if (kind == 0x30 || kind == 0x50 || kind == 0x60) kind = 0x40;
            // The range is kept within what one or two bytes can hold, so usual operands are not
            // cut off. Copies can still run past the current file, which has at most 1999 bytes.
            uint32_t operand = random() % (width == 1 ? 256 : 1200);
            stream += static_cast<char>(kind | width);
            for (uint32_t b = 0; b < std::min(width, 15u); ++b) stream += static_cast<char>(b < 4 ? operand >> (8 * b) : 0);
            if (kind == 0x10) {
                // Choice 2 leaves the inserted bytes out. The run then swallows the instructions
                // after it, or passes the end of the stream.
                for (uint32_t i = 0; i < operand && choice != 2; ++i) stream += Byte();
            }
        }
        cases.emplace_back(current, stream);
    }
    std::string input;
    for (const auto& [current, stream] : cases) {
        // One case per line, current file first. The answers are matched to the cases purely by
        // their order.
        input += testsupport::HexOrDash(current) + " " + testsupport::HexOrDash(stream) + "\n";
    }
    testsupport::ProcessResult oracle = testsupport::RunPython("oracles/diff_instructions.py", {}, input);
    ASSERT_EQ(0, oracle.exitCode);
    std::istringstream answers(oracle.output);
    int refused = 0;
    for (const auto& [current, stream] : cases) {
        SCOPED_TRACE(testsupport::Hex(stream));
        std::string expected;
        std::getline(answers, expected);
        std::string ours;
        try {
            ours = testsupport::HexOrDash(Apply(stream, static_cast<uint32_t>(stream.size()), current).output);
        } catch (const DebuggableException&) {
            // The kind of error is not compared, since the reference reports each refusal with the
            // same word.
            ours = "error";
        }
        refused += ours == "error";
        EXPECT_EQ(expected, ours);
    }
    // Both kinds of outcome were met.
    EXPECT_GT(refused, 10);
    // Between 11 and 289 of the 300 cases must be refused. A change to the generator that makes
    // nearly all streams good or nearly all bad fails here, instead of quietly weakening the
    // comparison.
    EXPECT_LT(refused, 290);
}

TEST(SiteArchiveReader, RecordsAndTheirFaults) {
    // Two records and the end mark, which is an underscore with a name length of zero. That zero
    // is built as a one-character string because a "\0" literal would append nothing.
    const std::string two = Record("a.zkm", cDate, "first") + Record("b", cDate, std::string(5000, 'b')) + "_" +
                            std::string(1, '\0');
    for (uint32_t piece : {1u, 7u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(piece);
        StringReader plain(two + "ignored trailing bytes", piece);
        SiteArchiveReader archive(plain);
        ASSERT_TRUE(archive.NextEntry());
        EXPECT_EQ("a.zkm", std::string(archive.Entry().name.CString()));
        EXPECT_EQ(26, archive.Entry().date.date.day);
        EXPECT_EQ(5u, archive.Entry().size);
        // The first entry left unread is skipped.
        ASSERT_TRUE(archive.NextEntry());
        EXPECT_EQ(std::string(5000, 'b'), ReadAll(archive));
        EXPECT_FALSE(archive.NextEntry());
        EXPECT_FALSE(archive.NextEntry());
        // The repeated call after the end must not have read on: the position is still just behind
        // the end mark, with the trailing text untouched.
        EXPECT_EQ(two.size(), plain.At());
    }

    StringReader notMarked("x" + two);
    EXPECT_THROW(SiteArchiveReader(notMarked).NextEntry(), FormatError);
    std::string noDate = Record("a", cDate, "x");
    // With a one-letter name, index 3 holds the date's length, so the record now claims an empty
    // date.
    noDate[3] = '\0';
    StringReader undated(noDate);
    EXPECT_THROW(SiteArchiveReader(undated).NextEntry(), FormatError);
    StringReader badDate(Record("a", "not a date", "x"));
    EXPECT_ANY_THROW(SiteArchiveReader(badDate).NextEntry());
    // The header takes 39 bytes: 1 for the mark, 2 for the name, 32 for the date and 4 for the
    // size. Forty bytes therefore leave one data byte of the six announced, so NextEntry succeeds
    // and the read of the data fails.
    StringReader cut(Record("a", cDate, "abcdef").substr(0, 40));
    SiteArchiveReader truncated(cut);
    ASSERT_TRUE(truncated.NextEntry());
    EXPECT_THROW(ReadAll(truncated), NoMoreData);
    // Ten bytes end inside the date, so this time the header itself cannot be completed.
    StringReader cutHeader(Record("a", cDate, "abcdef").substr(0, 10));
    EXPECT_THROW(SiteArchiveReader(cutHeader).NextEntry(), NoMoreData);
}

TEST(GatherCost, ByFileAgainstFullArchive) {
    // Ten files of 1000 bytes: 10000 / 5120 + 20 = 21.
    uint32_t byFile = GatherCost::SyncCost(10, 10000);
    EXPECT_EQ(21u, byFile);
    EXPECT_EQ(22u, GatherCost::SyncCost(1, 102400));
    EXPECT_FALSE(GatherCost::FullArchiveIsCheaper(102400, byFile));
    // The archive is weighed like a single file: 81920 / 5120 + 2 = 18, below 21. The 102400 bytes
    // above come to 22, and 19 * 5120 gives exactly 21.
    EXPECT_TRUE(GatherCost::FullArchiveIsCheaper(81920, byFile));
    // Equal cost: the archive is not taken.
    EXPECT_FALSE(GatherCost::FullArchiveIsCheaper(19 * 5120, byFile));
    // The sum must stop at the largest value. Wrapped to 32 bits it would be 838858, and a huge
    // download would look cheap.
    EXPECT_EQ(0xFFFFFFFFu, GatherCost::SyncCost(0xFFFFFFFF, 0xFFFFFFFF));
}

// One relay serves all tests of the suite, which is possible because they just read what it has
// published.
class RelayArchiveTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        testsupport::RelaySite site;
        site.name = "Content";
        site.path = "content";
        std::string big;
        for (int i = 0; i < 40000; ++i) big += static_cast<char>((i * 7919) % 251);
        std::string changed = big;
        // Sixteen bytes replace ten, so everything behind them moves by six. Rebuilding the file
        // takes more than overwriting bytes in place.
        changed.replace(20000, 10, "0123456789ABCDEF");
        site.versions = {testsupport::RelayVersion{1, {}, {{"big.bin", big}, {"same.txt", "same\n"}}, ""},
                         testsupport::RelayVersion{2, {}, {{"big.bin", changed}, {"same.txt", "same\n"},
                                                           {"new file.zkm", "fresh\n"}}, ""}};
        relay = new testsupport::TestRelay({site});
    }
    static void TearDownTestSuite() {
        delete relay;
        relay = nullptr;
    }
    static testsupport::TestRelay* relay;
};

testsupport::TestRelay* RelayArchiveTest::relay = nullptr;

TEST_F(RelayArchiveTest, FullArchiveHoldsTheListedFiles) {
    FileReadingPath path(FileLocation(relay->Published("sites/content/fullsite/2").c_str()));
    CompressedFileReader plain(path, 1 << 20);
    SiteArchiveReader archive(plain);
    std::vector<std::string> names;
    while (archive.NextEntry()) {
        std::string name = archive.Entry().name.CString();
        names.push_back(name);
        EXPECT_EQ(testsupport::ReadWholeFile(relay->Published("sites/content/files/2/" + name)), ReadAll(archive));
    }
    EXPECT_EQ((std::vector<std::string>{"big.bin", "same.txt", "new file.zkm"}), names);
}

TEST_F(RelayArchiveTest, DifferenceArchiveRebuildsTheNewerFile) {
    // The path names the newer version first: this archive leads from version 1 to version 2.
    FileReadingPath path(FileLocation(relay->Published("sites/content/diff/2/1").c_str()));
    CompressedFileReader plain(path, 1 << 20);
    SiteArchiveReader archive(plain);
    std::vector<std::string> names;
    const std::string newer = testsupport::ReadWholeFile(relay->Published("sites/content/files/2/big.bin"));
    while (archive.NextEntry()) {
        std::string name = archive.Entry().name.CString();
        names.push_back(name);
        // An entry passed over here keeps its data unread, and the next NextEntry call skips it.
        if (name != "__dif_big.bin") continue;
        FileReadingPath old(FileLocation(relay->Published("sites/content/files/1/big.bin").c_str()));
        FileReader current(old, 0);
        StringWriter output;
        OpenSSLHash digest;
        digest(SHA1()).Start();
        // The archive itself is the instruction stream, with the entry's size as its limit.
        // Reading too much or too little would leave NextEntry at the wrong place for "new
        // file.zkm".
        ApplyDiffInstructions(archive.Entry().size, archive, current, output, digest);
        digest.ReceiveEnd();
        EXPECT_EQ(newer, output.text);
        EXPECT_EQ(Sha1Hex(newer), digest.Value().AsHexString());
    }
    // The unchanged file is left out; the new one comes whole.
    EXPECT_EQ((std::vector<std::string>{"__dif_big.bin", "new file.zkm"}), names);
}

}  // namespace
