// Module files under the shared MIME nesting limit: a module message at the
// bottom of digests nested exactly cMaxMIMENesting messages deep is staged;
// one level deeper the module reader refuses the file with
// ContentNestingTooDeep (a MIMENestingTooDeep) and NewModule reports a
// failed staging that leaves no file, as for any other malformed download;
// a nest of 20,000 levels is refused the same way. The files are written by
// Python's email, base64 and zlib packages (tests/oracles/nested_mime.py).
#include <gtest/gtest.h>

#include <string>

#include "evaluation/modules/ModuleReceiver.h"
#include "evaluation/modules/NewModule.h"
#include "formats/container/CompressedFileReadingLoop.h"
#include "formats/mime/MIMENestingTooDeep.h"
#include "runtime/files/FileReadingPath.h"
#include "runtime/files/FileType.h"
#include "runtime/files/FileWritingPath.h"
#include "support/NestedMime.h"
#include "support/TestSupport.h"

namespace {

using testsupport::PathExists;
using testsupport::ReadWholeFile;
using testsupport::TempDir;
using testsupport::WriteWholeFile;

const std::string cLibrary = "the library bytes\n";

std::string NestedModule(uint32_t levels) { return testsupport::NestedByPython("module", levels, cLibrary); }

// levels - 1 digest headers, each opening its only part, and an empty leaf,
// in a compressed container.
std::string NestedDigestFile(uint32_t levels) {
    return testsupport::NestedByPython("container", 0, testsupport::NestedMultipartHeads("digest", levels));
}

class ModuleNesting : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(testsupport::RunCommand("mkdir " + m_dir / "stage").exitCode, 0); }

    bool Stage(const std::string& moduleFile) {
        WriteWholeFile(Source(), moduleFile);
        return NewModule(FileLocation(Source().c_str()), FileLocation(StageDir().c_str()),
                         FileLocation(Temporary().c_str()));
    }
    // The module reader alone on the file.
    void Receive(const std::string& moduleFile) {
        WriteWholeFile(Source(), moduleFile);
        FileReadingPath input{FileLocation(Source().c_str())};
        byte chunk[4096];
        CompressedFileReadingLoop loop(Data(chunk, sizeof chunk), input, cMaxModuleBytes);
        FileWritingPath output(FileLocation(Temporary().c_str()), FileWritingPath::OpenNewFile(),
                               AdviceFileTypes::Miscellany());
        ModuleReceiver receiver(output);
        receiver.ReceiveAll(loop);
    }
    std::string Source() const { return m_dir / "download.bin"; }
    std::string StageDir() const { return m_dir / "stage"; }
    std::string Temporary() const { return m_dir / "module.tmp"; }
    std::string StageEntries() const { return testsupport::RunCommand("ls -A " + StageDir()).output; }

    TempDir m_dir;
};

TEST_F(ModuleNesting, AModuleAtTheLimitIsStaged) {
    ASSERT_TRUE(Stage(NestedModule(cMaxMIMENesting)));
    EXPECT_EQ(StageEntries(), "libSample.so\n");
    EXPECT_EQ(ReadWholeFile(StageDir() + "/libSample.so"), cLibrary);
}

TEST_F(ModuleNesting, OneLevelPastTheLimitIsRefused) {
    const std::string file = NestedModule(cMaxMIMENesting + 1);
    EXPECT_THROW(Receive(file), ContentNestingTooDeep);
    EXPECT_FALSE(Stage(file));
    EXPECT_FALSE(PathExists(Temporary()));
    EXPECT_EQ(StageEntries(), "");
}

TEST_F(ModuleNesting, ANestOfTwentyThousandLevelsIsRefused) {
    const std::string file = NestedDigestFile(20000);
    EXPECT_THROW(Receive(file), MIMENestingTooDeep);
    EXPECT_FALSE(Stage(file));
    EXPECT_EQ(StageEntries(), "");
}

}  // namespace
