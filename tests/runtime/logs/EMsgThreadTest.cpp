// Events written from several threads at once, while the main thread changes
// the settings: every line stays whole.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "runtime/logs/EMsg.h"
#include "support/RuntimeStateOverrides.h"
#include "support/TestSupport.h"

namespace {

TEST(EMsgThreadTest, LinesFromManyThreadsNeverMix) {
    testsupport::TempDir dir;
    const std::string file = dir / "emsg.log";
    testsupport::EMsgOverride eventMessages(10, file);

    constexpr int cThreads = 4;
    constexpr int cLinesEach = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < cThreads; ++t) {
        threads.emplace_back([t] {
            const std::string padding(300, static_cast<char>('a' + t));
            for (int i = 0; i < cLinesEach; ++i) {
                EMsg::DebugMessage((std::to_string(t) + "-" + std::to_string(i) + padding).c_str());
            }
        });
    }
    for (int i = 0; i < 50; ++i) {
        EMsg::ConfigureForTesting(10, EMsg::cDefaultMaxSize, file.c_str());
        (void)EMsg::GetUDPMessagesEnabled();
    }
    for (std::thread& thread : threads) thread.join();

    std::istringstream in(testsupport::ReadWholeFile(file));
    std::set<std::string> seen;
    int count = 0;
    for (std::string line; std::getline(in, line); ++count) {
        size_t open = line.find(": DebugMessage (");
        ASSERT_NE(open, std::string::npos) << line;
        std::string text = line.substr(open + 16);
        ASSERT_EQ(text.back(), ')') << line;
        text.pop_back();
        size_t dash = text.find('-');
        ASSERT_NE(dash, std::string::npos);
        char fill = static_cast<char>('a' + std::stoi(text.substr(0, dash)));
        EXPECT_EQ(text.substr(text.size() - 300), std::string(300, fill));
        seen.insert(text.substr(0, text.size() - 300));
    }
    EXPECT_EQ(count, cThreads * cLinesEach);
    EXPECT_EQ(seen.size(), static_cast<size_t>(cThreads * cLinesEach));
}

}  // namespace
