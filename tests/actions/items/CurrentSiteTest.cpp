#include "actions/items/CurrentSite.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "formats/url/URL.h"
#include "sites/SiteMapHolder.h"

namespace {

class CurrentSiteTest : public ::testing::Test {
protected:
    void SetUp() override {
        Register("First", "http://relay.example/sites/first");
        Register("Second", "http://relay.example/sites/second");
        SiteMapHolder::SetCurrentSite(SiteMapHolder::SearchForSiteName(Stringy("First")));
    }
    void TearDown() override {
        SiteMapHolder::SetCurrentSite(nullptr);
        SiteMapHolder::ReleaseAll();
    }

    static void Register(const char* name, const char* url) {
        SiteMapHolder::AddSiteMapToList(new SiteMap(FileLocation("/sites"), Stringy(name), URL(ConstData(url))));
    }
    static std::string Current() {
        const SiteMap* site = SiteMapHolder::CurrentSite();
        return site ? site->Name().CString() : "none";
    }
};

TEST_F(CurrentSiteTest, TheSiteOfTheURLIsCurrentWhileTheGuardLasts) {
    const struct {
        const char* url;
        const char* current;
    } rows[] = {
        {"http://relay.example/sites/second", "Second"},
        {"http://relay.example/sites/first", "First"},
        {"http://relay.example/sites/unknown", "none"},
        {"", "none"},
        {"not a url at all %%", "none"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.url);
        {
            CurrentSite guard{ConstData(row.url)};
            EXPECT_EQ(Current(), row.current);
        }
        EXPECT_EQ(Current(), "First");
    }
}

TEST_F(CurrentSiteTest, GuardsNestAndUnwindOnAnException) {
    try {
        CurrentSite outer{ConstData("http://relay.example/sites/second")};
        {
            CurrentSite inner{ConstData("")};
            EXPECT_EQ(Current(), "none");
        }
        EXPECT_EQ(Current(), "Second");
        throw std::runtime_error("evaluation failed");
    } catch (const std::runtime_error&) {
        // The guard has already put the first site back.
    }
    EXPECT_EQ(Current(), "First");
}

}  // namespace
