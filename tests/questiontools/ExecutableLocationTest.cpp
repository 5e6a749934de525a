// The question tools' own executable location from argument zero.
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "questiontools/QuestionToolStartUp.h"
#include "support/TestSupport.h"

namespace {

std::string CurrentDirectory() {
    char* text = getcwd(nullptr, 0);
    std::string directory = text ? text : "";
    free(text);
    return directory;
}

TEST(ExecutableLocation, FromArgumentZero) {
    testsupport::TempDir dir;
    char* real = realpath(dir.Path().c_str(), nullptr);
    const std::string base = real;
    free(real);
    testsupport::WriteWholeFile(base + "/tool", "");
    // A folder path longer than 1024 bytes still resolves.
    std::string deep = base;
    while (deep.size() < 1500) {
        deep += "/" + std::string(100, 'd');
        ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    }
    testsupport::WriteWholeFile(deep + "/tool", "");
    const std::string here = CurrentDirectory();
    ASSERT_EQ(chdir(base.c_str()), 0);
    struct Row {
        std::string argument;
        std::string location;
    };
    const Row rows[] = {
        {"tool", base + "/tool"},
        {"./tool", base + "/tool"},
        {"nosuch", base + "/nosuch"},
        {"/no/such/../tool", "/no/such/../tool"},
        {base + "/./tool", base + "/tool"},
        {deep.substr(base.size() + 1) + "/../" + std::string(100, 'd') + "/tool", deep + "/tool"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.argument);
        EXPECT_EQ(std::string(ExecutableLocationOf(row.argument.c_str()).CString()), row.location);
    }
    ASSERT_EQ(chdir(here.c_str()), 0);
}

}  // namespace
