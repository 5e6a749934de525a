// The running action on the main thread: action scripts run line by line
// through real content-index items and their notations, the failed-action
// constructor, the index renumbering and the outcome the destructor writes.
// Shell scripts, which run as children on a thread, are tested in
// ActiveActionThreadTest.
#include "actions/lifecycle/ActiveAction.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "actions/items/ActionStateBlock.h"
#include "actions/items/ActionStateFlags.h"
#include "foundation/bytes/ByteOrder.h"
#include "ActiveActionFixture.h"
#include "runtime/control/ControlManager.h"
#include "runtime/options/OptionsManager.h"

namespace activeaction {
namespace {

using CT = ActionShellParser::CommandType;

// Record offset of the action-state block.
constexpr size_t cBlock = 48;

uint16_t U16At(const NotationBuffer& record, size_t offset) {
    return static_cast<uint16_t>(record[offset] << 8 | record[offset + 1]);
}
int64_t I64At(const NotationBuffer& record, size_t offset) {
    uint64_t value = 0;
    for (size_t i = 0; i < 8; ++i) value = value << 8 | record[offset + i];
    return static_cast<int64_t>(value);
}

using ActiveActionTest = ActiveActionFixture;

TEST_F(ActiveActionTest, ConstructionBeginsATryAndMarksTheItemFailed) {
    NotationActionState before;
    before.flagWord = ActionStateFlags::cStateSet | ActionStateFlags::cOfferAccepted;
    before.stateCode = 6;
    before.tryCount = 2;
    before.runCount = 0;
    before.currentLine = 9;
    before.stopLine = 3;
    SetBlock(5, before);
    Item(5).SetBecameApplicable(true);

    const auto action = NewAction("// x\n", ActiveAction::ActionScriptType());
    const NotationActionState block = Block(5);
    EXPECT_EQ(block.flagWord, ActionStateFlags::cOfferAccepted | ActionStateFlags::cHandled);
    EXPECT_EQ(block.stateCode, 0);
    EXPECT_EQ(block.tryCount, 3);  // a first run counts a try
    EXPECT_EQ(block.runCount, 1);
    EXPECT_EQ(block.currentLine, 0);
    EXPECT_EQ(block.stopLine, 3);  // the last try's stop line stays until this one ends
    EXPECT_EQ(block.tryStart, cNow);
    EXPECT_TRUE(Item(5).Has(Notation::cFailed));
    EXPECT_TRUE(Item(5).Has(Notation::cFailedValid));
    EXPECT_FALSE(Item(5).Has(Notation::cBecameApplicable));
    EXPECT_EQ(OptionsManager::The().GetActiveActionId(), 77u);
    EXPECT_EQ(action->GetActionSite(), &m_site);
    EXPECT_EQ(action->GetOriginKestleId(), 5u);
    // The working directory is the site's folder while the action lives.
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(SiteFolder()));
}

// Action scripts end to end: how they end, the line reached and the
// outcome the notation shows once the action is gone.
TEST_F(ActiveActionTest, ActionScriptsRunToTheirEnd) {
    struct Case {
        const char* script;
        bool aborted;
        uint16_t line;
        CT postKind;
    };
    const Case cases[] = {
        // Every line passed: the line after the last.
        {"// one\r\n// two\r\n", false, 3, CT::NoCommand},
        // The else branch runs; the skipped line is counted too.
        {"if false\ncontinue if false\nelse\n// taken\nendif\n", false, 6, CT::NoCommand},
        // A failing command ends the action at its line.
        {"// one\ncontinue if false\n// never\n", true, 2, CT::NoCommand},
        {"if true\n// in\ncontinue if false\nendif\n", true, 3, CT::NoCommand},
        // A block error ends the action as failed.
        {"// one\nendif\n", true, 2, CT::NoCommand},
        // The last restart or shutdown wins.
        {"shutdown\nrestart\n", false, 3, CT::Restart},
        {"restart\nshutdown\n", false, 3, CT::Shutdown},
        // White space only: nothing to run.
        {"\r\n  \n", false, 2, CT::NoCommand},
        {"", false, 1, CT::NoCommand},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        {
            auto action = NewAction(c.script, ActiveAction::ActionScriptType());
            StepUntilFinishedOrWaiting(*action);
            ASSERT_TRUE(action->Finished());
            EXPECT_EQ(action->GetState(), ActiveAction::Ended);
            EXPECT_EQ(action->Aborted(), c.aborted);
            EXPECT_EQ(action->Line(), c.line);
            EXPECT_EQ(action->PostActionKind(), c.postKind);
            EXPECT_EQ(Block(5).currentLine, c.line);
        }
        const NotationActionState block = Block(5);
        EXPECT_FALSE(ActionStateBlock::IsStateSet(block));
        EXPECT_EQ(block.stateCode, 0);
        EXPECT_EQ(block.stopLine, c.line);
    }
}

TEST_F(ActiveActionTest, AnUnknownCommandLeavesDoWorkAsAnException) {
    auto action = NewAction("// one\nfrobnicate now\n", ActiveAction::ActionScriptType());
    TimeInterval budget;
    EXPECT_THROW(action->DoWork(budget), UnknownCommand);
    EXPECT_EQ(action->Line(), 2);
}

TEST_F(ActiveActionTest, AnUnsupportedContentTypeEndsWithBadlyFormed) {
    {
        auto action = NewAction("echo hi\n", MIMEType(MIMEType::cTextPlain));
        Item(5).SetFailed(false);
        TimeInterval budget;
        action->DoWork(budget);
        EXPECT_EQ(action->GetState(), ActiveAction::EndedWithStatus);
        EXPECT_EQ(action->Status(), 226);
        EXPECT_TRUE(action->Aborted());
        EXPECT_FALSE(action->Finished());
        EXPECT_TRUE(Item(5).Has(Notation::cFailed));
        action->DoWork(budget);
        EXPECT_TRUE(action->Finished());
    }
    const NotationActionState block = Block(5);
    EXPECT_TRUE(ActionStateBlock::IsStateSet(block));
    EXPECT_EQ(block.stateCode, 226);
}

TEST_F(ActiveActionTest, AStopRequestBetweenLinesLeavesTheActionRunning) {
    // The stop request cannot be taken back: asked in a child process.
    const int result = testsupport::RunInChild([this] {
        auto action = NewAction("// one\n// two\n", ActiveAction::ActionScriptType());
        ControlManager::The().SetStopRequest(1);
        TimeInterval budget;
        action->DoWork(budget);
        if (action->GetState() != ActiveAction::Running || action->Finished()) return 1;
        if (action->Line() != 1 || Block(5).currentLine != 1) return 2;
        action->DoWork(budget);
        if (action->GetState() != ActiveAction::Running || action->Line() != 2) return 3;
        action->DoWork(budget);
        if (action->GetState() != ActiveAction::Ended || action->Line() != 3 || action->Aborted()) return 4;
        return 0;
    });
    EXPECT_EQ(result, 0);
}

TEST_F(ActiveActionTest, UnsubscribeInASkippedBlockStillPutsTheDirectoryBack) {
    auto action = NewAction("if false\nunsubscribe\nendif\n", ActiveAction::ActionScriptType());
    ASSERT_EQ(std::filesystem::current_path(), std::filesystem::path(SiteFolder()));
    StepUntilFinishedOrWaiting(*action);
    EXPECT_TRUE(action->Finished());
    EXPECT_FALSE(action->Aborted());
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(m_startDirectory));
}

TEST_F(ActiveActionTest, TheFailedActionConstructorRecordsTheStatus) {
    // A leaf: the given line, a try begun.
    {
        ActiveAction action(77, At(5), 4, 213);
        EXPECT_TRUE(action.Aborted());
        EXPECT_EQ(action.GetState(), ActiveAction::EndedWithStatus);
        EXPECT_EQ(Block(5).currentLine, 4);
        EXPECT_EQ(Block(5).runCount, 1);
        EXPECT_TRUE(Item(5).Has(Notation::cFailed));
        EXPECT_EQ(OptionsManager::The().GetActiveActionId(), 77u);
        TimeInterval budget;
        action.DoWork(budget);
        EXPECT_TRUE(action.Finished());
    }
    NotationActionState leaf = Block(5);
    EXPECT_TRUE(ActionStateBlock::IsStateSet(leaf));
    EXPECT_EQ(leaf.stateCode, 213);
    EXPECT_EQ(leaf.stopLine, 4);

    // A group leader: its sub-action number stays the line, a group run
    // begins, and the manager records the leader's outcome.
    NotationActionState before;
    before.currentLine = 2;
    SetBlock(1, before);
    {
        ActiveAction action(78, At(1), 9, 215);
        EXPECT_EQ(action.Line(), 2);
        const NotationActionState block = Block(1);
        EXPECT_EQ(block.currentLine, 2);
        EXPECT_EQ(block.stopLine, ActionStateBlock::cRunStopLine);
        EXPECT_EQ(block.runCount, 1);
        EXPECT_EQ(block.tryStart, cNow);
        EXPECT_TRUE(Item(1).Has(Notation::cFailed));
    }
    const NotationActionState leader = Block(1);
    EXPECT_FALSE(ActionStateBlock::IsStateSet(leader));
    EXPECT_EQ(leader.stateCode, 0);
    EXPECT_EQ(leader.stopLine, ActionStateBlock::cRunStopLine);
}

TEST_F(ActiveActionTest, RemoveAdviceIndicesTellsWhetherTheItemWent) {
    struct Case {
        uint32_t first, last;
        bool gone;
        uint32_t index;
    };
    const uint32_t at = At(5);
    ASSERT_GE(at, 2u);
    const Case cases[] = {
        {at + 1, at + 3, false, at},  // behind the item: untouched
        {at, at + 1, true, at},       // the item itself
        {at - 1, at + 1, true, at},   // a run holding the item
        {at - 2, at, false, at - 2},  // in front: the item moves down
        {0, 1, false, at - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << ".." << c.last);
        SetBlock(5, NotationActionState());
        {
            ActiveAction action(77, at, 0, 213);
            EXPECT_EQ(action.RemoveAdviceIndices(c.first, c.last), c.gone);
            EXPECT_EQ(action.Index(), c.index);
        }
        // The record at a vanished item's index is another item's: no outcome lands there.
        if (c.gone) {
            EXPECT_EQ(Block(5).lastStateChange, Instant());
            EXPECT_NE(Block(5).stateCode, 213);
        }
    }
}

TEST_F(ActiveActionTest, TheDestructorWritesTheOutcomeFields) {
    NotationActionState before;
    before.flagWord = ActionStateFlags::cStateSet | ActionStateFlags::cRestartPending;
    before.stateCode = 6;
    before.distributionStart = Instant(123 * cSecond);
    SetBlock(5, before);
    struct Case {
        bool failedWithStatus;
        uint16_t flags;
        uint8_t code;
        uint16_t line;
    };
    const Case cases[] = {
        {true, ActionStateFlags::cStateSet, 215, 7},
        {false, 0, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failedWithStatus);
        SetBlock(5, before);
        if (c.failedWithStatus) {
            ActiveAction action(77, At(5), c.line, c.code);
        } else {
            auto action = NewAction("// a\n// b\n", ActiveAction::ActionScriptType());
            StepUntilFinishedOrWaiting(*action);
        }
        const NotationBuffer record = Packed(5);
        const uint16_t flagWord = U16At(record, cBlock);
        EXPECT_EQ(flagWord & ActionStateFlags::cStateSet, c.flags);
        EXPECT_NE(flagWord & ActionStateFlags::cRestartPending, 0);  // the other flags stay
        EXPECT_EQ(record[cBlock + 2], c.code);
        EXPECT_EQ(U16At(record, cBlock + 8), c.line);
        EXPECT_EQ(U16At(record, cBlock + 24), c.line);
        EXPECT_EQ(I64At(record, cBlock + 32), cNow.Microseconds());
        EXPECT_EQ(I64At(record, cBlock + 40), 0);
    }
}

}  // namespace
}  // namespace activeaction
