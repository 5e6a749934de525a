/*
 * Checks a list that is read through a cursor of its own: ResetEnum puts it at the start, IsNext
 * asks whether an item is left, and GetNext returns that item and steps on. Reading past the end
 * throws. The sort tests pass comparison functions that return a negative, zero or positive
 * number, and check that equal items keep their order and that the list can still be appended to
 * and read afterwards.
 */
#include "foundation/containers/ListPL.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// Moves the list's own cursor, even though the list is const, and leaves it at the end. A caller
// halfway through its own walk would lose its place.
template <typename T>
std::vector<T> Contents(const ListPL<T>& list) {
    std::vector<T> items;
    for (list.ResetEnum(); list.IsNext();) items.push_back(list.GetNext());
    return items;
}

TEST(ListPLTest, AppendEnumerateAndWalkOffTheEnd) {
    ListPL<std::string> list;
    EXPECT_EQ(list.GetLength(), 0);
    list.ResetEnum();
    EXPECT_FALSE(list.IsNext());
    EXPECT_THROW(list.GetNext(), NoMoreItemsException);
    list.Append("a");
    // Append returns a reference to the stored item, so the change below shows up in the list.
    std::string& b = list.Append("b");
    b += "!";
    EXPECT_EQ(list.GetLength(), 2);
    list.ResetEnum();
    EXPECT_EQ(list.GetNext(), "a");
    list.Append("c");  // the cursor stays where it is
    EXPECT_EQ(list.GetNext(), "b!");
    EXPECT_EQ(list.GetNext(), "c");
    EXPECT_FALSE(list.IsNext());
    // A try block rather than EXPECT_THROW, because the message and class name are checked too.
    try {
        list.GetNext();
        FAIL() << "no exception";
    } catch (const NoMoreItemsException& e) {
        EXPECT_STREQ(e.what(), "A ListPL iterator walked off the end of the list.");
        EXPECT_STREQ(e.ClassName(), "NoMoreItemsException");
    }
    EXPECT_EQ(Contents(list), (std::vector<std::string>{"a", "b!", "c"}));
    list.MakeEmpty();
    EXPECT_EQ(list.GetLength(), 0);
    // Works only if MakeEmpty also forgot the old last item.
    list.Append("again");
    EXPECT_EQ(Contents(list), std::vector<std::string>{"again"});
}

using Keyed = std::pair<int, int>;  // sort key, original position

// The subtraction cannot overflow with the small keys used here. The position is left out, so
// items with the same key compare as equal.
int ByKey(const Keyed& a, const Keyed& b) { return a.first - b.first; }
int AllEqual(const Keyed&, const Keyed&) { return 0; }

TEST(ListPLTest, SortIsStable) {
    // A fixed seed gives the same keys on every run.
    std::mt19937 random(7);
    for (int length : {0, 1, 2, 3, 4, 5, 7, 8, 16, 33, 100, 257}) {
        SCOPED_TRACE(length);
        ListPL<Keyed> list;
        std::vector<Keyed> expected;
        for (int i = 0; i < length; ++i) {
            // Only five keys, so longer lists have many ties. The position tells tied items apart,
            // and comparing whole pairs shows any that changed places.
            Keyed item{static_cast<int>(random() % 5), i};
            list.Append(item);
            expected.push_back(item);
        }
        std::stable_sort(expected.begin(), expected.end(),
                         [](const Keyed& a, const Keyed& b) { return a.first < b.first; });
        list.Sort(ByKey);
        EXPECT_EQ(Contents(list), expected);
        EXPECT_EQ(list.GetLength(), length);
        // If Sort left the old last item in charge of the end, this item would land in the wrong
        // place.
        list.Append({-1, -1});  // the last item is relinked properly
        EXPECT_EQ(Contents(list).back(), Keyed(-1, -1));
    }
}

TEST(ListPLTest, AllEqualKeepsOrderAndSortClearsTheCursor) {
    ListPL<Keyed> list;
    // Keys fall from 9 to 1 while positions rise, so sorting by key later reverses the list.
    for (int i = 0; i < 9; ++i) list.Append({9 - i, i});
    list.Sort(AllEqual);
    std::vector<Keyed> items = Contents(list);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(items[i].second, i);
    list.ResetEnum();
    list.GetNext();
    list.Sort(ByKey);
    // The cursor stood after the first of nine items. Sort drops that place, so a walk must begin
    // again with ResetEnum.
    EXPECT_FALSE(list.IsNext());
    list.ResetEnum();
    EXPECT_EQ(list.GetNext().first, 1);
}

TEST(ListPLTest, TwoItemsSwapOnlyWhenPositive) {
    ListPL<Keyed> list;
    list.Append({2, 0});
    list.Append({1, 1});
    // ByKey gives 2 - 1 = 1 here, so the items swap. The tied pair below gives 0 and must stay as
    // it is.
    list.Sort(ByKey);
    EXPECT_EQ(Contents(list), (std::vector<Keyed>{{1, 1}, {2, 0}}));
    ListPL<Keyed> tied;
    tied.Append({1, 0});
    tied.Append({1, 1});
    tied.Sort(ByKey);
    EXPECT_EQ(Contents(tied), (std::vector<Keyed>{{1, 0}, {1, 1}}));
}

}  // namespace
