#include "evaluation/loading/InspectorLibraryList.h"

#include <gtest/gtest.h>

namespace {

TEST(InspectorLibraryListTest, AppendsReadsAndDropsTheNewest) {
    InspectorLibraryList list;
    int a = 0;
    int b = 0;
    list.Append(nullptr, InspectorLibraryList::cHostApplicationName, FileLocation("/opt/agent"));
    list.Append(&a, "libEngine.so", FileLocation("/lib/libEngine.so"));
    list.Append(&b, "libX.so", FileLocation("/lib/Inspectors/libX.so"));
    ASSERT_EQ(list.Count(), 3u);
    EXPECT_EQ(list.Get(0).handle, nullptr);
    EXPECT_STREQ(list.Get(0).name.CString(), "HostApplication");
    EXPECT_EQ(list.Get(2).handle, &b);
    EXPECT_STREQ(list.Get(2).location.FullPathName(), "/lib/Inspectors/libX.so");
    EXPECT_THROW(list.Get(3), NoSuchInspectorLibrary);

    list.TruncateTo(InspectorLibraryList::cFirstInspectorIndex);
    EXPECT_EQ(list.Count(), 2u);
    list.TruncateTo(5);
    EXPECT_EQ(list.Count(), 2u);
    EXPECT_STREQ(list.Get(1).name.CString(), "libEngine.so");
    // Past the two in place the list grows without moving entries.
    const InspectorLibrary* first = &list.Get(0);
    for (int i = 0; i < 40; ++i) list.Append(nullptr, Stringy(i), FileLocation());
    EXPECT_EQ(&list.Get(0), first);
    EXPECT_STREQ(list.Get(41).name.CString(), "39");
}

}  // namespace
