// xQuz's intermediate files: where they are made, under which names and
// mode, that each is a new file of its own, that a missing folder makes
// none, and that nothing stays behind; and how the window's outside texts
// (a loaded file, the file-name field) are read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <optional>
#include <regex>
#include <set>
#include <string>

#include "questiontools/QuestionAreaText.h"
#include "questiontools/QuzTemporaryFile.h"
#include "support/EnvironmentOverrides.h"
#include "support/TestSupport.h"

namespace {

using testsupport::EnvironmentVariableOverride;

TEST(QuzTemporaryFile, NewPrivateFilesInTheTemporaryFolderGoneAfterwards) {
    testsupport::TempDir dir;
    EnvironmentVariableOverride folder("TMPDIR", dir.Path());
    // The tools run with the file-creation mask 002, which must not make
    // the questions readable by others.
    const mode_t mask = umask(002);
    std::set<std::string> names;
    {
        QuzTemporaryFile first;
        QuzTemporaryFile second;
        for (const QuzTemporaryFile* file : {&first, &second}) {
            ASSERT_TRUE(file->Made());
            const std::string name = file->Location().FullPathName();
            const std::string prefix = dir.Path() + "/quz";
            EXPECT_EQ(name.substr(0, prefix.size()), prefix);
            EXPECT_TRUE(std::regex_match(name.substr(prefix.size()), std::regex("[A-Za-z0-9]{6}"))) << name;
            struct stat status;
            ASSERT_EQ(lstat(name.c_str(), &status), 0);
            EXPECT_TRUE(S_ISREG(status.st_mode));
            EXPECT_EQ(status.st_mode & 0777, 0600u);
            EXPECT_EQ(status.st_size, 0);
            EXPECT_NE(fcntl(file->Descriptor(), F_GETFD) & FD_CLOEXEC, 0);
            names.insert(name);
        }
        EXPECT_EQ(names.size(), 2u);
    }
    umask(mask);
    EXPECT_EQ(testsupport::RunCommand("ls -A '" + dir.Path() + "'").output, "");
}

TEST(QuzTemporaryFile, FolderFromTmpdirElseTmpAndNoneWhenItIsMissing) {
    struct Row {
        std::optional<std::string> tmpdir;
        std::string folder;
        bool made;
    };
    const Row rows[] = {
        {std::nullopt, "/tmp", true},
        {std::string(""), "/tmp", true},
        {std::string("/nonexistent-folder"), "/nonexistent-folder", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tmpdir.value_or("(unset)"));
        EnvironmentVariableOverride folder("TMPDIR", row.tmpdir);
        EXPECT_EQ(std::string(QuzTemporaryFile::Folder()), row.folder);
        QuzTemporaryFile file;
        EXPECT_EQ(file.Made(), row.made);
        EXPECT_EQ(file.Location().IsEmpty(), !row.made);
        if (row.made) {
            EXPECT_EQ(file.Location().FullPathName(), row.folder + "/" + file.Location().Name());
        }
    }
}

TEST(QuestionAreaText, FileNamesAfterThePrefix) {
    struct Row {
        std::string field;
        std::string name;
        bool returnPressed;
    };
    const Row rows[] = {
        {"filename: ", "", false},
        {"filename: /tmp/q", "/tmp/q", false},
        {"filename: q\n", "q\n", true},
        {"file", "", false},
        {"\n", "", true},
        // An edited prefix still takes its ten bytes.
        {"name:     q r", "q r", false},
        {"", "", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.field);
        EXPECT_EQ(QuestionAreaText::FileNameOf(row.field), row.name);
        EXPECT_EQ(QuestionAreaText::EndsInLineBreak(row.field), row.returnPressed);
    }
}

}  // namespace
