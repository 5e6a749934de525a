#include "actions/downloads/DownloadList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/errors/IndexError.h"

namespace {

struct Entry {
    const char* size;  // null: the entry has no size field
    bool required;
};

DownloadList ListOf(const std::vector<Entry>& entries) {
    DownloadList list;
    int n = 0;
    for (const Entry& entry : entries) {
        const std::string url = "http://h/file" + std::to_string(++n);
        const std::string size = entry.size ? std::string("size:") + entry.size : "";
        list.Add(ConstData(url), ConstData(size), ConstData("sha1:00"), ConstData(""), entry.required);
    }
    return list;
}

struct SmallRow {
    const char* name;
    std::vector<Entry> entries;
    bool small;
};

TEST(DownloadList, SingleDownloadLessThanNeedsOneSmallRequiredFile) {
    const SmallRow rows[] = {
        {"one required of 1000", {{"1000", true}}, true},
        {"with optional ones", {{"9999999", false}, {"1000", true}, {nullptr, false}, {"1", false}}, true},
        {"two required, both small", {{"10", true}, {"20", true}}, false},
        {"two required, optional first", {{"10", false}, {"10", true}, {"20", true}}, false},
        {"no required", {{"10", false}}, false},
        {"none at all", {}, false},
        {"required without size", {{nullptr, true}}, false},
        {"size:null", {{"null", true}}, false},
        {"letters read as 0", {{"12ab", true}}, true},
        {"spaces skipped", {{"4 9 9 9 9 9", true}}, true},
        {"just below", {{"499999", true}}, true},
        {"at the threshold", {{"500000", true}}, false},
        {"above", {{"500001", true}}, false},
        {"beyond 32 bits reads as 0", {{"4294967296", true}}, true},
    };
    for (const SmallRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ListOf(row.entries).SingleDownloadLessThan(500000), row.small);
    }
    // Sizes from prefetch header values take part the same way.
    DownloadList list;
    list.Add(ConstData("1000, sha1:aa, http://h/a"));
    EXPECT_TRUE(list.SingleDownloadLessThan(500000));
    EXPECT_FALSE(list.SingleDownloadLessThan(1000));
    list.Add(ConstData("1000, sha1:bb, http://h/b"));
    EXPECT_FALSE(list.SingleDownloadLessThan(500000));
}

TEST(DownloadList, AnyRequiredLooksFromTheStartIndexOn) {
    const DownloadList list = ListOf({{"1", false}, {"2", false}, {"3", true}});
    EXPECT_TRUE(list.AnyRequired(0));
    EXPECT_TRUE(list.AnyRequired(2));
    EXPECT_FALSE(list.AnyRequired(3));
    EXPECT_FALSE(list.AnyRequired(0xFFFFFFFF));
    EXPECT_FALSE(ListOf({{"1", false}}).AnyRequired(0));
    EXPECT_FALSE(DownloadList().AnyRequired(0));
}

TEST(DownloadList, EntriesKeepTheirOrderAndCopiesAreDeep) {
    DownloadList list;
    list.Add(ConstData("10, sha1:aa, http://h/one"));
    list.Add(ConstData(" http://h/two "), ConstData("size:20"), ConstData("sha1:bb"), ConstData("second"), false);
    DownloadFileInfo third(ConstData("30, sha1:cc, http://h/three"));
    list.Add(third);
    third.m_url = "changed";
    for (int i = 0; i < 40; ++i) list.Add(ConstData(std::to_string(i) + ", sha1:dd, http://h/more"));
    list.SetScanFlag();
    list.SetUtility(1);
    ASSERT_EQ(list.GetCount(), 43u);

    DownloadList copy(list);
    list.Reset();
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_FALSE(list.GetScanFlag());
    EXPECT_TRUE(copy.GetScanFlag());
    ASSERT_EQ(copy.GetCount(), 43u);
    EXPECT_STREQ(copy.GetDownloadFileInfo(0).m_url, "http://h/one");
    EXPECT_FALSE(copy.GetDownloadFileInfo(0).m_utility);
    EXPECT_STREQ(copy.GetDownloadFileInfo(1).m_url, "http://h/two");
    EXPECT_STREQ(copy.GetDownloadFileInfo(1).GetName(), "second");
    EXPECT_TRUE(copy.GetDownloadFileInfo(1).m_utility);
    EXPECT_FALSE(copy.GetDownloadFileInfo(1).m_required);
    EXPECT_STREQ(copy.GetDownloadFileInfo(2).m_url, "http://h/three");
    EXPECT_STREQ(copy.GetDownloadFileInfo(42).m_size, "39");

    list = copy;
    copy.Reset();
    EXPECT_EQ(list.GetCount(), 43u);
    EXPECT_TRUE(list.GetScanFlag());
    EXPECT_STREQ(list.GetDownloadFileInfo(2).m_hash, "cc");
}

TEST(DownloadList, IndexPastTheEndIsRefused) {
    DownloadList list = ListOf({{"1", true}});
    EXPECT_NO_THROW(list.GetDownloadFileInfo(0));
    EXPECT_THROW(list.GetDownloadFileInfo(1), IndexError);
    EXPECT_THROW(list.SetUtility(1), IndexError);
    EXPECT_THROW(DownloadList().GetDownloadFileInfo(0), IndexError);
}

}  // namespace
