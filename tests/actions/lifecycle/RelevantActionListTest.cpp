// The action manager's relevant-action list: its order by (id, index)
// against an independent ordered set, one entry per pair, the in-list mark
// and the purge flag, entries that never move, the two cursors across
// removals, index removals and a report preparation, and the lookups over
// a real content index (an action site's file and a content site's file
// merged as the agent merges them), with their errors.
#include "actions/lifecycle/ActionManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "actions/items/ActionStateCode.h"
#include "actions/lifecycle/RelevantActionList.h"
#include "evaluation/content/MessageLocation.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/notations/NotationCache.h"
#include "evaluation/notations/NotationHolder.h"
#include "evaluation/readers/MergeAdvisoryReceiver.h"
#include "runtime/control/ControlManager.h"
#include "runtime/storage/StoragePath.h"
#include "sites/Notation.h"
#include "sites/Site.h"
#include "support/ContentIndexMerge.h"
#include "support/ContentItems.h"
#include "support/RuntimeStateOverrides.h"
#include "support/TestSupport.h"

namespace {

using Pair = std::pair<uint64_t, uint32_t>;  // (id, index): the list's order
using Listed = std::vector<Pair>;

ActionManager& Manager() { return ActionManager::The(); }
RelevantActionList& TheList() { return Manager().GetRelevantActionList(); }

Listed Entries() {
    Listed listed;
    for (const RelevantActionItem& entry : TheList()) listed.emplace_back(entry.ActionId(), entry.Index());
    return listed;
}
// The entry under a cursor; {0, 0xFFFFFFFF} at the end.
Pair At(RelevantActionList::iterator cursor) {
    if (cursor == TheList().end()) return {0, 0xFFFFFFFFu};
    return {cursor->ActionId(), cursor->Index()};
}
constexpr Pair cEnd{0, 0xFFFFFFFFu};

RelevantActionList::iterator Entry(uint64_t id, uint32_t index) { return TheList().Find(index, id); }

// A held-back reason in the entry, to see whether a call purged it.
void HoldBack(RelevantActionItem& entry) {
    entry.m_constraint.FillWithClause(static_cast<uint32_t>(ActionStateCode::ActivationFalse), entry.ActionId(),
                                      "http://relay.example/s", "false");
}

// Items outside the content index: the list takes any position.
class RelevantActionListTest : public ::testing::Test {
protected:
    MessageLocation& Item(size_t i) { return m_items[i]; }
    void Add(size_t item, uint32_t index, bool purge = false) { Manager().AddRelevantAction(Item(item), index, purge); }
    // (2,1) (5,2) (5,4) (7,6) (2^63,7) (2^64-1,9).
    void ListSix() {
        Add(2, 1);
        Add(0, 2);
        Add(1, 4);
        Add(5, 6);
        Add(4, 7);
        Add(3, 9);
    }

    testsupport::TempDir m_dir;
    ActionManagerOverride m_manager;
    Site m_site{Stringy("S"), Stringy("http://relay.example/s"), true};
    // Ids by position: 0 and 1 share an id (a leader and its sub-action).
    testsupport::ContentItems m_items{m_dir / "items.zkm", &m_site,
                                      {{5, nullptr}, {5, nullptr}, {2, nullptr}, {0xFFFFFFFFFFFFFFFFull, nullptr},
                                       {0x8000000000000000ull, nullptr}, {7, nullptr}}};
};

TEST_F(RelevantActionListTest, OrderedByIdThenIndexAndEachPairOnce) {
    // A fixed random sequence against an ordered set of the same pairs;
    // the ids include ones with the top bit set (unsigned order).
    std::mt19937 random(43);
    std::set<Pair> oracle;
    std::map<Pair, const RelevantActionItem*> where;
    for (int step = 0; step < 400; ++step) {
        const size_t item = random() % 6;
        const uint32_t index = random() % 9;
        Add(item, index);
        const Pair pair{Item(item).Id(), index};
        oracle.insert(pair);
        EXPECT_TRUE(Item(item).TransientFlags() & MessageLocation::cInRelevantActionList);
        // Entries never move while listed, however many come after them.
        const RelevantActionItem* entry = &*Entry(pair.first, pair.second);
        if (where.count(pair)) {
            EXPECT_EQ(where[pair], entry);
        }
        where[pair] = entry;
    }
    EXPECT_EQ(Entries(), Listed(oracle.begin(), oracle.end()));
}

TEST_F(RelevantActionListTest, ALeaderAndItsSubActionInIndexOrder) {
    Add(1, 8);
    Add(0, 3);
    Add(2, 9);
    Add(1, 8);
    EXPECT_EQ(Entries(), (Listed{{2, 9}, {5, 3}, {5, 8}}));
    EXPECT_EQ(Entry(5, 3)->m_constraint.Kind(), 0u);
    EXPECT_FALSE(Entry(5, 3)->m_awaitingReply || Entry(5, 3)->m_runNow || Entry(5, 3)->m_filterSatisfied);
    EXPECT_EQ(Entry(5, 3)->GroupHeaders(), nullptr);
}

TEST_F(RelevantActionListTest, ThePurgeFlagAndThePurgeByIndex) {
    Add(0, 3);
    Add(2, 3);  // another id at the same index
    HoldBack(*Entry(5, 3));
    HoldBack(*Entry(2, 3));
    Item(0).SetTransient(MessageLocation::cInRelevantActionList, false);
    // Listed already: only the mark, the reason kept...
    Add(0, 3, false);
    EXPECT_TRUE(Item(0).TransientFlags() & MessageLocation::cInRelevantActionList);
    EXPECT_EQ(Entry(5, 3)->m_constraint.Kind(), 1u);
    // ... unless the purge flag says it is stale.
    Add(0, 3, true);
    EXPECT_EQ(Entry(5, 3)->m_constraint.Kind(), 0u);
    EXPECT_FALSE(Entry(5, 3)->m_constraint.HasClause());
    EXPECT_EQ(TheList().size(), 2u);

    // By index: the first entry with it (id 2 comes first), only that one.
    HoldBack(*Entry(5, 3));
    Manager().PurgeActivationConstraintOptimization(3);
    EXPECT_EQ(Entry(2, 3)->m_constraint.Kind(), 0u);
    EXPECT_EQ(Entry(5, 3)->m_constraint.Kind(), 1u);
    Manager().PurgeActivationConstraintOptimization(4);  // none: nothing
    EXPECT_EQ(Entry(5, 3)->m_constraint.Kind(), 1u);
}

TEST_F(RelevantActionListTest, CopiesTakeTheHeadersButNotTheReason) {
    RelevantActionItem entry(4, 9);
    entry.m_awaitingReply = true;
    entry.m_filterSatisfied = true;
    entry.m_filterTime = Instant(77);
    entry.m_postActionMessageTitle = "Done";
    entry.SetGroupHeaders(std::make_unique<ActionGroupHeaderSet>());
    HoldBack(entry);
    const RelevantActionItem copy(entry);
    EXPECT_EQ(copy.Index(), 4u);
    EXPECT_EQ(copy.ActionId(), 9u);
    EXPECT_TRUE(copy.m_awaitingReply && copy.m_filterSatisfied);
    EXPECT_FALSE(copy.m_runNow);
    EXPECT_EQ(copy.m_filterTime, Instant(77));
    ASSERT_NE(copy.GroupHeaders(), nullptr);
    EXPECT_NE(copy.GroupHeaders(), entry.GroupHeaders());  // a copy of its own
    EXPECT_EQ(copy.m_constraint.Kind(), 0u);
    EXPECT_EQ(copy.m_postActionMessageTitle, "");
}

TEST_F(RelevantActionListTest, RemovalsMoveTheCursorsOnToTheNextEntry) {
    ListSix();
    RelevantActionList& list = TheList();
    list.ScanCursor() = Entry(5, 4);
    list.SavedCursor() = Entry(5, 4);
    // Removing another entry leaves both where they are.
    list.Remove(Entry(2, 1));
    EXPECT_EQ(At(list.ScanCursor()), (Pair{5, 4}));
    EXPECT_EQ(At(list.SavedCursor()), (Pair{5, 4}));
    // Removing theirs moves both on.
    EXPECT_EQ(At(list.Remove(Entry(5, 4))), (Pair{7, 6}));
    EXPECT_EQ(At(list.ScanCursor()), (Pair{7, 6}));
    EXPECT_EQ(At(list.SavedCursor()), (Pair{7, 6}));
    // The last entry: to the end.
    list.SavedCursor() = Entry(0xFFFFFFFFFFFFFFFFull, 9);
    list.Remove(Entry(0xFFFFFFFFFFFFFFFFull, 9));
    EXPECT_EQ(At(list.SavedCursor()), cEnd);
    EXPECT_EQ(At(list.ScanCursor()), (Pair{7, 6}));

    // The manager's removal clears the mark only when asked to and only for
    // a position inside the content index (empty here).
    Manager().RemoveRelevantAction(Entry(7, 6), true);
    EXPECT_EQ(At(list.ScanCursor()), (Pair{0x8000000000000000ull, 7}));
    EXPECT_EQ(Entries(), (Listed{{5, 2}, {0x8000000000000000ull, 7}}));

    // A new entry leaves the cursors on theirs; clearing puts both at the end.
    Add(2, 1);
    EXPECT_EQ(At(list.ScanCursor()), (Pair{0x8000000000000000ull, 7}));
    Manager().ClearRelevantActionList();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(At(list.ScanCursor()), cEnd);
    EXPECT_EQ(At(list.SavedCursor()), cEnd);
}

TEST_F(RelevantActionListTest, RemoveAdviceIndicesDropsTheRunAndShiftsTheRest) {
    ListSix();
    for (uint64_t id : {5ull, 7ull, 2ull}) Manager().AddToDownloadPendingList(id, ActionManager::cPendingDelay);
    RelevantActionList& list = TheList();
    list.ScanCursor() = Entry(5, 4);
    list.SavedCursor() = Entry(7, 6);
    // Records 4 to 6 went: (5,4) and (7,6) leave, 7 and 9 become 4 and 6.
    Manager().RemoveAdviceIndices(4, 7);
    EXPECT_EQ(Entries(), (Listed{{2, 1}, {5, 2}, {0x8000000000000000ull, 4}, {0xFFFFFFFFFFFFFFFFull, 6}}));
    EXPECT_EQ(At(list.ScanCursor()), (Pair{0x8000000000000000ull, 4}));
    EXPECT_EQ(At(list.SavedCursor()), (Pair{0x8000000000000000ull, 4}));
    // Their downloads are no longer awaited; the others' still are.
    EXPECT_EQ(Manager().GetDownloadPendingList().Find(7), nullptr);
    EXPECT_NE(Manager().GetDownloadPendingList().Find(2), nullptr);
    // The action's downloads went with (5,4), though (5,2) stays listed.
    EXPECT_EQ(Manager().GetDownloadPendingList().Find(5), nullptr);

    // An empty or reversed range changes nothing.
    Manager().RemoveAdviceIndices(3, 3);
    Manager().RemoveAdviceIndices(5, 2);
    EXPECT_EQ(Entries().size(), 4u);
    // Everything from 0 on.
    Manager().RemoveAdviceIndices(0, 0xFFFFFFFFu);
    EXPECT_TRUE(TheList().empty());
    EXPECT_EQ(At(list.ScanCursor()), cEnd);
    EXPECT_EQ(At(list.SavedCursor()), cEnd);
}

TEST_F(RelevantActionListTest, AReportPreparationComesBackToAValidCursor) {
    ListSix();
    RelevantActionList& list = TheList();
    list.ScanCursor() = Entry(5, 4);
    // The preparation keeps the scan's place, scans from the start, and
    // entries it removes (the one kept among them) move the kept place on.
    list.SavedCursor() = list.ScanCursor();
    list.ScanCursor() = list.begin();
    list.Remove(Entry(2, 1));
    Manager().RemoveAdviceIndices(4, 5);  // (5,4)
    list.Remove(Entry(7, 5));             // (7,6) shifted to 5
    list.ScanCursor() = list.SavedCursor();
    EXPECT_EQ(At(list.ScanCursor()), (Pair{0x8000000000000000ull, 6}));
    // A high-priority scan starts over with both.
    Manager().SetScanForHighPriorityActions();
    EXPECT_EQ(At(list.ScanCursor()), (Pair{5, 2}));
    EXPECT_EQ(At(list.SavedCursor()), (Pair{5, 2}));
}

TEST_F(RelevantActionListTest, TheTestGuardSetsTheListAsideWithItsCursors) {
    Add(0, 2);
    Add(2, 1);
    TheList().ScanCursor() = Entry(5, 2);
    const RelevantActionItem* kept = &*Entry(5, 2);
    {
        ActionManagerOverride inner;
        EXPECT_TRUE(TheList().empty());
        EXPECT_EQ(At(TheList().ScanCursor()), cEnd);
        Add(3, 4);
        TheList().SavedCursor() = TheList().end();
    }
    EXPECT_EQ(Entries(), (Listed{{2, 1}, {5, 2}}));
    EXPECT_EQ(&*Entry(5, 2), kept);
    EXPECT_EQ(At(TheList().ScanCursor()), (Pair{5, 2}));
    EXPECT_EQ(At(TheList().SavedCursor()), cEnd);
}

TEST_F(RelevantActionListTest, LookupsOfTheEntryItself) {
    Add(0, 2);
    Add(1, 4);
    EXPECT_EQ(&Manager().FindRelevantActionInSet(4, 5), &*Entry(5, 4));
    EXPECT_THROW(Manager().FindRelevantActionInSet(3, 5), RelevantActionNotFound);
    EXPECT_THROW(Manager().FindRelevantActionInSet(2, 2), RelevantActionNotFound);
    try {
        Manager().FindRelevantActionInSet(9, 9);
        ADD_FAILURE();
    } catch (const RelevantActionNotFound& error) {
        EXPECT_STREQ(error.what(), "RelevantActionNotFound");
    }
}

// ---- lookups over the content index -----------------------------------------------

std::string Action(uint64_t id) {
    return "Content-Type: multipart/related; boundary=R\r\nX-Kestle-Id: " + std::to_string(id) +
           "\r\n\r\n--R\r\nContent-Type: application/x-tavrel-itclient-action\r\n\r\nscript\r\n--R--\r\n";
}

// 1 a group leader with the sub-action 2, then the leaves 5 and 6.
const std::string cActionContent =
    "Content-Type: multipart/digest; boundary=TOP\r\n\r\n"
    "--TOP\r\nContent-Type: multipart/digest; boundary=G\r\nX-Kestle-Id: 1\r\n"
    "X-Action-Component-Type: Group Header\r\n\r\n"
    "--G\r\n" + Action(2) + "--G--\r\n"
    "--TOP\r\n" + Action(5) +
    "--TOP\r\n" + Action(6) +
    "--TOP--\r\n";
// A content site's items with the same ids.
const std::string cOtherContent =
    "Content-Type: multipart/digest; boundary=TOP\r\n\r\n"
    "--TOP\r\n" + Action(5) + "--TOP\r\n" + Action(6) + "--TOP--\r\n";

class RelevantActionLookup : public ::testing::Test {
protected:
    void SetUp() override {
        Merge(m_contentSite, "content", cOtherContent);
        Merge(m_actionSite, "actions", cActionContent);
        for (uint32_t i = 0; i < Index().GetLength(); ++i) {
            const Site* site = Index()[i].GetSite();
            if (Index()[i].Id() != 0) m_at[{site == &m_actionSite, Index()[i].Id()}] = i;
        }
        ASSERT_EQ(m_at.size(), 6u);
        // The content site's items come first in the index, so the lookups
        // must pass them over.
        ASSERT_LT(At(false, 5), At(true, 5));
    }
    void TearDown() override {
        AdviceList::ReleaseAll();
        NotationCache::TheNotationCache().ReleaseAll();
        m_files.clear();
    }

    void Merge(Site& site, const std::string& name, const std::string& content) {
        const std::string folder = name + "-site";
        std::filesystem::create_directories(
            StoragePath::SiteNotationLocation(StoragePath::SiteDataLocation(StoragePath::SiteAdviceLocation(name.c_str())))
                .FullPathName());
        const std::string path = m_dir / (name + ".zkm");
        testsupport::WriteWholeFile(path, content);
        m_files.push_back(std::make_unique<MessageFile>(&site, FileLocation(path.c_str())));
        MessageFile& file = *m_files.back();
        file.SetFileMissing(false);
        ASSERT_TRUE(testsupport::MergeIntoContentIndex(file, m_dir / (folder + "-removed")));
    }

    static AdviceList& Index() { return AdviceList::TheAdviceList(); }
    uint32_t At(bool actionSite, uint64_t id) const { return m_at.at({actionSite, id}); }
    MessageLocation& Item(bool actionSite, uint64_t id) { return Index().Record(At(actionSite, id)); }
    void SetRelevant(bool actionSite, uint64_t id, bool relevant) {
        MessageLocation& item = Item(actionSite, id);
        item.PatchFlags(relevant ? (item.Flags() | Notation::cRelevant) : (item.Flags() & ~Notation::cRelevant));
    }
    void Announce(bool actionSite, uint64_t id) {
        Manager().AddRelevantAction(Item(actionSite, id), At(actionSite, id), false);
    }
    // With a stop requested (in a child: it cannot be taken back): the
    // lookups find nothing and the insertion walk stops at the first entry,
    // so id 6 goes before 5, and the pair of 5 listed already, now second,
    // is listed again in front.
    bool WalksStopped() {
        ControlManager::The().SetStopRequest(StopReason(1));
        bool ok = true;
        try {
            Manager().FindRelevantActionInSet(5);
            ok = false;
        } catch (const RelevantActionNotFound&) {
        }
        uint32_t index = 0;
        try {
            Manager().FindActionItemById(5, false, index);
            ok = false;
        } catch (const NoSuchAction&) {
        }
        Manager().AddRelevantAction(Item(true, 6), At(true, 6), false);
        Manager().AddRelevantAction(Item(true, 5), At(true, 5), false);
        std::vector<uint64_t> ids;
        for (const RelevantActionItem& entry : TheList()) ids.push_back(entry.ActionId());
        return ok && ids == std::vector<uint64_t>{5, 6, 5};
    }

    testsupport::TempDir m_dir;
    testsupport::StoragePathOverride m_storage{m_dir.Path()};
    testsupport::LogOverride m_log;
    ActionManagerOverride m_manager;
    Site m_actionSite{"actions", "http://relay.example/actions", true};
    Site m_contentSite{"content", "http://relay.example/content"};
    std::vector<std::unique_ptr<MessageFile>> m_files;
    std::map<std::pair<bool, uint64_t>, uint32_t> m_at;
};

TEST_F(RelevantActionLookup, FindRelevantActionInSetTakesOnlyRelevantActionsOfActionSites) {
    Announce(false, 5);
    Announce(true, 5);
    // Not relevant yet: nothing.
    EXPECT_THROW(Manager().FindRelevantActionInSet(5), RelevantActionNotFound);
    // The content site's item, though listed first and relevant, is no action.
    SetRelevant(false, 5, true);
    EXPECT_THROW(Manager().FindRelevantActionInSet(5), RelevantActionNotFound);
    SetRelevant(true, 5, true);
    EXPECT_EQ(Manager().FindRelevantActionInSet(5).Index(), At(true, 5));
    // A group leader counts.
    Announce(true, 1);
    SetRelevant(true, 1, true);
    EXPECT_EQ(Manager().FindRelevantActionInSet(1).Index(), At(true, 1));
    // An entry beyond the index (its records went) is passed over.
    SetRelevant(true, 6, true);
    Manager().AddRelevantAction(Item(true, 6), Index().GetLength() + 3, false);
    EXPECT_THROW(Manager().FindRelevantActionInSet(6), RelevantActionNotFound);
    uint32_t index = 0;
    EXPECT_THROW(Manager().FindActionItemById(6, true, index), NoSuchAction);
}

TEST_F(RelevantActionLookup, FindActionItemByIdListFirstThenTheOthersOfTheIndex) {
    uint32_t index = 0xFFFFFFFFu;
    // Nothing listed, not relevant: found by the walk of the index, which
    // passes the content site's item over.
    EXPECT_EQ(&Manager().FindActionItemById(6, false, index), &Item(true, 6));
    EXPECT_EQ(index, At(true, 6));
    EXPECT_THROW(Manager().FindActionItemById(6, true, index), NoSuchAction);
    // Relevant but not listed: the walk looks only at the others.
    SetRelevant(true, 6, true);
    EXPECT_THROW(Manager().FindActionItemById(6, false, index), NoSuchAction);
    Announce(true, 6);
    EXPECT_EQ(&Manager().FindActionItemById(6, true, index), &Item(true, 6));
    // Listed but no longer relevant: found from the list unless only
    // relevant ones count.
    SetRelevant(true, 6, false);
    index = 0;
    EXPECT_EQ(&Manager().FindActionItemById(6, false, index), &Item(true, 6));
    EXPECT_EQ(index, At(true, 6));
    EXPECT_THROW(Manager().FindActionItemById(6, true, index), NoSuchAction);
    // A sub-action is a leaf: found; an id no item has: nothing.
    EXPECT_EQ(&Manager().FindActionItemById(2, false, index), &Item(true, 2));
    try {
        Manager().FindActionItemById(99, false, index);
        ADD_FAILURE();
    } catch (const NoSuchAction& error) {
        EXPECT_STREQ(error.what(), "NoSuchAction");
    }
}

TEST_F(RelevantActionLookup, TheScanRemovalClearsTheMarkOfAnItemInTheIndex) {
    Announce(true, 5);
    Announce(true, 6);
    EXPECT_TRUE(Item(true, 5).TransientFlags() & MessageLocation::cInRelevantActionList);
    Manager().RemoveRelevantAction(TheList().Find(At(true, 5), 5), true);
    EXPECT_FALSE(Item(true, 5).TransientFlags() & MessageLocation::cInRelevantActionList);
    // Not an action after all: the mark stays.
    Manager().RemoveRelevantAction(TheList().Find(At(true, 6), 6), false);
    EXPECT_TRUE(Item(true, 6).TransientFlags() & MessageLocation::cInRelevantActionList);
    EXPECT_TRUE(TheList().empty());
}

// A stop request ends every walk.
TEST_F(RelevantActionLookup, AStopRequestEndsTheWalks) {
    Announce(true, 5);
    SetRelevant(true, 5, true);
    EXPECT_EXIT(std::_Exit(WalksStopped() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

}  // namespace
