// The report sequence file: its bytes read and written by Python's struct
// module, the keys of file names, the loader's recovery from damaged files
// (a cut entry, a wrong header, a count the file does not hold, key 0), the
// used flags, and a save that replaces the file whole or not at all.
#include "reporting/reports/ReportSequenceData.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/files/FileErrors.h"
#include "runtime/files/FileSystemCalls.h"
#include "support/RuntimeStateOverrides.h"
#include "support/TestSupport.h"

namespace {

using Map = std::map<uint64_t, uint32_t>;

class ReportSequenceDataTest : public ::testing::Test {
protected:
    std::string Path() const { return m_dir / "ReportSequenceData"; }
    ReportSequenceData Load() const { return ReportSequenceData(FileLocation(m_dir.Path().c_str()), "ReportSequenceData"); }
    static Map Entries(const ReportSequenceData& data) {
        Map map;
        for (const auto& [key, entry] : data.Entries()) map[key] = entry.sequence;
        return map;
    }
    // Python's reading of the file, one line per field.
    std::vector<std::string> PythonRead() const {
        const testsupport::ProcessResult result = testsupport::RunPython("reporting/sequence_data.py", {"read", Path()});
        EXPECT_EQ(result.exitCode, 0);
        std::vector<std::string> lines;
        std::istringstream in(result.output);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    void PythonWrite(const std::string& count, const std::vector<std::string>& entries) const {
        std::vector<std::string> args{"write", Path(), count};
        args.insert(args.end(), entries.begin(), entries.end());
        ASSERT_EQ(testsupport::RunPython("reporting/sequence_data.py", args).exitCode, 0);
    }
    bool LoadErrorLogged() const {
        return testsupport::ReadWholeFile(m_events).find("ReportSequenceData load error") != std::string::npos;
    }

    testsupport::TempDir m_dir;
    std::string m_events = m_dir / "events.txt";
    testsupport::EMsgOverride m_emsg{4294967295u, m_events};
};

TEST_F(ReportSequenceDataTest, KeysOfNames) {
    const struct {
        const char* name;
        uint64_t key;
    } rows[] = {
        {"__12.qid", 12},  {"__0.qtp", 0},  {"__7", 7},    {"__", 0},       {"__x12", 0},  {"_12.qid", 0},
        {"12.qid", 0},     {"", 0},         {"__18446744073709551615.q", 18446744073709551615ull},
        // One past 2^64 wraps.
        {"__18446744073709551616", 0},      {"__00042x", 42},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ReportSequenceData::KeyOf(ConstData(row.name)), row.key);
    }
}

TEST_F(ReportSequenceDataTest, EmptyMapSavesTwentyNineBytes) {
    ReportSequenceData data = Load();
    EXPECT_TRUE(LoadErrorLogged());  // no file yet
    EXPECT_TRUE(data.Entries().empty());
    data.Save();
    EXPECT_EQ(PythonRead(), (std::vector<std::string>{"header=ReportSequenceList", "count=0", "size=29"}));
    EXPECT_FALSE(testsupport::PathExists(Path() + ".tmp"));
}

TEST_F(ReportSequenceDataTest, SavedInKeyOrderAndReadBack) {
    {
        ReportSequenceData data = Load();
        data.UpdateLastReportNumber(ConstData("__900.qid"), 4000000000u);
        data.UpdateLastReportNumber(ConstData("__5.qtp"), 3);
        data.UpdateLastReportNumber(ConstData("__70.qid"), 8);
        data.UpdateLastReportNumber(ConstData("__5.qid"), 4);  // same key
        // A name without "__" and digits has key 0: saved, not loaded again.
        data.UpdateLastReportNumber(ConstData("columns"), 9);
        data.Save();
    }
    EXPECT_EQ(PythonRead(), (std::vector<std::string>{"header=ReportSequenceList", "count=4", "0=9", "5=4", "70=8",
                                                      "900=4000000000", "size=77"}));
    EXPECT_EQ(Entries(Load()), (Map{{5, 4}, {70, 8}, {900, 4000000000u}}));
}

TEST_F(ReportSequenceDataTest, DamagedFilesKeepWhatWasRead) {
    const struct {
        const char* what;
        std::string count;
        std::vector<std::string> entries;
        size_t cut;  // bytes taken off the end
        Map loaded;
        bool error;
    } rows[] = {
        {"whole", "2", {"3=1", "4=2"}, 0, {{3, 1}, {4, 2}}, false},
        {"cut in the second entry", "2", {"3=1", "4=2"}, 5, {{3, 1}}, true},
        {"cut in the count", "2", {}, 2, {}, true},
        {"key 0 skipped", "3", {"0=5", "3=1", "6=2"}, 0, {{3, 1}, {6, 2}}, false},
        {"first of a key wins", "2", {"3=1", "3=2"}, 0, {{3, 1}}, false},
        {"a count the file does not hold", "4294967295", {"3=1", "4=2"}, 0, {{3, 1}, {4, 2}}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        testsupport::WriteWholeFile(m_events, "");
        PythonWrite(row.count, row.entries);
        std::string bytes = testsupport::ReadWholeFile(Path());
        testsupport::WriteWholeFile(Path(), bytes.substr(0, bytes.size() - row.cut));
        EXPECT_EQ(Entries(Load()), row.loaded);
        EXPECT_EQ(LoadErrorLogged(), row.error);
    }
    // A wrong header.
    testsupport::WriteWholeFile(m_events, "");
    PythonWrite("1", {"3=1"});
    std::string bytes = testsupport::ReadWholeFile(Path());
    bytes[6] = 'X';
    testsupport::WriteWholeFile(Path(), bytes);
    EXPECT_TRUE(Load().Entries().empty());
    EXPECT_TRUE(LoadErrorLogged());
}

TEST_F(ReportSequenceDataTest, ReportedAndUsedFlags) {
    PythonWrite("3", {"5=10", "6=20", "7=30"});
    ReportSequenceData data = Load();
    const struct {
        const char* name;
        unsigned long sequence;
        bool report;
    } rows[] = {
        {"__5.qid", 10, true},   // stored number equal
        {"__5.qid", 9, true},    // stored number larger
        {"__6.qid", 21, false},  // stored number smaller
        {"__8.qid", 1, true},    // unknown: not added
        {"x", 1, true},
    };
    data.MarkAsUnused();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(data.SequenceShouldBeReported(ConstData(row.name), row.sequence), row.report);
    }
    EXPECT_EQ(Entries(data), (Map{{5, 10}, {6, 20}, {7, 30}}));
    // 5 and 6 were asked about, 7 was not; a new number marks 9 used.
    data.UpdateLastReportNumber(ConstData("__9.qtp"), 40);
    data.PurgeUnusedEntries();
    EXPECT_EQ(Entries(data), (Map{{5, 10}, {6, 20}, {9, 40}}));
    data.MarkAsUnused();
    data.PurgeUnusedEntries();
    EXPECT_TRUE(data.Entries().empty());
}

int FailRename(const char*, const char*) {
    errno = EIO;
    return -1;
}
ssize_t FailWrite(int, const void*, size_t, off_t) {
    errno = ENOSPC;
    return -1;
}

// A save that fails leaves the file it would replace whole (the one it
// replaced used to be deleted first, so a crash or a full disk lost every
// number).
TEST_F(ReportSequenceDataTest, FailedSaveKeepsTheOldFile) {
    PythonWrite("1", {"5=10"});
    const std::string before = testsupport::ReadWholeFile(Path());
    ReportSequenceData data = Load();
    data.UpdateLastReportNumber(ConstData("__6.qid"), 11);
    for (bool rename : {true, false}) {
        SCOPED_TRACE(rename ? "rename fails" : "write fails");
        FileSystemCallsOverride seam;
        if (rename)
            seam.Calls().Rename = &FailRename;
        else
            seam.Calls().PWrite = &FailWrite;
        EXPECT_THROW(data.Save(), FileIOError);
        EXPECT_EQ(testsupport::ReadWholeFile(Path()), before);
        EXPECT_FALSE(testsupport::PathExists(Path() + ".tmp"));
    }
    data.Save();
    EXPECT_EQ(Entries(Load()), (Map{{5, 10}, {6, 11}}));
}

}  // namespace
