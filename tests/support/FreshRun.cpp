#include "support/FreshRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/TestSupport.h"

namespace testsupport {

bool RanInAFreshRun() {
    // The fresh run knows itself by the case's name in this variable; the
    // name, not a mere flag, so that a fresh run of one case does not take
    // itself for the fresh run of another.
    static const char cVariable[] = "ZIV_FRESH_RUN_OF";
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(test->test_suite_name()) + "." + test->name();
    const char* running = std::getenv(cVariable);
    if (running && name == running) return false;
    const ProcessResult run =
        RunCommand(std::string(cVariable) + "=" + ShellQuote(name) + " " +
                   ShellQuote(std::filesystem::read_symlink("/proc/self/exe").string()) +
                   " --gtest_filter=" + ShellQuote(name) + " --gtest_repeat=1 --gtest_shuffle=0 2>&1");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // A filter that matches nothing passes too: the case must have run.
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test."), std::string::npos) << run.output;
    return true;
}

}  // namespace testsupport
