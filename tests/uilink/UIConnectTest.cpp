// MilliSecondSleep's two waits and UIConnect's answering hooks.
#include "uilink/UIConnect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sites/Site.h"

namespace {

std::vector<std::string> s_waits;

unsigned RecordSleep(unsigned seconds) {
    s_waits.push_back("sleep " + std::to_string(seconds));
    return 0;
}
int RecordWait(timeval* timeout) {
    s_waits.push_back("select " + std::to_string(timeout->tv_sec) + " " + std::to_string(timeout->tv_usec));
    return 0;
}

TEST(MilliSecondSleep, WholeSecondsSleepAndTheRestWaitsInSelect) {
    MilliSecondSleepCallsOverride calls;
    calls.Calls().Sleep = &RecordSleep;
    calls.Calls().Wait = &RecordWait;
    struct Row {
        uint32_t milliseconds;
        std::vector<std::string> waits;
    };
    const Row rows[] = {
        {2500, {"sleep 2", "select 0 500000"}},
        {999, {"select 0 999000"}},
        {0, {"select 0 0"}},
        {1000, {"sleep 1", "select 0 0"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.milliseconds);
        s_waits.clear();
        MilliSecondSleep(row.milliseconds);
        EXPECT_EQ(s_waits, row.waits);
    }
}

TEST(UIConnectHooks, SitesByPositionInTheSiteList) {
    const unsigned long before = UIConnect::GetSiteCount();
    EXPECT_EQ(UIConnect::GetSite(before), nullptr);
    {
        Site b("uiconnect-b", "http://relay.example/b");
        Site a("uiconnect-a", "http://relay.example/a");
        ASSERT_EQ(UIConnect::GetSiteCount(), before + 2);
        std::vector<const Site*> listed;
        for (unsigned long n = 0; n < UIConnect::GetSiteCount(); ++n) listed.push_back(UIConnect::GetSite(n));
        EXPECT_NE(std::find(listed.begin(), listed.end(), &a), listed.end());
        EXPECT_NE(std::find(listed.begin(), listed.end(), &b), listed.end());
        EXPECT_EQ(UIConnect::GetSite(before + 2), nullptr);
        EXPECT_EQ(UIConnect::GetSite(0), Site::list);
    }
    EXPECT_EQ(UIConnect::GetSiteCount(), before);
    EXPECT_FALSE(UIConnect::ProgressActive());
    EXPECT_TRUE(UIConnect::ProgressSetAmount(10));
    EXPECT_FALSE(UIConnect::ProgressGetStopped());
}

}  // namespace
