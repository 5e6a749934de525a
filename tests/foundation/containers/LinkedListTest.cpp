/*
 * Checks a doubly linked list whose links live in the elements, either in a base class or in
 * member nodes. The list does not own its elements: the tests hold them and link them by address.
 * A table of scripts covers each kind of change, with Order reading the result in both directions.
 * The other tests cover the empty list, membership of two lists, and what happens when an element
 * or the list is destroyed first.
 */
#include "foundation/containers/LinkedList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

// The node is the base class, so an Item can be in one list at a time.
struct Item : LinkNode<Item> {
    explicit Item(int i) : id(i) {}
    int id;
};

// Front to back, checking on the way that every back link mirrors its
// forward link and that Head and Tail are the ends.
std::vector<int> Order(const LinkedList<Item>& list) {
    std::vector<int> forward;
    for (Item* item : list) forward.push_back(item->id);
    std::vector<int> backward;
    // Tail equals End in an empty list, so the loop does not run there.
    for (LinkNode<Item>* node = list.Tail(); node != list.End(); node = node->Previous()) {
        // Holds for the last item too: its Next is End, whose Previous must lead back to it.
        EXPECT_EQ(node->Next()->Previous(), node);
        // Inserting at the front turns the backward walk round, so the two vectors can be compared
        // directly.
        backward.insert(backward.begin(), node->Value()->id);
    }
    EXPECT_EQ(forward, backward) << "the back links disagree with the forward links";
    EXPECT_EQ(list.IsEmpty(), forward.empty());
    // In an empty list Head and Tail are the end marker, not items, so there is no id to compare.
    if (!forward.empty()) {
        EXPECT_EQ(list.Head()->Value()->id, forward.front());
        EXPECT_EQ(list.Tail()->Value()->id, forward.back());
    }
    return forward;
}

// One step of a script: Append, Prepend, Remove, insert Before or After
// another item.
struct Step {
    // After is written 'F', since 'A' already stands for Append.
    char operation;
    int item;
    // Index of the neighbour, read only by 'B' and 'F'.
    int other = 0;
};

struct Row {
    const char* name;
    std::vector<Step> steps;
    std::vector<int> expected;
};

TEST(LinkedListTest, OrderAfterEveryKindOfChange) {
    // Linking a node that is already in the list moves it: with 0, 1, 2 in place, appending 0
    // gives 1, 2, 0. The edge cases are a node already at the end it is sent to, and a node that
    // is alone. Removing an unlinked node must do nothing.
    const Row rows[] = {
        {"append keeps arrival order", {{'A', 0}, {'A', 1}, {'A', 2}}, {0, 1, 2}},
        {"prepend reverses it", {{'P', 0}, {'P', 1}, {'P', 2}}, {2, 1, 0}},
        {"remove the only node", {{'A', 0}, {'R', 0}}, {}},
        {"remove the first node", {{'A', 0}, {'A', 1}, {'A', 2}, {'R', 0}}, {1, 2}},
        {"remove the last node", {{'A', 0}, {'A', 1}, {'A', 2}, {'R', 2}}, {0, 1}},
        {"remove a middle node", {{'A', 0}, {'A', 1}, {'A', 2}, {'R', 1}}, {0, 2}},
        {"remove twice, and a node never linked", {{'A', 0}, {'R', 0}, {'R', 0}, {'R', 1}}, {}},
        {"move the tail to the front", {{'A', 0}, {'A', 1}, {'A', 2}, {'P', 2}}, {2, 0, 1}},
        {"move a middle node to the front", {{'A', 0}, {'A', 1}, {'A', 2}, {'P', 1}}, {1, 0, 2}},
        {"move the head to the front", {{'A', 0}, {'A', 1}, {'P', 0}}, {0, 1}},
        {"move the head to the back", {{'A', 0}, {'A', 1}, {'A', 2}, {'A', 0}}, {1, 2, 0}},
        {"move the only node", {{'A', 0}, {'P', 0}, {'A', 0}}, {0}},
        {"insert before the tail", {{'A', 0}, {'A', 2}, {'B', 1, 2}}, {0, 1, 2}},
        {"insert after the head", {{'A', 0}, {'A', 1}, {'F', 2, 0}}, {0, 2, 1}},
        {"insert after the tail", {{'A', 0}, {'F', 1, 0}}, {0, 1}},
        {"relink a removed node", {{'A', 0}, {'A', 1}, {'R', 0}, {'A', 0}}, {1, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // New items for each row, so no links carry over. They are declared before the list and so
        // outlive it.
        std::array<Item, 3> items{Item(0), Item(1), Item(2)};
        LinkedList<Item> list;
        for (const Step& step : row.steps) {
            Item& item = items[step.item];
            switch (step.operation) {
            case 'A': list.Append(&item); break;
            case 'P': list.Prepend(&item); break;
            case 'R': item.RemoveFromList(); break;
            case 'B': item.InsertBefore(&items[step.other]); break;
            case 'F': item.InsertAfter(&items[step.other]); break;
            }
        }
        EXPECT_EQ(Order(list), row.expected);
        for (const Item& item : items) {
            // An item must report itself linked exactly when the row expects it in the list; this
            // catches a removed node that kept its old links.
            const bool listed = std::find(row.expected.begin(), row.expected.end(), item.id) != row.expected.end();
            EXPECT_EQ(item.IsLinked(), listed) << "item " << item.id;
        }
    }
}

TEST(LinkedListTest, AnEmptyListHasItsEndAtBothEnds) {
    LinkedList<Item> list;
    EXPECT_TRUE(list.IsEmpty());
    // The ends are End rather than null, so a loop that runs until End needs no special case for
    // an empty list.
    EXPECT_EQ(list.Head(), list.End());
    EXPECT_EQ(list.Tail(), list.End());
    EXPECT_TRUE(list.begin() == list.end());
}

TEST(LinkedListTest, AnUnlinkedNodeHasNoNeighbours) {
    Item item(0);
    EXPECT_FALSE(item.IsLinked());
    // Null marks a node outside any list; the last node of a list has End as its Next instead.
    EXPECT_EQ(item.Next(), nullptr);
    EXPECT_EQ(item.Previous(), nullptr);
}

// An element may sit in two lists at once through two member nodes; each
// list sees it by its own node, and leaving one leaves the other alone.
TEST(LinkedListTest, MemberNodesPutOneElementInTwoLists) {
    struct Job {
        explicit Job(int i) : id(i) {}
        int id;
        // Each node is given the job's address, because a member node cannot otherwise tell which
        // element Value should return.
        LinkNode<Job> all{this};
        LinkNode<Job> ready{this};
    };
    Job a(1), b(2);
    LinkedList<Job> all, ready;
    all.Append(&a.all);
    all.Append(&b.all);
    // Joined in the opposite order to the other list, so a mix-up of the two nodes would show.
    ready.Append(&b.ready);
    ready.Append(&a.ready);
    EXPECT_EQ(all.Head()->Value(), &a);
    EXPECT_EQ(ready.Head()->Value(), &b);
    // Acts on this one node, so the job stays in the other list.
    b.ready.RemoveFromList();
    EXPECT_EQ(ready.Head()->Value(), &a);
    EXPECT_EQ(ready.Tail()->Value(), &a);
    EXPECT_TRUE(b.all.IsLinked());
    std::vector<int> ids;
    for (Job* job : all) ids.push_back(job->id);
    EXPECT_EQ(ids, (std::vector<int>{1, 2}));
}

TEST(LinkedListTest, AnElementDestroyedWhileLinkedLeavesItsList) {
    Item first(0), last(2);
    LinkedList<Item> list;
    list.Append(&first);
    {
        // Owned by the inner block, so it is destroyed while it stands between first and last. Its
        // destructor must join those two, or both would be left pointing at freed memory.
        auto middle = std::make_unique<Item>(1);
        list.Append(middle.get());
        list.Append(&last);
        EXPECT_EQ(Order(list), (std::vector<int>{0, 1, 2}));
    }
    EXPECT_EQ(Order(list), (std::vector<int>{0, 2}));
}

TEST(LinkedListTest, AListDestroyedFirstLeavesItsNodesUnlinked) {
    Item a(0), b(1);
    {
        LinkedList<Item> list;
        list.Append(&a);
        list.Append(&b);
    }
    // The dying list has to reset its nodes. Otherwise appending b below would try to unlink it
    // from neighbours in a list that no longer exists.
    EXPECT_FALSE(a.IsLinked());
    EXPECT_FALSE(b.IsLinked());
    LinkedList<Item> again;
    again.Append(&b);
    EXPECT_EQ(Order(again), (std::vector<int>{1}));
}

TEST(LinkedListTest, ClearUnlinksEveryNodeAndTheListIsReusable) {
    Item a(0), b(1), c(2);
    LinkedList<Item> list;
    list.Append(&a);
    list.Append(&b);
    list.Clear();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_FALSE(a.IsLinked());
    EXPECT_FALSE(b.IsLinked());
    // After Clear, a new node and a formerly linked one both join; b stays out, so the order is 0,
    // 2.
    list.Append(&c);
    list.Prepend(&a);
    EXPECT_EQ(Order(list), (std::vector<int>{0, 2}));
}

// Moving a node from one list to another takes it out of the first.
TEST(LinkedListTest, LinkingIntoAnotherListMovesTheNode) {
    Item a(0), b(1);
    LinkedList<Item> first, second;
    first.Append(&a);
    first.Append(&b);
    // The first list is not named here: the node's own links are enough to take it out.
    second.Prepend(&a);
    EXPECT_EQ(Order(first), (std::vector<int>{1}));
    EXPECT_EQ(Order(second), (std::vector<int>{0}));
}

}  // namespace
