// The write-back of an evaluated action state and the sub-actions of a
// group, over a real content file merged into the content index: a group
// leader with two sub-actions and a leaf inside it that is no action, and a
// leaf action outside the group.
#include "actions/items/ActionStateWriteBack.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "actions/items/ActionStateBlock.h"
#include "actions/items/ActionStateFlags.h"
#include "actions/items/SubActions.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/notations/NotationCache.h"
#include "evaluation/notations/NotationFile.h"
#include "evaluation/notations/NotationHolder.h"
#include "evaluation/notations/NotationReference.h"
#include "evaluation/readers/MergeAdvisoryReceiver.h"
#include "runtime/storage/StoragePath.h"
#include "sites/Site.h"
#include "support/ContentIndexMerge.h"
#include "support/RuntimeStateOverrides.h"
#include "support/TestSupport.h"

namespace {

constexpr int64_t cSecond = 1000000;
// A date changed long before the test runs: a notation written by the test
// gets the real now instead.
const Instant cLongAgo(5 * cSecond);

std::string Action(uint64_t id) {
    return "Content-Type: multipart/related; boundary=R\r\nX-Kestle-Id: " + std::to_string(id) +
           "\r\n\r\n--R\r\nContent-Type: application/x-tavrel-itclient-action\r\n\r\nscript\r\n--R--\r\n";
}

// 1 the group leader, 2 and 4 its sub-actions, 3 a plain leaf of the group,
// 5 an action outside it.
const std::string cContent =
    "Content-Type: multipart/digest; boundary=TOP\r\n\r\n"
    "--TOP\r\nContent-Type: multipart/digest; boundary=G\r\nX-Kestle-Id: 1\r\n"
    "X-Action-Component-Type: Group Header\r\n\r\n"
    "--G\r\n" + Action(2) +
    "--G\r\nContent-Type: text/plain\r\nX-Kestle-Id: 3\r\n\r\nnotes\r\n"
    "--G\r\n" + Action(4) +
    "--G--\r\n"
    "--TOP\r\n" + Action(5) +
    "--TOP--\r\n";

class ActionStateWriteBackTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(
            StoragePath::SiteNotationLocation(StoragePath::SiteDataLocation(StoragePath::SiteAdviceLocation("S")))
                .FullPathName());
        testsupport::WriteWholeFile(m_dir / "g.zkm", cContent);
        m_file = std::make_unique<MessageFile>(&m_site, FileLocation((m_dir / "g.zkm").c_str()));
        m_file->SetFileMissing(false);
        ASSERT_TRUE(testsupport::MergeIntoContentIndex(*m_file, m_dir / "removed"));
        for (uint32_t i = 0; i < Index().GetLength(); ++i)
            if (Index()[i].Id() != 0) m_at[Index()[i].Id()] = i;
        ASSERT_EQ(m_at.size(), 5u);
        ASSERT_TRUE(Index().IsMultiActionGroupLeader(At(1)));
        ResetBlocks();
    }
    void TearDown() override {
        AdviceList::ReleaseAll();
        NotationCache::TheNotationCache().ReleaseAll();
        m_file.reset();
    }

    static AdviceList& Index() { return AdviceList::TheAdviceList(); }
    uint32_t At(uint64_t id) const { return m_at.at(id); }
    MessageLocation& Item(uint64_t id) { return Index().Record(At(id)); }

    Notation Stored(uint64_t id) {
        NotationReference notation(Item(id));
        return *notation;
    }
    // Every item as a new notation has it (flag, code 0, its kind kept),
    // changed long ago, so that a write shows in its date changed.
    void ResetBlocks() {
        for (const auto& [id, i] : m_at) {
            Store(id, ActionStateFlags::cStateSet, 0);
            NotationReference notation(Index()[i]);
            notation.SetMutable()->SetDateChanged(cLongAgo);
        }
    }
    void Store(uint64_t id, uint16_t flags, uint8_t code) {
        NotationReference notation(Item(id));
        NotationActionState& block = notation.SetMutable()->ActionState();
        block.flagWord = static_cast<uint16_t>((block.flagWord & ~ActionStateFlags::cStateSet) | flags);
        block.stateCode = code;
    }

    testsupport::TempDir m_dir;
    testsupport::StoragePathOverride m_storage{m_dir.Path()};
    testsupport::LogOverride m_log;
    Site m_site{"S", "http://relay.example/s"};
    std::unique_ptr<MessageFile> m_file;
    std::map<uint64_t, uint32_t> m_at;
};

constexpr uint16_t cSet = ActionStateFlags::cStateSet;

TEST_F(ActionStateWriteBackTest, SubActionsAreTheGroupsActionLeavesInOrder) {
    EXPECT_EQ(CountSubActions(At(1)), 2u);
    EXPECT_EQ(FindSubActionAdviceListIndex(At(1), 0), At(2));
    EXPECT_EQ(FindSubActionAdviceListIndex(At(1), 1), At(4));
    EXPECT_EQ(FindSubActionAdviceListIndex(At(1), 2), Index().GetLength());
    // The walk ends with the group: the action after it is no sub-action.
    EXPECT_EQ(CountSubActions(At(5)), 0u);
    EXPECT_EQ(FindSubActionAdviceListIndex(At(5), 0), Index().GetLength());
    // A leaf whose kind is not recorded yet is not counted.
    {
        NotationReference notation(Item(2));
        notation.SetMutable()->ActionState().flagWord &= static_cast<uint16_t>(~ActionStateFlags::cKindMask);
    }
    EXPECT_EQ(CountSubActions(At(1)), 1u);
    EXPECT_EQ(FindSubActionAdviceListIndex(At(1), 0), At(4));
}

struct WriteBackCase {
    const char* what;
    uint64_t item;
    // The stored flag bit and code of the item before.
    uint16_t storedFlag;
    uint8_t storedCode;
    bool stateSet;
    uint8_t code;
    // Sub-action 4's stored state before (2 always starts new: flag, code 0).
    uint16_t fourFlag;
    uint8_t fourCode;
    bool written;
    bool stampsTwo, stampsFour;
};

TEST_F(ActionStateWriteBackTest, AGroupLeaderHeldBackFromCodeZeroStampsItsSubActionsFirst) {
    const WriteBackCase cases[] = {
        {"leader held back from code 0", 1, cSet, 0, true, 3, 0, 0, true, true, true},
        {"leader held back from code 0 without a flag", 1, 0, 0, true, 6, 0, 0, true, true, true},
        {"a sub-action stamped already keeps its notation", 1, cSet, 0, true, 3, cSet, 8, true, true, false},
        {"a sub-action with code 8 but no flag is stamped", 1, cSet, 0, true, 3, 0, 8, true, true, true},
        {"leader already held back", 1, cSet, 2, true, 3, 0, 0, true, false, false},
        {"leader released", 1, cSet, 0, false, 0, 0, 0, true, false, false},
        {"leader unchanged", 1, cSet, 0, true, 0, 0, 0, false, false, false},
        {"leaf action held back from code 0", 5, cSet, 0, true, 3, 0, 0, true, false, false},
        {"leaf action released keeps the count byte", 5, cSet, 9, false, 4, 0, 0, true, false, false},
    };
    for (const WriteBackCase& c : cases) {
        SCOPED_TRACE(c.what);
        ResetBlocks();
        Store(c.item, c.storedFlag, c.storedCode);
        Store(4, c.fourFlag, c.fourCode);
        std::map<uint64_t, NotationActionState> before;
        for (const auto& [id, i] : m_at) before[id] = Stored(id).ActionState();

        EXPECT_EQ(WriteBackActionState(Item(c.item), At(c.item), c.stateSet, c.code), c.written);

        std::map<uint64_t, NotationActionState> expected = before;
        if (c.written) {
            const uint16_t others = static_cast<uint16_t>(before[c.item].flagWord & ~cSet);
            expected[c.item].flagWord = static_cast<uint16_t>(others | (c.stateSet ? cSet : 0));
            expected[c.item].stateCode = c.code;
        }
        for (uint64_t sub : {uint64_t{2}, uint64_t{4}}) {
            if (!(sub == 2 ? c.stampsTwo : c.stampsFour)) continue;
            expected[sub].flagWord |= cSet;
            expected[sub].stateCode = StoredCode(ActionStateCode::DependencyUnmet);
        }
        for (const auto& [id, i] : m_at) {
            SCOPED_TRACE(id);
            const Notation stored = Stored(id);
            EXPECT_EQ(stored.ActionState(), expected[id]);
            const bool writtenHere =
                (id == c.item && c.written) || (id == 2 && c.stampsTwo) || (id == 4 && c.stampsFour);
            EXPECT_EQ(stored.DateChanged() != cLongAgo, writtenHere);
        }
    }
}

TEST_F(ActionStateWriteBackTest, TheWrittenStateReachesTheNotationFile) {
    ASSERT_TRUE(WriteBackActionState(Item(1), At(1), true, 3));
    Index().FlushDirty(m_site);
    NotationCache::TheNotationCache().ReleaseAll();
    for (uint64_t id : {uint64_t{1}, uint64_t{2}, uint64_t{4}}) {
        SCOPED_TRACE(id);
        Notation stored;
        m_file->GetNotationFile().Read(stored, Item(id).IndexInFile());
        EXPECT_TRUE(ActionStateBlock::IsStateSet(stored.ActionState()));
        EXPECT_EQ(stored.ActionState().stateCode, id == 1 ? 3 : 8);
    }
    Notation plain;
    m_file->GetNotationFile().Read(plain, Item(3).IndexInFile());
    EXPECT_EQ(plain.ActionState().stateCode, 0);
}

}  // namespace
