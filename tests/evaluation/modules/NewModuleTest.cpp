// NewModule against module files built by Python's email, base64 and zlib
// packages (oracles/module_file.py): staging, replacement, refused encodings
// and names, and the files left behind after each failure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "evaluation/modules/NewModule.h"
#include "support/HexText.h"
#include "support/TestSupport.h"

namespace {

using testsupport::PathExists;
using testsupport::ReadWholeFile;
using testsupport::TempDir;
using testsupport::WriteWholeFile;

struct ModuleSpec {
    std::string name = "libSample.so";
    bool hasName = true;
    std::string encoding = "base64";
    int lineLength = 76;
    bool inDigest = false;
    bool twice = false;  // a second module message follows in the digest
};

std::string Library(size_t length) {
    std::string bytes;
    uint32_t state = 12345;
    for (size_t i = 0; i < length; ++i) {
        state = state * 1103515245u + 12345u;
        bytes.push_back(static_cast<char>(state >> 24));
    }
    return bytes;
}

std::string BuildModule(const ModuleSpec& spec, const std::string& library) {
    std::vector<std::string> args = {spec.hasName ? testsupport::Hex(spec.name) : "-", spec.encoding,
                                     std::to_string(spec.lineLength)};
    if (spec.inDigest) args.push_back(spec.twice ? "twice" : "digest");
    const testsupport::ProcessResult result = testsupport::RunPython("oracles/module_file.py", args, library);
    EXPECT_EQ(result.exitCode, 0);
    return result.output;
}

class NewModuleTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(testsupport::RunCommand("mkdir " + m_dir / "stage").exitCode, 0); }

    bool Stage(const std::string& moduleBytes) {
        WriteWholeFile(Source(), moduleBytes);
        return NewModule(FileLocation(Source().c_str()), FileLocation(Stage().c_str()),
                         FileLocation(Temporary().c_str()));
    }
    std::string Source() const { return m_dir / "download.bin"; }
    std::string Stage() const { return m_dir / "stage"; }
    std::string Temporary() const { return m_dir / "module.tmp"; }
    std::string StageEntries() const { return testsupport::RunCommand("ls -A " + Stage()).output; }

    TempDir m_dir;
};

TEST_F(NewModuleTest, StagesTheLibraryWhateverTheBase64LineLength) {
    const struct {
        int lineLength;
        size_t libraryLength;
        bool inDigest;
    } rows[] = {
        {76, 5000, false}, {4, 700, false},        {1, 300, false},
        {0, 200000, false},  // one line of some 270 kB
        {300, 40000, false}, {76, 0, false},       {76, 9000, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.lineLength) + " " + std::to_string(row.libraryLength) +
                     (row.inDigest ? " in a digest" : ""));
        ModuleSpec spec;
        spec.lineLength = row.lineLength;
        spec.inDigest = row.inDigest;
        const std::string library = Library(row.libraryLength);
        ASSERT_TRUE(Stage(BuildModule(spec, library)));
        EXPECT_EQ(ReadWholeFile(Stage() + "/libSample.so"), library);
        EXPECT_FALSE(PathExists(Temporary()));
        EXPECT_EQ(StageEntries(), "libSample.so\n");
    }
}

TEST_F(NewModuleTest, ReplacesAStagedFileOfTheSameName) {
    WriteWholeFile(Stage() + "/libSample.so", "the old module");
    const std::string library = Library(3000);
    ASSERT_TRUE(Stage(BuildModule(ModuleSpec(), library)));
    EXPECT_EQ(ReadWholeFile(Stage() + "/libSample.so"), library);
    EXPECT_EQ(StageEntries(), "libSample.so\n");
}

TEST_F(NewModuleTest, OnlyTheFirstModuleMessageIsStaged) {
    ModuleSpec spec;
    spec.inDigest = spec.twice = true;
    const std::string library = Library(5000);
    ASSERT_TRUE(Stage(BuildModule(spec, library)));
    EXPECT_EQ(StageEntries(), "libSample.so\n");
    EXPECT_EQ(ReadWholeFile(Stage() + "/libSample.so"), library);
}

TEST_F(NewModuleTest, QuotedPrintableModuleIsRefusedAndLeavesNoFile) {
    ModuleSpec spec;
    spec.encoding = "quoted-printable";
    WriteWholeFile(Temporary(), "left from an earlier try");
    EXPECT_FALSE(Stage(BuildModule(spec, Library(2000))));
    EXPECT_FALSE(PathExists(Temporary()));
    EXPECT_EQ(StageEntries(), "");
}

TEST_F(NewModuleTest, NamesThatAreNotOnePlainFileNameAreRefused) {
    const struct {
        std::string name;
        bool hasName;
    } rows[] = {
        {"", false}, {"", true},    {".", true},        {"..", true},
        {"/", true}, {"../x", true}, {"sub/lib.so", true}, {std::string("lib\0.so", 7), true},
        {std::string(256, 'n'), true},  // longer than a file name may be, so cut by the reader
    };
    WriteWholeFile(Stage() + "/keep", "kept");
    for (const auto& row : rows) {
        SCOPED_TRACE(testsupport::Hex(row.name) + (row.hasName ? "" : " (no field)"));
        ModuleSpec spec;
        spec.name = row.name;
        spec.hasName = row.hasName;
        EXPECT_FALSE(Stage(BuildModule(spec, Library(100))));
        EXPECT_FALSE(PathExists(Temporary()));
        EXPECT_EQ(StageEntries(), "keep\n");  // the stage directory and its files survive
    }
    EXPECT_TRUE(PathExists(m_dir / "stage/keep"));
}

TEST_F(NewModuleTest, BrokenSourcesFailWithoutLeftovers) {
    const std::string good = BuildModule(ModuleSpec(), Library(4000));
    const std::string rows[] = {
        "",                           // empty download
        "not a container at all",     // no signature
        good.substr(0, good.size() / 2),  // cut container
    };
    for (const std::string& bytes : rows) {
        SCOPED_TRACE(bytes.size());
        EXPECT_FALSE(Stage(bytes));
        EXPECT_FALSE(PathExists(Temporary()));
        EXPECT_EQ(StageEntries(), "");
    }
    // A missing source.
    EXPECT_FALSE(NewModule(FileLocation((m_dir / "absent").c_str()), FileLocation(Stage().c_str()),
                           FileLocation(Temporary().c_str())));
}

}  // namespace
