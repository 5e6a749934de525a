// Notation records, their older layouts and notation files.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "sites/MessageFileError.h"
#include "evaluation/content/MessageFile.h"
#include "sites/Notation.h"
#include "evaluation/notations/NotationFile.h"
#include "evaluation/notations/NotationHolder.h"
#include "foundation/streams/StringReceiver.h"
#include "runtime/files/FileReader.h"
#include "runtime/files/FileReadingPath.h"
#include "runtime/files/FileUtilities.h"
#include "runtime/storage/StoragePath.h"
#include "sites/Site.h"
#include "tests/support/RuntimeStateOverrides.h"
#include "tests/support/HexText.h"
#include "tests/support/TestSupport.h"
#include "support/SimulatedClock.h"

namespace {

constexpr int64_t cSecond = 1000000;

// The quarter second on top is there to be lost: stored dates keep whole seconds, so it shows
// whether a date went through packing.
Instant FixedNow() { return Instant(1700000000 * cSecond + 250000); }

class NotationTest : public ::testing::Test {
protected:
    SimulatedClockOverride m_clock{FixedNow()};
};

std::string Packed(const Notation& notation) {
    NotationBuffer buffer;
    notation.Pack(buffer);
    return std::string(reinterpret_cast<const char*>(buffer.data()), buffer.size());
}

// The buffer starts zeroed, so shorter input is padded with zeros. Input longer than the buffer is
// not allowed, as the copy does not check.
NotationBuffer BufferOf(const std::string& bytes) {
    NotationBuffer buffer{};
    std::copy(bytes.begin(), bytes.end(), buffer.begin());
    return buffer;
}

// Writes the value with its most significant byte first and drops whatever does not fit the width:
// 0x0102 in four bytes gives 00 00 01 02.
void PutBig(std::string& bytes, size_t at, uint64_t value, int width) {
    for (int i = width - 1; i >= 0; --i, value >>= 8) bytes[at + i] = static_cast<char>(value & 0xff);
}

// Sends the records to a Python script, one per line in hex, and returns a line of field values
// for each. The expected values thus do not rest on the packing code under test.
std::string Decoded(const std::vector<std::string>& records) {
    std::string input;
    for (const std::string& r : records) input += testsupport::Hex(r) + "\n";
    auto result = testsupport::RunPython("oracles/notation_record.py", {}, input);
    EXPECT_EQ(result.exitCode, 0);
    return result.output;
}

TEST_F(NotationTest, PackGivesTheStoredLayoutThatStructDecodes) {
    Notation fresh(7, {0x10, 3, 9, 2});
    Notation full(0x0102030405060708ull, {0x12345678, 100, 200, 5});
    full.SetDateTrue(Instant(1999999));
    full.SetDateFalse(Instant(4000000000ll * cSecond));  // beyond 32 bits of seconds: cut to the low half
    full.SetDateAnalyzed(Instant(-1500000));              // truncated toward zero
    full.SetReportSequence(77);
    NotationActionState& a = full.ActionState();
    // Unlike the four dates, the times in the action state are stored in full, so values as small
    // as -5 microseconds and the largest 64-bit number must come back unchanged.
    a = {0xBEEF, 220, 9, 1, 2, 3, Instant(-5), 4, Instant(-6), Instant(0x7fffffffffffffffll), Instant(8)};
    std::ostringstream expected;
    // Each line lists flags, range, parent offset, id, the dates, the report sequence and then the
    // action state. A new notation already has the frozen second as its date changed and 1 as its
    // flag word. In the second record -1.5 seconds becomes -1, read as an unsigned 32-bit number,
    // and 4000000000 is below 2^32, so the mask leaves it as it is.
    expected << "16 3 9 2 7 0 0 1700000000 0 0 0 1 0 0 0 0 0 0 0 0 0 0 1\n"
             << 0x12345678 << " 100 200 5 " << 0x0102030405060708ull << " 1 " << (4000000000ull & 0xffffffff)
             << " 1700000000 " << static_cast<uint32_t>(-1) << " 77 0 " << 0xBEEF
             << " 220 9 1 2 3 -5 4 -6 9223372036854775807 8 1\n";
    EXPECT_EQ(Decoded({Packed(fresh), Packed(full)}), expected.str());
}

TEST_F(NotationTest, DatesKeepWholeSecondsAndUnpackRestoresTheRest) {
    Notation notation(1, {0, 0, 1, 0});
    notation.SetDateTrue(Instant(1999999));
    notation.SetReportSequence(3);
    notation.ActionState().stopLine = 12;
    Notation back;
    back.Unpack(BufferOf(Packed(notation)));
    // 1.999999 seconds comes back as one whole second, cut and not rounded. The date changed loses
    // its quarter second in the same way.
    EXPECT_EQ(back.DateTrue(), Instant(1000000));
    EXPECT_EQ(back.DateChanged(), Instant(1700000000 * cSecond));
    EXPECT_EQ(back.Id(), 1u);
    EXPECT_EQ(back.ReportSequence(), 3u);
    EXPECT_EQ(back.ActionState().stopLine, 12);
    EXPECT_EQ(back.Location(), notation.Location());
}

TEST_F(NotationTest, UnpackRefusesEmptyAndReversedRangesButValidationPassesEqualOnes) {
    Notation keep(5, {0x8, 1, 4, 0});
    struct Case {
        uint32_t start, end, parent, index;
        bool validates;
    };
    // The parent is a distance back from the record, and 0 means the record itself. Offset 3 at
    // index 3 reaches record 0 and passes; offset 4 would lie before the first record. Index 5
    // fails because the count given is 5.
    for (const Case& c : {Case{2, 2, 0, 0, true}, Case{3, 2, 0, 0, false}, Case{0, 1, 3, 3, true},
                          Case{0, 1, 4, 3, false}, Case{0, 1, 0, 5, false}}) {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.end << " " << c.parent << " @" << c.index);
        std::string bytes(104, '\0');
        PutBig(bytes, 4, c.start, 4);
        PutBig(bytes, 8, c.end, 4);
        PutBig(bytes, 12, c.parent, 4);
        if (c.validates)
            EXPECT_NO_THROW(ValidateNotationBuffer(BufferOf(bytes), c.index, 5));
        else
            EXPECT_THROW(ValidateNotationBuffer(BufferOf(bytes), c.index, 5), NotationBufferError);
        // Unpack is stricter than the validation and refuses an empty range as well. It must also
        // leave its target as it was, which comparing the packed bytes proves for all fields at
        // once.
        if (c.start >= c.end) {
            const std::string before = Packed(keep);
            EXPECT_THROW(keep.Unpack(BufferOf(bytes)), InvalidNotation);
            EXPECT_EQ(Packed(keep), before);
        }
    }
}

TEST_F(NotationTest, TransferTakesStateButKeepsIdAndPlace) {
    Notation old(99, {0x8 | 0x40, 10, 20, 3});
    old.SetDateTrue(Instant(50 * cSecond));
    old.ActionState().stateCode = 220;
    Notation fresh(42, {0x10, 1, 2, 1});
    fresh.Transfer(BufferOf(Packed(old)));
    EXPECT_EQ(fresh.Id(), 42u);
    EXPECT_EQ(fresh.Location().rangeStart, 1u);
    EXPECT_EQ(fresh.Location().rangeEnd, 2u);
    EXPECT_EQ(fresh.Location().parentOffset, 1u);
    // The flags are replaced and not merged: 0x8 and 0x40 arrive from the old notation, and the
    // 0x10 of the new one is gone.
    EXPECT_EQ(fresh.Flags(), 0x48u);
    EXPECT_EQ(fresh.DateTrue(), Instant(50 * cSecond));
    EXPECT_EQ(fresh.ActionState().stateCode, 220);
}

TEST_F(NotationTest, RelevanceResetsTheActionStateExceptStateCodeEight) {
    for (uint8_t code : {uint8_t{8}, uint8_t{220}}) {
        SCOPED_TRACE(static_cast<int>(code));
        Notation notation(1, {Notation::cUserRead, 0, 1, 0});
        // A reference into the notation, so the checks below see what SetRelevant does to the
        // state.
        NotationActionState& a = notation.ActionState();
        a.flagWord = 0x0A00 | 0x10;
        a.stateCode = code;
        a.tryCount = 4;
        a.runCount = 5;
        a.distributionStart = Instant(6);
        a.runAt = Instant(7);
        notation.SetRelevant(true);
        // Of 0xA10 the bits of the high byte are dropped, 0x10 is kept and the lowest bit is set,
        // which gives 0x11.
        EXPECT_EQ(a.flagWord, 0x11);
        EXPECT_EQ(a.stateCode, code == 8 ? 8 : 0);
        // The number of tries survives becoming relevant, while the number of runs and the two
        // times start again.
        EXPECT_EQ(a.tryCount, 4);
        EXPECT_EQ(a.runCount, 0);
        EXPECT_EQ(a.distributionStart, Instant());
        EXPECT_EQ(a.runAt, Instant());
        EXPECT_EQ(notation.Flags(), Notation::cRelevant | Notation::cEverRelevant);
        EXPECT_EQ(notation.DateTrue(), FixedNow());
        // Losing relevance takes away just the one bit. EverRelevant stays, and the date is noted.
        notation.SetRelevant(false);
        EXPECT_EQ(notation.Flags(), Notation::cEverRelevant);
        EXPECT_EQ(notation.DateFalse(), FixedNow());
    }
    Notation trashed;
    // The trash shares the date false: putting the item in stamps it, and taking it out clears it
    // again.
    trashed.SetInTrash(true);
    EXPECT_EQ(trashed.DateFalse(), FixedNow());
    trashed.SetInTrash(false);
    EXPECT_EQ(trashed.DateFalse(), Instant());
    EXPECT_EQ(trashed.Flags(), 0u);
}

// An older record with every field given a distinct value.
std::string OlderRecord(Notation::NotationBufferType type, uint32_t flags, uint32_t dateTrue) {
    std::string r(Notation::StoredRecordSize(type), '\0');
    if (type == Notation::cType0)
        r[0] = static_cast<char>(flags);
    else
        PutBig(r, 0, flags, 4);
    PutBig(r, 4, 1, 4);
    PutBig(r, 8, 6, 4);
    PutBig(r, 12, 0, 4);
    if (type == Notation::cType0) {
        PutBig(r, 16, 0xDEADBEEF, 4);  // ignored
        // The id moves between the layouts: 32 bits at 20 here, 32 bits at 16 in the next, and 64
        // bits at 16 in the later two.
        PutBig(r, 20, 0x11223344, 4);
    } else if (type == Notation::cType1) {
        PutBig(r, 16, 0x89ABCDEF, 4);
    } else {
        PutBig(r, 16, 0x0102030405060708ull, 8);
    }
    // Only the layout with a 32-bit id at 16 has its dates begin at 20; in the others they follow
    // at 24.
    const size_t dates = type == Notation::cType1 ? 20 : 24;
    PutBig(r, dates, dateTrue, 4);
    PutBig(r, dates + 4, 2, 4);
    PutBig(r, dates + 8, 3, 4);
    PutBig(r, dates + 12, 4, 4);
    if (type == Notation::cType3) {
        // This layout has a 16-bit flag word and two fields that the earlier ones lack, given the
        // values 10 and 18 here.
        PutBig(r, 40, 0x0123, 2);
        r[42] = 9;
        r[43] = 10;
        PutBig(r, 44, 11, 2);
        PutBig(r, 46, 12, 2);
        PutBig(r, 48, 13, 2);
        PutBig(r, 56, 14, 8);
        PutBig(r, 64, 15, 2);
        PutBig(r, 72, 16, 8);
        PutBig(r, 80, 17, 8);
        PutBig(r, 88, 18, 8);
    } else {
        // The flag word is one byte here, and since the values 10 and 18 have no place in these
        // layouts, the conversion must give 0 for them.
        r[40] = 0x23;
        r[41] = 9;
        PutBig(r, 42, 11, 2);
        PutBig(r, 44, 12, 2);
        PutBig(r, 46, 13, 2);
        PutBig(r, 48, 14, 8);
        PutBig(r, 56, 15, 2);
        PutBig(r, 64, 16, 8);
        PutBig(r, 72, 17, 8);
    }
    return r;
}

TEST_F(NotationTest, OlderLayoutsConvertFieldByField) {
    struct Case {
        Notation::NotationBufferType type;
        uint32_t flags, dateTrue;
        const char* expected;
    };
    // EverRelevant is 0x100, so flags 0x08 become 0x108, which is 264, while 0x04 without a date
    // true stays 4. In the third row 0x10004 with a date true gives 0x10104, which is 65796.
    const Case cases[] = {
        // The flags byte 0x08 with no date true still gains EverRelevant.
        {Notation::cType0, 0x08, 0, "264 1 6 0 287454020 0 2 3 4 0 0 35 9 0 11 12 13 14 15 16 17 0 1"},
        {Notation::cType0, 0x04, 0, "4 1 6 0 287454020 0 2 3 4 0 0 35 9 0 11 12 13 14 15 16 17 0 1"},
        // The 32-bit id stays in the low half; a date true gives EverRelevant.
        {Notation::cType1, 0x10004, 5, "65796 1 6 0 2309737967 5 2 3 4 0 0 35 9 0 11 12 13 14 15 16 17 0 1"},
        {Notation::cType2, 0x04, 0, "4 1 6 0 72623859790382856 0 2 3 4 0 0 35 9 0 11 12 13 14 15 16 17 0 1"},
        {Notation::cType3, 0x04, 0, "4 1 6 0 72623859790382856 0 2 3 4 0 0 291 9 10 11 12 13 14 15 16 17 18 1"},
    };
    std::vector<std::string> converted;
    std::string expected;
    for (const Case& c : cases) {
        const std::string older = OlderRecord(c.type, c.flags, c.dateTrue);
        NotationBuffer now = Notation::ConvertRecord(ConstData(older.data(), older.size()), c.type);
        converted.emplace_back(reinterpret_cast<const char*>(now.data()), now.size());
        expected += std::string(c.expected) + "\n";
    }
    EXPECT_EQ(Decoded(converted), expected);
}

class NotationFileTest : public NotationTest {
protected:
    testsupport::TempDir m_dir;
    FileLocation At(const char* name) const { return FileLocation((m_dir / name).c_str()); }
    // The content file the notation files below belong to.
    MessageFile m_content{nullptr, At("c.zkm")};

    // A site-data-like file holding a block of count records of the layout,
    // the records made by make(index).
    std::string Block(uint32_t count, uint32_t size, const std::function<std::string(uint32_t)>& make) {
        // A block is a four-byte count, most significant byte first, followed by the records. Each
        // record is brought to the given size, so an empty string stands for a record of zeros.
        std::string bytes(4, '\0');
        PutBig(bytes, 0, count, 4);
        for (uint32_t i = 0; i < count; ++i) {
            std::string r = make(i);
            r.resize(size, '\0');
            bytes += r;
        }
        return bytes;
    }
};

TEST_F(NotationFileTest, RecordsExtendTheCountAndUnwrittenOnesReadAsFileErrors) {
    NotationFile file(m_content, At("a.dat"));
    // A buffer of zeros has an empty range and is refused, so a record that was never filled
    // cannot pass for a notation.
    EXPECT_THROW(Notation().Unpack(NotationBuffer{}), InvalidNotation);
    Notation missing;
    EXPECT_THROW(file.Read(missing, 0), MessageFileError);  // no file yet
    Notation item(55, {0x10, 4, 8, 1});
    item.SetReportSequence(9);
    // Writing record 5 into an empty file makes it six records long, or 624 bytes. Records 0 to 4
    // then exist in the file without having been written.
    file.Write(item, 5);
    EXPECT_EQ(file.RecordCount(), 6u);
    EXPECT_EQ(testsupport::ReadWholeFile(m_dir / "a.dat").size(), 6u * 104);
    Notation gap;
    EXPECT_THROW(file.Read(gap, 2), MessageFileError);
    EXPECT_THROW(file.Read(gap, 6), MessageFileError);  // past the end
    Notation back;
    file.Read(back, 5);
    EXPECT_EQ(back.Id(), 55u);
    EXPECT_EQ(back.ReportSequence(), 9u);
    // Writing inside the present length fills a gap and leaves the count alone.
    file.Write(item, 1);
    EXPECT_EQ(file.RecordCount(), 6u);
    // Open notation files are found without regard to case, so a second one whose name differs
    // only in case is refused.
    EXPECT_THROW(NotationFile(m_content, At("A.DAT")), NotationFileExists);
    EXPECT_EQ(NotationFile::Find(At("A.dat")), &file);
}

TEST_F(NotationFileTest, BlocksImportInBatchesExportAndSkip) {
    // 100 records: more than two batches of 39.
    const std::string block = Block(100, 104, [](uint32_t i) {
        // Each record covers one byte and has the record before it as parent. The first has none
        // before it and uses offset 0.
        Notation n(1000 + i, {0x10, i, i + 1, i > 0 ? 1u : 0u});
        return Packed(n);
    });
    testsupport::WriteWholeFile(m_dir / "SiteData", block + "tail");
    FileReadingPath site(At("SiteData"));
    FileReader reader(site, 0);
    NotationFile file(m_content, At("b.dat"));
    file.ReadNotations(reader, Notation::cCurrent);
    // The block takes 4 + 100 * 104 = 10404 bytes. The reader must stop right there, with the text
    // that follows still unread.
    EXPECT_EQ(reader.Position(), block.size());
    EXPECT_EQ(file.RecordCount(), 100u);
    // The notation file holds the bare records. The count is left out on import and put back in
    // front on export.
    EXPECT_EQ(testsupport::ReadWholeFile(m_dir / "b.dat"), block.substr(4));
    Notation n;
    file.Read(n, 77);
    EXPECT_EQ(n.Id(), 1077u);

    std::string exported;
    StringReceiver out(exported);
    file.WriteNotations(out);
    EXPECT_EQ(exported, block);

    struct Skip {
        Notation::NotationBufferType type;
        uint32_t size;
    };
    for (const Skip& s : {Skip{Notation::cType0, 80}, Skip{Notation::cType2, 80}, Skip{Notation::cType3, 96},
                          Skip{Notation::cCurrent, 104}}) {
        SCOPED_TRACE(s.type);
        // All-zero records would be refused by Unpack, so skipping evidently goes by count and
        // size alone. For ten records of 80 bytes the position ends at 804.
        testsupport::WriteWholeFile(m_dir / "skip", Block(10, s.size, [](uint32_t) { return std::string(); }));
        FileReadingPath path(At("skip"));
        FileReader skipper(path, 0);
        NotationFile::SkipNotations(skipper, s.type);
        EXPECT_EQ(skipper.Position(), 4u + 10 * s.size);
    }
}

TEST_F(NotationFileTest, OlderBlocksImportConvertedAndAFailedImportLeavesTheFile) {
    NotationFile file(m_content, At("c.dat"));
    Notation kept(3, {0x10, 0, 1, 0});
    file.Write(kept, 0);
    const std::string before = testsupport::ReadWholeFile(m_dir / "c.dat");

    struct Bad {
        const char* what;
        std::string block;
    };
    // In the first two blocks record 0 is good and record 1 is not, so the import fails after it
    // has already accepted something. The short one is cut at 100 bytes: the count, one whole
    // record of 80 and 16 bytes of the next.
    const Bad bad[] = {
        // Record 1 names a parent before the block's first record.
        {"parent", Block(3, 80, [](uint32_t i) {
             std::string r = OlderRecord(Notation::cType0, 0x10, 0);
             if (i == 1) PutBig(r, 12, 2, 4);
             return r;
         })},
        {"range", Block(2, 80, [](uint32_t i) {
             std::string r = OlderRecord(Notation::cType0, 0x10, 0);
             if (i == 1) PutBig(r, 4, 9, 4);
             return r;
         })},
        {"short", Block(3, 80, [](uint32_t) { return OlderRecord(Notation::cType0, 0x10, 0); }).substr(0, 100)},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        testsupport::WriteWholeFile(m_dir / "SiteData", b.block);
        FileReadingPath site(At("SiteData"));
        FileReader reader(site, 0);
        EXPECT_ANY_THROW(file.ReadNotations(reader, Notation::cType0));
        // After each failure the file still holds its one earlier record, byte for byte.
        EXPECT_EQ(testsupport::ReadWholeFile(m_dir / "c.dat"), before);
        EXPECT_EQ(file.RecordCount(), 1u);
    }

    testsupport::WriteWholeFile(m_dir / "SiteData", Block(2, 96, [](uint32_t i) {
        std::string r = OlderRecord(Notation::cType3, 0x08, 0);
        PutBig(r, 12, i, 4);
        return r;
    }));
    FileReadingPath site(At("SiteData"));
    FileReader reader(site, 0);
    file.ReadNotations(reader, Notation::cType3);
    // The import replaces what was there: two records, not the earlier one plus two.
    EXPECT_EQ(file.RecordCount(), 2u);
    Notation n;
    file.Read(n, 1);
    EXPECT_EQ(n.Flags(), 0x108u);
    EXPECT_EQ(n.Location().parentOffset, 1u);
    EXPECT_EQ(n.ActionState().runAt, Instant(18));
    EXPECT_FALSE(testsupport::PathExists(m_dir / "c.dat.tmp"));
}

}  // namespace

namespace {

// The callback is a plain function without a context, so the ids are gathered in a global that
// SetUp empties.
std::vector<unsigned long long> gRemoved;
void Removed(unsigned long long id, const Site&) { gRemoved.push_back(id); }

class NotationHolderTest : public NotationFileTest {
protected:
    // Five previous items: 10 relevant with UserNotify, 11 made not relevant,
    // 12 never relevant, 13 relevant with UserNotify, 14 relevant but with
    // action flag 0x10; then a group leader 20 and an inner record.
    void SetUp() override {
        NotationFileTest::SetUp();
        std::filesystem::create_directories(
            StoragePath::SiteNotationLocation(StoragePath::SiteDataLocation(StoragePath::SiteAdviceLocation("S")))
                .FullPathName());
        auto leaf = [](uint64_t id, uint32_t index, uint32_t flags) {
            Notation n(id, {Notation::cLeaf | flags, index, index + 1, 0});
            // The report sequence repeats the id, so a test can tell whose state a transferred
            // notation carries.
            n.SetReportSequence(static_cast<unsigned long>(id));
            return n;
        };
        m_file.Write(leaf(10, 0, Notation::cRelevant | Notation::cUserNotify), 0);
        Notation made = leaf(11, 1, 0);
        made.SetDateFalse(Instant(5 * cSecond));
        m_file.Write(made, 1);
        m_file.Write(leaf(12, 2, 0), 2);
        m_file.Write(leaf(13, 3, Notation::cRelevant | Notation::cUserNotify), 3);
        Notation marked = leaf(14, 4, Notation::cRelevant);
        marked.ActionState().flagWord = 0x10;
        m_file.Write(marked, 4);
        m_file.Write(Notation(20, {Notation::cMultiActionGroup, 5, 8, 0}), 5);
        // Offset 1 at index 6 makes the leader at index 5 the parent.
        m_file.Write(Notation(21, {Notation::cMultiActionGroup, 6, 7, 1}), 6);
        m_before = testsupport::ReadWholeFile(Notations());
        gRemoved.clear();
    }

    void TransferSome(NotationHolder& holder) {
        // 10 moves to index 1, 20 stays a group leader at 0, a new item
        // that is neither gets a fresh relevant notation.
        EXPECT_EQ(holder.TransferNotation(m_items, 20, 0, {Notation::cMultiActionGroup, 0, 3, 0}, true),
                  Notation::cMultiActionGroup);
        EXPECT_EQ(holder.TransferNotation(m_items, 10, 1, {Notation::cLeaf, 1, 2, 1}, false),
                  Notation::cLeaf | Notation::cRelevant | Notation::cUserNotify);
        EXPECT_EQ(holder.TransferNotation(m_items, 30, 2, {0, 2, 3, 2}, false),
                  Notation::cRelevant | Notation::cEverRelevant);
        // Three and not seven: the transfers fill a new file, while the previous records are kept
        // under the temporary name.
        EXPECT_EQ(m_file.RecordCount(), 3u);
    }

    std::string Notations() const { return m_items.GetNotationFileLocation().FullPathName(); }
    std::string Previous() const { return m_items.GetTempNotationFileLocation().FullPathName(); }

    testsupport::StoragePathOverride m_storage{m_dir.Path()};
    Site m_site{"S", "http://relay.example/s"};
    MessageFile m_items{&m_site, At("n.zkm")};
    // Refers to the notation file that m_items hands out, so it has to be declared after m_items.
    NotationFile& m_file = m_items.GetNotationFile();
    std::string m_before;
};

TEST_F(NotationHolderTest, WithoutCommitThePreviousFileComesBackWhole) {
    {
        NotationHolder holder(m_items);
        EXPECT_TRUE(testsupport::PathExists(Previous()));
        TransferSome(holder);
        // Shows that the transfers did change the file, as otherwise finding the old contents
        // again below would prove nothing.
        EXPECT_NE(testsupport::ReadWholeFile(Notations()), m_before);
    }
    EXPECT_EQ(testsupport::ReadWholeFile(Notations()), m_before);
    EXPECT_EQ(m_file.RecordCount(), 7u);
    EXPECT_FALSE(testsupport::PathExists(Previous()));
}

TEST_F(NotationHolderTest, CommittedTransfersKeepStateByIdAndListTheRemoved) {
    {
        NotationHolder holder(m_items);
        TransferSome(holder);
        // Must follow the transfers, since the previous items that nobody asked for by then are
        // the ones treated as removed.
        holder.TransferRemaining(At("removed"), &Removed);
        holder.Commit();
    }
    EXPECT_FALSE(testsupport::PathExists(Previous()));
    Notation moved;
    m_file.Read(moved, 1);
    EXPECT_EQ(moved.Id(), 10u);
    EXPECT_EQ(moved.ReportSequence(), 10u);  // carried over
    EXPECT_EQ(moved.Location().rangeStart, 1u);
    // Items 10 and 20 were transferred. Of the rest the four leaves are reported, but not 21, the
    // inner record of the group.
    EXPECT_EQ(gRemoved, (std::vector<unsigned long long>{11, 12, 13, 14}));
    // Just two of the four get a line: 11, which was made not relevant, with "!", and 13, relevant
    // with UserNotify, with "-". Item 12 was never relevant, and 14 carries action flag 0x10 and
    // no UserNotify.
    EXPECT_EQ(testsupport::ReadWholeFile(m_dir / "removed"), "!11\r\n-13\r\n");
}

// Only a dot in the last path component counts, so the one in the directory name is left alone. A
// name without an extension gets the new one appended.
TEST_F(NotationHolderTest, TemporaryNamesReplaceTheLastExtension) {
    EXPECT_STREQ(NotationHolder::TemporaryLocation("/a/b.c/x.dat").FullPathName(), "/a/b.c/x.tmp");
    EXPECT_STREQ(NotationHolder::TemporaryLocation("/a/b.c/x").FullPathName(), "/a/b.c/x.tmp");
}

}  // namespace
