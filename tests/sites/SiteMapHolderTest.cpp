#include "sites/SiteMapHolder.h"

#include <gtest/gtest.h>

namespace {

class SiteMapHolderTest : public ::testing::Test {
protected:
    void SetUp() override { SiteMapHolder::ReleaseAll(); }
    void TearDown() override { SiteMapHolder::ReleaseAll(); }

    static const SiteMap* Add(const char* name, const char* url) {
        SiteMap* record = new SiteMap(FileLocation(FileLocation("/d"), name), Stringy(name), URL(ConstData(url)));
        SiteMapHolder::AddSiteMapToList(record);
        return record;
    }
};

TEST_F(SiteMapHolderTest, NamesAreFoundIgnoringCase) {
    const SiteMap* action = Add("actionsite", "http://relay/action.zkt");
    const SiteMap* patches = Add("Patches", "http://relay/patches.zkt");
    EXPECT_EQ(SiteMapHolder::SearchForSiteName("ACTIONSITE"), action);
    EXPECT_EQ(SiteMapHolder::SearchForSiteName("patches"), patches);
    EXPECT_EQ(SiteMapHolder::SearchForSiteName("actionsite.0"), nullptr);
    EXPECT_EQ(SiteMapHolder::SearchForSiteName("action"), nullptr);
    EXPECT_EQ(SiteMapHolder::SearchForSiteName(Stringy()), nullptr);
}

TEST_F(SiteMapHolderTest, LocatorsAreFoundByURLEquality) {
    const SiteMap* noUrl = Add("local", "");
    const SiteMap* action = Add("actionsite", "http://relay/action.zkt");
    Add("zcopy", "http://relay/action.zkt");  // a later record with the same URL
    EXPECT_EQ(SiteMapHolder::SearchForSiteLocator(URL(ConstData("http://relay/action.zkt"))), action);
    EXPECT_EQ(SiteMapHolder::SearchForSiteLocator(URL(ConstData("http://relay/other.zkt"))), nullptr);
    // An empty URL matches nothing, not even a record without a URL.
    EXPECT_EQ(SiteMapHolder::SearchForSiteLocator(URL()), nullptr);
    EXPECT_EQ(SiteMapHolder::SearchForSiteName("local"), noUrl);
}

TEST_F(SiteMapHolderTest, RecordsKeepTheirValuesAndGoWithReleaseAll) {
    const SiteMap* record = Add("actionsite", "http://relay/action.zkt#part");
    EXPECT_STREQ(record->Name().CString(), "actionsite");
    EXPECT_STREQ(record->Directory().FullPathName(), "/d/actionsite");
    ConstData text = record->SiteLocator().TextWithFragment();
    EXPECT_EQ(std::string(text.Chars(), text.Length()), "http://relay/action.zkt#part");
    SiteMapHolder::ReleaseAll();
    EXPECT_EQ(SiteMapHolder::SearchForSiteName("actionsite"), nullptr);
}

}  // namespace
