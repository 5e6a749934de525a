// The file-to-file evaluation xQuz uses: a question file in, an answer file
// with CR LF line ends out, on an engine context of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>
#include <string>

#include "questiontools/EvaluateFile.h"
#include "runtime/storage/StoragePath.h"
#include "support/EngineTestContext.h"
#include "support/TestSupport.h"

namespace {

class EvaluateFile : public testing::Test {
protected:
    void SetUp() override {
        testsupport::LoadBuiltEngine();
        StoragePath::SetStorageLocation(FileLocation(m_dir.Path().c_str()));
    }
    testsupport::TempDir m_dir;
};

TEST_F(EvaluateFile, AnswersAFileIntoAnotherWithCrLf) {
    testsupport::WriteWholeFile(m_dir / "q", "Subject: x\nq: 1 + 1\nA: 7\nq: 1 +\n");
    testsupport::WriteWholeFile(m_dir / "a", "old answers, longer than the new ones will be ...........\n");
    ASSERT_TRUE(evaluateFile((m_dir / "q").c_str(), (m_dir / "a").c_str(), true, true, true, false));
    const std::string answers = testsupport::ReadWholeFile(m_dir / "a");
    EXPECT_EQ(std::regex_replace(answers, std::regex("T: [0-9]+\r\n"), "T: #\r\n"),
              "Subject:x\r\nQ: 1 + 1\r\nA: 2\r\nT: #\r\n\r\nQ: 1 +\r\nE: This expression could not be parsed.\r\n\r\n");

    ASSERT_TRUE(evaluateFile((m_dir / "q").c_str(), (m_dir / "b").c_str(), false, false, false, false));
    EXPECT_EQ(testsupport::ReadWholeFile(m_dir / "b"), "Subject:x\r\nQ: 1 + 1\r\nQ: 1 +\r\n");
}

TEST_F(EvaluateFile, FailsWhenAFileCannotBeUsed) {
    testsupport::WriteWholeFile(m_dir / "q", "q: 1\n");
    EXPECT_FALSE(evaluateFile((m_dir / "missing").c_str(), (m_dir / "a").c_str(), true, false, true, false));
    EXPECT_FALSE(evaluateFile((m_dir / "q").c_str(), (m_dir / "no/such/folder/a").c_str(), true, false, true, false));
}

}  // namespace
