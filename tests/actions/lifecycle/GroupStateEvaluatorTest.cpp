// The group and sub-action state evaluation over real content: a group
// leader (a multipart/digest item with its group headers) and its
// sub-actions written into a content file and merged into the content
// index, their relevance, "activate-when" clauses and group constraints
// evaluated by our engine library, the action lock in a real configuration
// file. Each case checks the answer, what the evaluation gives out (the
// chosen sub-action's position, index and id, the run flags), the state
// codes on the leader's record and on the sub-actions' notations, the
// leader's sub-action counter and the held-back reason.
#include "actions/lifecycle/GroupStateEvaluator.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "actions/items/ActionData.h"
#include "actions/items/ActionGroupHeaderSet.h"
#include "actions/items/ActionGroupHeaderSetMaker.h"
#include "actions/items/ActionParameterTable.h"
#include "actions/items/ActionStateBlock.h"
#include "actions/items/ActionStateCode.h"
#include "actions/items/ActionStateFlags.h"
#include "actions/items/ReadActionGroup.h"
#include "sites/SiteServiceHooks.h"
#include "actions/lifecycle/ActionManager.h"
#include "actions/lifecycle/GroupActivationConstraint.h"
#include "actions/lifecycle/TestConstraint.h"
#include "actions/script/ActionSyntaxError.h"
#include "evaluation/content/AdviceListReceiver.h"
#include "evaluation/EvaluationHooks.h"
#include "evaluation/loading/RawInspectorEvaluator.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/notations/NotationCache.h"
#include "evaluation/notations/NotationReference.h"
#include "formats/url/URL.h"
#include "runtime/TestConfigFile.h"
#include "runtime/options/OptionsManager.h"
#include "sites/Notation.h"
#include "sites/Site.h"
#include "support/ActionItemText.h"
#include "support/ContentIndexMerge.h"
#include "support/EngineTestContext.h"
#include "support/RuntimeStateOverrides.h"
#include "support/TestSupport.h"

namespace {

using Code = ActionStateCode;
using Fields = testsupport::ActionFields;
namespace F = ActionStateFlags;

constexpr const char* cSiteUrl = "http://relay.example:52311/cgi-bin/bfgather.exe/updates";
constexpr const char* cActionSiteUrl = "http://relay.example:52311/cgi-bin/bfgather.exe/actionsite";
constexpr const char* cGoneUrl = "http://relay.example/gone";
constexpr uint64_t cLeaderId = 100;
constexpr uint64_t cFirstSubId = 101;
constexpr uint64_t cOutsideId = 200;
constexpr const char* cRed = "world \"color\" = \"red\"";
constexpr const char* cBlue = "world \"color\" = \"blue\"";

uint8_t C(Code code) { return StoredCode(code); }
uint32_t K(Code code) { return static_cast<uint32_t>(code); }

// The action-part fields every sub-action carries unless a case replaces
// them.
Fields Standard(uint64_t origin = 17) {
    return {{"Site-Context", cSiteUrl},
            {"Kestle-Context", std::to_string(origin)},
            {"Content-Type", "application/x-Kestle-Windows-Shell"}};
}
Fields With(Fields fields, const std::string& name, const std::string& value) {
    return testsupport::WithActionField(std::move(fields), name, value);
}

struct Sub {
    Sub(Fields f = Standard(), std::string s = "relay\r\n", std::string r = "", bool a = false)  // NOLINT: rows brace it
        : fields(std::move(f)), script(std::move(s)), relevance(std::move(r)), analysis(a) {}
    Fields fields;
    std::string script;
    std::string relevance;  // X-Relevant-When; none when empty
    bool analysis;          // a single-part analysis rather than an action
};
Sub Runnable() { return {}; }
Sub NotRelevant() { return {Standard(), "relay\r\n", cRed}; }
Sub ActivateWhen(const std::string& clause, uint64_t origin = 17) {
    return {With(Standard(origin), "Activate-When", clause)};
}
Sub Analysis() { return {{}, "", "", true}; }
Sub WithFields(Fields fields) { return {std::move(fields)}; }

struct Group {
    Group(std::vector<Sub> s, Fields h = {}, bool f = false)  // NOLINT: cases brace it
        : subs(std::move(s)), headers(std::move(h)), format70(f) {}
    std::vector<Sub> subs;
    Fields headers;  // the leader's group headers
    bool format70;
};

std::string SubItem(uint64_t id, const Sub& sub) {
    if (sub.analysis)
        return "Content-Type: application/x-tavrel-itclient-analysis\r\nX-Kestle-Id: " + std::to_string(id) +
               "\r\n\r\nq: true\r\n";
    const std::string header = sub.relevance.empty() ? "" : "X-Relevant-When: " + sub.relevance + "\r\n";
    return testsupport::ActionItemText(id, header, sub.fields, sub.script);
}

// The leader with its sub-actions, then one plain action outside the group.
std::string Content(const Group& group) {
    std::string leader = "Content-Type: multipart/digest; boundary=G\r\nX-Kestle-Id: " + std::to_string(cLeaderId) +
                         "\r\nX-Action-Component-Type: Group Header\r\n";
    if (group.format70) leader += "X-Tavrel-Minimum-Required-Client-Version: 7.0.0.0\r\n";
    for (const auto& [name, value] : group.headers) leader += name + ": " + value + "\r\n";
    leader += "\r\n";
    for (size_t i = 0; i < group.subs.size(); ++i) leader += "--G\r\n" + SubItem(cFirstSubId + i, group.subs[i]);
    leader += "--G--\r\n";
    return "Content-Type: multipart/digest; boundary=TOP\r\n\r\n--TOP\r\n" + leader + "--TOP\r\n" +
           SubItem(cOutsideId, Runnable()) + "--TOP--\r\n";
}

// Our engine with the computer's action lock for "action lock state".
class LockableContext : public testsupport::EngineTestContext, public InspectorActionLockContext {
public:
    bool CtxIsActionLocked() override { return locked; }
    bool locked = false;
};

struct Outcome {
    bool ready = false;
    uint16_t position = 0xFFFF;
    bool runBegins = false;
    bool endOfGroup = false;
    uint32_t runIndex = 0;
    uint64_t runId = 0;
};

class GroupStateEvaluatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::LoadBuiltEngine();
        m_context.SetWorld({{"color", "blue"}});
        AdviceListReceiver::context = &m_context;
        OptionsManager::The().ResetActionLockOmit();
        SetLock(false);
    }
    void TearDown() override {
        Unload();
        AdviceListReceiver::context = nullptr;
        OptionsManager::The().ResetActionLockOmit();
    }

    void Unload() {
        AdviceList::ReleaseAll();
        NotationCache::TheNotationCache().ReleaseAll();
        m_file.reset();
        m_at.clear();
    }
    // The group's content file merged into a fresh index, its group headers
    // read as taking an action reads them.
    void Load(const Group& group) {
        Unload();
        const std::string name = m_dir / ("g" + std::to_string(++m_files) + ".zkm");
        testsupport::WriteWholeFile(name, Content(group));
        m_file = std::make_unique<MessageFile>(&m_site, FileLocation(name.c_str()));
        m_file->SetFileMissing(false);
        ASSERT_TRUE(testsupport::MergeIntoContentIndex(*m_file, m_dir / "removed"));
        for (uint32_t i = 0; i < Index().GetLength(); ++i)
            if (Index()[i].Id() != 0) m_at[Index()[i].Id()] = i;
        ASSERT_EQ(m_at.size(), group.subs.size() + 2);
        ASSERT_TRUE(Index().IsMultiActionGroupLeader(At(cLeaderId)));
        ASSERT_EQ(Item(cLeaderId).Has(Notation::cActionContent70), group.format70);
        // The leader is listed as relevant, as every group the manager takes
        // is: its sub-actions are relevant only inside a relevant group.
        Item(cLeaderId).SetRelevant(true, At(cLeaderId), LogMessage::cEvaluated);
        // An item recorded as an action that is an analysis now: the group
        // still counts it among its sub-actions.
        for (size_t i = 0; i < group.subs.size(); ++i)
            if (group.subs[i].analysis) {
                NotationReference notation(Item(cFirstSubId + i));
                notation.SetMutable()->ActionState().flagWord |= F::cKindAction;
            }
        ActionGroupHeaderSetMaker maker;
        const Range<unsigned long>& range = Item(cLeaderId).GetRange();
        ReadActionGroup(m_file->Location(),
                        Range<uint32_t>{static_cast<uint32_t>(range.begin), static_cast<uint32_t>(range.end)},
                        maker(m_headers));
    }
    static AdviceList& Index() { return AdviceList::TheAdviceList(); }
    uint32_t At(uint64_t id) const { return m_at.at(id); }
    MessageLocation& Item(uint64_t id) { return Index().Record(At(id)); }
    Notation Stored(uint64_t id) {
        NotationReference notation(Item(id));
        return *notation;
    }
    NotationActionState Block(uint64_t id) {
        NotationReference notation(Item(id));
        return notation->ActionState();
    }
    void Change(uint64_t id, const std::function<void(NotationActionState&)>& change) {
        NotationReference notation(Item(id));
        change(notation.SetMutable()->ActionState());
    }
    // A run of the group under way, its counter at counter.
    void RunUnderWay(uint16_t counter) {
        Change(cLeaderId, [counter](NotationActionState& block) {
            block.stopLine = ActionStateBlock::cRunStopLine;
            block.currentLine = counter;
        });
    }
    void SetLock(bool locked) {
        m_config.Clear();
        if (locked) m_config.SetDatedSetting("__LockState", "true", "Mon, 01 Jun 2026 10:00:00 +0000");
        m_config.Write();
    }
    bool Pending(uint64_t id) const { return ActionManager::The().GetDownloadPendingList().Find(id) != nullptr; }

    Outcome Evaluate(ActionData& data, TestConstraint* constraint, bool continuation = false,
                     bool offerPending = false, uint64_t leader = cLeaderId) {
        Outcome out;
        out.ready = GroupStateEvaluator(ActionManager::The())
                        .EvaluateMultiActionState(At(leader), Item(leader), m_headers, data, continuation,
                                                  out.position, out.runBegins, out.endOfGroup, out.runIndex,
                                                  out.runId, constraint, offerPending);
        return out;
    }

    testsupport::TempDir m_dir;
    testsupport::StoragePathOverride m_storage{m_dir.Path()};
    testsupport::LogOverride m_log;
    testsupport::EMsgOverride m_emsg{100, m_dir / "events.txt"};
    testconfig::TestConfigFile m_config;
    LockableContext m_context;
    ActionManagerOverride m_manager;
    // Not an action site, so that the action lock applies to it.
    Site m_site{"Updates", URL(ConstData(cSiteUrl)), SiteType(), ""};
    std::unique_ptr<MessageFile> m_file;
    std::map<uint64_t, uint32_t> m_at;
    ActionGroupHeaderSet m_headers;
    int m_files = 0;
};

struct ChoiceRow {
    const char* name;
    std::vector<Sub> subs;
    int counter;  // the leader's counter with a run under way; -1: a new run
    bool ready;
    uint16_t position;  // the sub-action given out when one is reached
    bool endOfGroup;
    uint16_t counterAfter;
};

TEST_F(GroupStateEvaluatorTest, SubActionsAreEvaluatedInOrderAndTheChosenOneIsGivenOut) {
    const ChoiceRow rows[] = {
        {"the first of a new run", {Runnable(), Runnable()}, -1, true, 0, false, 0},
        {"a sub-action not relevant is skipped", {NotRelevant(), Runnable()}, -1, true, 1, false, 1},
        {"an analysis first is skipped", {Analysis(), Runnable()}, -1, true, 1, false, 1},
        {"a run under way goes on after the one taken last", {Runnable(), Runnable(), Runnable()}, 2, true, 1,
         false, 1},
        {"a run under way skips what is not relevant", {Runnable(), NotRelevant(), Runnable()}, 2, true, 2, false,
         2},
        {"a run under way past its last sub-action ends the group", {Runnable(), Runnable()}, 3, false, 0, true, 2},
        {"a new run without a relevant sub-action ends the group", {NotRelevant(), NotRelevant()}, -1, false, 0,
         true, 0},
    };
    for (const ChoiceRow& row : rows) {
        SCOPED_TRACE(row.name);
        Load({row.subs});
        if (row.counter >= 0) RunUnderWay(static_cast<uint16_t>(row.counter));
        ActionData data;
        TestConstraint constraint;
        const Outcome out = Evaluate(data, &constraint);
        EXPECT_EQ(out.ready, row.ready);
        EXPECT_EQ(out.runBegins, row.counter < 0);
        EXPECT_EQ(out.endOfGroup, row.endOfGroup);
        EXPECT_EQ(data.m_stateSet, 0);
        EXPECT_EQ(constraint.Kind(), 0u);
        EXPECT_EQ(Block(cLeaderId).currentLine, row.counterAfter);
        if (row.ready) {
            const uint64_t id = cFirstSubId + row.position;
            EXPECT_EQ(out.position, row.position);
            EXPECT_EQ(out.runIndex, At(id));
            EXPECT_EQ(out.runId, id);
            // The chosen sub-action's values are in the record.
            EXPECT_EQ(data.m_script, "relay\r\n");
            EXPECT_EQ(data.m_site, &m_site);
            EXPECT_EQ(data.m_originId, 17u);
        }
    }
}

TEST_F(GroupStateEvaluatorTest, AnItemThatIsNoGroupEndsWithoutACode) {
    Load({{Runnable()}});
    ActionData data;
    data.m_stateCode = 7;
    data.m_stateSet = 1;
    TestConstraint constraint;
    const Outcome out = Evaluate(data, &constraint, false, false, cOutsideId);
    EXPECT_FALSE(out.ready);
    EXPECT_FALSE(out.endOfGroup);
    // Nothing was decided: the record is as it came.
    EXPECT_EQ(data.m_stateCode, 7);
    EXPECT_EQ(data.m_stateSet, 1);
    EXPECT_EQ(constraint.Kind(), 0u);
}

struct LeaderRow {
    const char* name;
    Fields headers;
    bool format70;
    uint16_t flags;      // the leader's flag word before
    bool underWay;       // a run under way (counter 1)
    bool locked;         // the engine's "locked of action lock state"
    bool globalLock;     // the agent's action lock in the configuration
    bool ready;
    Code code;
    uint32_t kind;
    std::string clause;  // the constraint's clause; its site text for the console user test
    bool suppressed;
};

TEST_F(GroupStateEvaluatorTest, TheLeadersMarksAndConstraintsHoldANewRun) {
    const std::string leaderUrl = cSiteUrl;
    const LeaderRow rows[] = {
        {"nothing holds it", {}, false, F::cStateSet, false, false, false, true, Code::NoState, 0, "", false},
        {"a restart pending", {}, false, F::cRequiresRestart, false, false, false, false, Code::AwaitingRestart,
         K(Code::AwaitingRestart), "", false},
        {"a possible restart", {}, false, F::cMayRequireRestart, false, false, false, false,
         Code::AwaitingPossibleRestart, K(Code::AwaitingPossibleRestart), "", false},
        {"restart marks do not hold a run under way", {}, false, F::cRequiresRestart, true, false, false, true,
         Code::NoState, 0, "", false},
        {"activation false", {{"Action-Activation-Constraint", cRed}}, false, 0, false, false, false, false,
         Code::ActivationFalse, K(Code::ActivationFalse), cRed, true},
        {"the first false constraint decides",
         {{"Action-Activation-Constraint", cRed}, {"Action-Active-User-Requirement", "RequireUser"}}, false, 0, false,
         false, false, false, Code::ActivationFalse, K(Code::ActivationFalse), cRed, true},
        {"constraints do not hold a run under way", {{"Action-Activation-Constraint", cRed}}, false, 0, true, false,
         false, true, Code::NoState, 0, "", false},
        {"the user test in its relevance form", {{"Action-Active-User-Requirement", "RequireUser"}}, false, 0, false,
         false, false, false, Code::UserRequirementUnmet, K(Code::UserRequirementUnmet), "exists current user",
         true},
        {"the user test of a 7.0 group reads the console", {{"Action-Active-User-Requirement", "RequireUser"}}, true,
         0, false, false, false, false, Code::UserRequirementUnmet, K(Code::UserRequirementUnmet), "RequireUser",
         false},
        {"the lock state without locking-exempt", {}, false, 0, false, true, false, false, Code::LockedByRelevance,
         K(Code::LockedByRelevance), "(not locked of action lock state)", true},
        {"the lock state whatever locking-exempt says", {{"Locking-Exempt", "1"}}, false, 0, false, true, false,
         false, Code::LockedByRelevance, K(Code::LockedByRelevance), "(not locked of action lock state)", true},
        {"the global lock", {}, false, 0, false, false, true, false, Code::ActionLocked, K(Code::ActionLocked), "",
         false},
        {"the global lock whatever locking-exempt says", {{"Locking-Exempt", "1"}}, false, 0, true, false, true,
         false, Code::ActionLocked, K(Code::ActionLocked), "", false},
    };
    for (const LeaderRow& row : rows) {
        SCOPED_TRACE(row.name);
        Load({{Runnable()}, row.headers, row.format70});
        Change(cLeaderId, [&row](NotationActionState& block) { block.flagWord |= row.flags; });
        if (row.underWay) RunUnderWay(1);
        m_context.locked = row.locked;
        SetLock(row.globalLock);
        ActionData data;
        TestConstraint constraint;
        const Outcome out = Evaluate(data, &constraint);
        EXPECT_EQ(out.ready, row.ready);
        EXPECT_EQ(out.runBegins, !row.underWay);
        EXPECT_EQ(data.m_stateSet, row.code == Code::NoState ? 0 : 1);
        if (row.code != Code::NoState) {
            EXPECT_EQ(data.m_stateCode, C(row.code));
        }
        EXPECT_EQ(constraint.Kind(), row.kind);
        if (row.kind == 0) continue;
        EXPECT_EQ(constraint.ActionId(), cLeaderId);
        EXPECT_EQ(constraint.Suppressed(), row.suppressed);
        if (row.suppressed) {
            EXPECT_TRUE(constraint.HasClause());
            EXPECT_EQ(constraint.Clause(), row.clause);
            EXPECT_EQ(constraint.SiteURL(), leaderUrl);
        } else if (row.code == Code::UserRequirementUnmet) {
            EXPECT_FALSE(constraint.HasClause());
            EXPECT_EQ(constraint.SiteURL(), row.clause);
        }
        // No sub-action was looked at.
        EXPECT_FALSE(Block(cFirstSubId).stateCode == C(Code::ActivationFalse));
    }
}

TEST_F(GroupStateEvaluatorTest, SubActionsSkippedByActivationHoldTheRunWithTheirClauses) {
    Load({{ActivateWhen(cRed, 41), NotRelevant(),
           WithFields(With(With(Standard(42), "Activate-When", "world \"color\" = \"green\""), "Site-Context",
                           cGoneUrl))}});
    ActionData data;
    TestConstraint constraint;
    const Outcome out = Evaluate(data, &constraint);
    EXPECT_FALSE(out.ready);
    EXPECT_FALSE(out.endOfGroup);
    EXPECT_EQ(data.m_stateSet, 1);
    EXPECT_EQ(data.m_stateCode, C(Code::ActivationFalse));
    // Each sub-action skipped by its activation carries code 1; the one
    // that is not relevant is left alone.
    for (uint64_t id : {cFirstSubId, cFirstSubId + 2}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(ActionStateBlock::IsStateSet(Block(id)));
        EXPECT_EQ(Block(id).stateCode, C(Code::ActivationFalse));
    }
    EXPECT_NE(Block(cFirstSubId + 1).stateCode, C(Code::ActivationFalse));

    ASSERT_EQ(constraint.Kind(), K(Code::ActivationFalse));
    EXPECT_EQ(constraint.ActionId(), cLeaderId);
    const GroupActivationConstraint* group = constraint.GroupActivation();
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->GetSubActionCount(), 2u);
    EXPECT_EQ(group->GetKestleContext(0), 41u);
    EXPECT_EQ(group->GetSubActionOffset(0), At(cFirstSubId) - At(cLeaderId));
    EXPECT_EQ(group->GetSiteContext(0), cSiteUrl);
    EXPECT_EQ(group->GetRelevanceExpression(0), cRed);
    EXPECT_EQ(group->GetKestleContext(1), 42u);
    EXPECT_EQ(group->GetSubActionOffset(1), At(cFirstSubId + 2) - At(cLeaderId));
    EXPECT_EQ(group->GetSiteContext(1), cGoneUrl);
    EXPECT_EQ(group->GetRelevanceExpression(1), "world \"color\" = \"green\"");

    // Under way, the same skips end the group without a code.
    Load({{ActivateWhen(cRed, 41), ActivateWhen(cRed, 42)}});
    RunUnderWay(1);
    ActionData underWay;
    TestConstraint none;
    const Outcome ended = Evaluate(underWay, &none);
    EXPECT_FALSE(ended.ready);
    EXPECT_TRUE(ended.endOfGroup);
    EXPECT_EQ(underWay.m_stateSet, 0);
    EXPECT_EQ(none.Kind(), 0u);
    EXPECT_EQ(Block(cFirstSubId + 1).stateCode, C(Code::ActivationFalse));
    EXPECT_EQ(Block(cLeaderId).currentLine, 2);
}

TEST_F(GroupStateEvaluatorTest, ElevenDistinctActivationTextsOverflowTheConstraint) {
    for (const uint32_t count : {10u, 11u}) {
        SCOPED_TRACE(count);
        std::vector<Sub> subs;
        for (uint32_t i = 0; i < count; ++i)
            subs.push_back(ActivateWhen("world \"color\" = \"red" + std::to_string(i) + "\"", 50 + i));
        Load({subs});
        ActionData data;
        TestConstraint constraint;
        EXPECT_FALSE(Evaluate(data, &constraint).ready);
        EXPECT_EQ(data.m_stateSet, 1);
        EXPECT_EQ(data.m_stateCode, C(Code::ActivationFalse));
        if (count == 11) {
            // Not kept: the group is evaluated again on the next pass.
            EXPECT_EQ(constraint.Kind(), 0u);
            EXPECT_EQ(constraint.GroupActivation(), nullptr);
            continue;
        }
        EXPECT_EQ(constraint.Kind(), K(Code::ActivationFalse));
        const GroupActivationConstraint* group = constraint.GroupActivation();
        ASSERT_NE(group, nullptr);
        ASSERT_EQ(group->GetSubActionCount(), count);
        EXPECT_EQ(group->GetRelevanceExpression(9), "world \"color\" = \"red9\"");
        EXPECT_EQ(group->GetKestleContext(9), 59u);
        // The scan's re-test finds each sub-action from the leader: the
        // group waits until one of the clauses holds.
        EXPECT_TRUE(constraint.StillConstrained(Stored(cLeaderId), At(cLeaderId)));
        m_context.SetWorld({{"color", "red7"}});
        RawInspectorEvaluator::Clear_Inspector_Caches(&m_context);
        EXPECT_FALSE(constraint.StillConstrained(Stored(cLeaderId), At(cLeaderId)));
        m_context.SetWorld({{"color", "blue"}});
        RawInspectorEvaluator::Clear_Inspector_Caches(&m_context);
    }
}

Instant gServerDate;
uint32_t gRandom = 0x7FFFFFFF;
Instant ServerDate() { return gServerDate; }
uint32_t Random(const Site&) { return gRandom; }

TEST_F(GroupStateEvaluatorTest, TheGroupsDistributionPeriodDelaysOnlyTheStartOfARun) {
    HookOverride<EvaluationHooks> evaluation;
    evaluation.Hooks().ApparentServerDate = ServerDate;
    HookOverride<SiteServiceHooks> random;
    random.Hooks().RandomNumber = Random;
    gServerDate = Instant(int64_t{1700000000} * 1000000);
    for (const bool underWay : {false, true}) {
        SCOPED_TRACE(underWay ? "under way" : "a new run");
        Load({{Runnable()}, {{"Action-Distribution-Period", "10"}}});
        if (underWay) RunUnderWay(1);
        ActionData data;
        TestConstraint constraint;
        const Outcome out = Evaluate(data, &constraint);
        EXPECT_EQ(out.ready, underWay);
        if (underWay) {
            EXPECT_EQ(Block(cFirstSubId).distributionStart, Instant());
            continue;
        }
        EXPECT_EQ(data.m_stateCode, C(Code::AwaitingDistribution));
        EXPECT_EQ(Block(cFirstSubId).stateCode, C(Code::AwaitingDistribution));
        // The window is the sub-action's own.
        EXPECT_EQ(Block(cFirstSubId).distributionStart, gServerDate + TimeInterval::Seconds(600));
        EXPECT_EQ(Block(cLeaderId).distributionStart, Instant());
    }
}

TEST_F(GroupStateEvaluatorTest, A70SubActionIsSkippedByTheGroupsActivationInItsOwnContext) {
    Load({{Runnable(), Runnable()}, {{"Action-Activation-Constraint", cRed}}, true});
    RunUnderWay(1);
    ActionData data;
    TestConstraint constraint;
    const Outcome out = Evaluate(data, &constraint);
    EXPECT_FALSE(out.ready);
    EXPECT_TRUE(out.endOfGroup);
    EXPECT_EQ(Block(cFirstSubId).stateCode, C(Code::ActivationFalse));
    EXPECT_EQ(Block(cFirstSubId + 1).stateCode, C(Code::ActivationFalse));
}

struct StopRow {
    const char* name;
    Sub second;           // the sub-action after a runnable first one
    uint16_t flags;       // the second one's flag word bits before
    bool underWay;        // the run is under way at the second one
    bool actionSite;      // the manager knows the action site
    bool ready;
    uint8_t stateSet;
    Code code;
};

TEST_F(GroupStateEvaluatorTest, ASubActionThatStopsWritesItsStateAndMovesTheCounter) {
    Site actionSite{"ActionSite", URL(ConstData(cActionSiteUrl)), SiteType(), ""};
    const StopRow rows[] = {
        {"a non-shell type", WithFields(With(Standard(), "Content-Type", "application/x-Python")), 0, false, false,
         false, 1, Code::UnsupportedScriptType},
        {"an unknown site without an action site", WithFields(With(Standard(), "Site-Context", cGoneUrl)), 0, false,
         false, false, 1, Code::SiteNotSubscribed},
        {"an unknown site runs in the action site", WithFields(With(Standard(), "Site-Context", cGoneUrl)), 0, false,
         true, true, 0, Code::NoState},
        {"a restart it asked for", Runnable(), F::cRequiresRestart, false, false, false, 1, Code::AwaitingRestart},
        {"a restart it asked for, under way", Runnable(), F::cRequiresRestart, true, false, false, 1,
         Code::AwaitingRestart},
        {"a possible restart", Runnable(), F::cMayRequireRestart, false, false, false, 1,
         Code::AwaitingPossibleRestart},
        {"a possible restart does not hold a run under way", Runnable(), F::cMayRequireRestart, true, false, true, 0,
         Code::NoState},
        {"an empty script gives no code", {Standard(), ""}, 0, false, false, true, 0, Code::NoState},
        {"an empty script of any type", {With(Standard(), "Content-Type", "application/x-Python"), ""}, 0, false,
         false, true, 0, Code::NoState},
    };
    for (const StopRow& row : rows) {
        SCOPED_TRACE(row.name);
        ActionManager::The().SetActionSite(row.actionSite ? &actionSite : nullptr);
        // The first sub-action is not relevant in a new run, taken already
        // in a run under way: either way the second one is evaluated.
        Load({{row.underWay ? Runnable() : NotRelevant(), row.second}});
        if (row.underWay) RunUnderWay(2);
        Change(cFirstSubId + 1, [&row](NotationActionState& block) { block.flagWord |= row.flags; });
        ActionData data;
        TestConstraint constraint;
        const Outcome out = Evaluate(data, &constraint);
        EXPECT_EQ(out.ready, row.ready);
        EXPECT_EQ(out.position, 1);
        EXPECT_EQ(out.runId, cFirstSubId + 1);
        EXPECT_EQ(data.m_stateSet, row.stateSet);
        const NotationActionState sub = Block(cFirstSubId + 1);
        if (row.ready) {
            EXPECT_EQ(Block(cLeaderId).currentLine, 1);
            if (row.actionSite) {
                EXPECT_EQ(data.m_site, &actionSite);
            }
            continue;
        }
        EXPECT_EQ(data.m_stateCode, C(row.code));
        EXPECT_TRUE(ActionStateBlock::IsStateSet(sub));
        EXPECT_EQ(sub.stateCode, C(row.code));
        EXPECT_EQ(Block(cLeaderId).currentLine, 2);
        EXPECT_FALSE(out.endOfGroup);
    }
    ActionManager::The().SetActionSite(nullptr);
}

TEST_F(GroupStateEvaluatorTest, AContinuationCopiesOnlyThePostActionValues) {
    Load({{Runnable()},
          {{"Post-Action-Shutdown", "restart 60"},
           {"Post-Action-UI-Shutdown-Allow-Cancel", "1"},
           {"Post-Action-UI-Shutdown-Postpone-Seconds", "30"},
           {"Post-Action-UI-Message-Title", "Done"},
           {"Post-Action-UI-Message-Text", "All%20done"},
           {"Action-UI-Remote-Consoles", "1"},
           {"Trivial-Action", "1"},
           {"Action-UI-Name", "Group"},
           {"Action-Activation-Constraint", cRed}}});
    Change(cLeaderId, [](NotationActionState& block) { block.flagWord |= F::cRequiresRestart; });
    ActionData data;
    TestConstraint constraint;
    const Outcome out = Evaluate(data, &constraint, true);
    EXPECT_TRUE(out.ready);
    EXPECT_EQ(data.m_stateSet, 0);
    EXPECT_EQ(MakeString(data.m_postActionShutdown.Text()), "restart 60");
    EXPECT_EQ(data.m_shutdownAllowCancel, 1u);
    EXPECT_EQ(data.m_shutdownPostponeSeconds, 30u);
    EXPECT_EQ(MakeString(data.m_postMessageTitle.Text()), "Done");
    EXPECT_EQ(MakeString(data.m_postMessageText.Text()), "All%20done");
    EXPECT_EQ(data.m_remoteConsoles, 1u);
    EXPECT_EQ(data.m_trivial, 1);
    EXPECT_EQ(data.m_uiName, "");
    EXPECT_EQ(data.m_script, "");
}

TEST_F(GroupStateEvaluatorTest, AnOfferPendingCopiesTheOfferAndReadsItsFlags) {
    const Fields offer = {{"Offer-UI-Category", "Updates"},
                          {"Offer-UI-Html", "<p>Offer</p>"},
                          {"Action-UI-Name", "Group"},
                          {"Action-UI-End-User-Group", "Staff"},
                          {"Action-UI-Remote-Consoles", "1"},
                          {"Action-Activation-Constraint", cRed}};
    Load({{Runnable()}, With(offer, "Action-UI-1", "1, 0 ,1")});
    ActionData data;
    TestConstraint constraint;
    const Outcome out = Evaluate(data, &constraint, false, true);
    EXPECT_TRUE(out.ready);
    EXPECT_EQ(data.m_stateSet, 0);
    EXPECT_EQ(data.m_offerCategory, "Updates");
    EXPECT_EQ(data.m_offerHtml, "<p>Offer</p>");
    EXPECT_EQ(data.m_uiName, "Group");
    EXPECT_EQ(data.m_endUserGroup, "Staff");
    EXPECT_EQ(data.m_remoteConsoles, 1u);
    EXPECT_EQ(data.m_uiGiven, 1);
    EXPECT_EQ(data.m_uiRequireUser, 1);
    EXPECT_EQ(data.m_uiPreview, 0);
    EXPECT_EQ(data.m_uiCancellable, 1);
    // The sub-actions wait for the offer to be taken up.
    EXPECT_EQ(out.runId, 0u);
    EXPECT_EQ(data.m_script, "");

    Load({{Runnable()}, With(offer, "Action-UI-1", "1,2,0")});
    ActionData malformed;
    EXPECT_FALSE(Evaluate(malformed, &constraint, false, true).ready);
    EXPECT_EQ(malformed.m_stateSet, 0);
    EXPECT_EQ(constraint.Kind(), 0u);
}

TEST_F(GroupStateEvaluatorTest, AKestleContextThatIsNoNumberIsASyntaxError) {
    Load({{WithFields(With(Standard(), "Kestle-Context", "17x"))}});
    ActionManager::The().AddToDownloadPendingList(cFirstSubId, ActionManager::cPendingDelay);
    ActionData data;
    data.m_stateCode = 7;
    data.m_stateSet = 1;
    TestConstraint constraint;
    EXPECT_THROW(Evaluate(data, &constraint), ActionSyntaxError);
    // The state from before is back and the sub-action left the list.
    EXPECT_EQ(data.m_stateCode, 7);
    EXPECT_EQ(data.m_stateSet, 1);
    EXPECT_FALSE(Pending(cFirstSubId));
}

TEST_F(GroupStateEvaluatorTest, SubActionValuesAreTakenOnlyWhereTheGroupsAreEmpty) {
    Fields fields = With(Standard(23), "Post-Action-Shutdown", "shutdown");
    fields = With(fields, "Post-Action-UI-Message-Title", "Sub title");
    fields = With(fields, "Post-Action-UI-Shutdown-Postpone-Seconds", "45");
    fields = With(fields, "Post-Action-UI-Shutdown-Allow-Cancel", "1");
    fields = With(fields, "Action-UI-Name", "Sub name");
    fields = With(fields, "Action-Parameter", "\"answer\" = \"42\"");
    fields = With(fields, "Action-Requires-Downloads", "0");
    fields = With(fields, "Action-Download-Prefetch", "1000, sha1:aa, http://relay.example/a");
    Load({{WithFields(fields)},
          {{"Post-Action-Shutdown", "restart 60"},
           {"Post-Action-UI-Shutdown-Postpone-Seconds", "30"},
           {"Action-UI-Name", "Group name"},
           {"Action-UI-Message-Text", "Group%20text"}}});
    ActionData data;
    data.m_parameters.Reset(new ActionParameterTable);
    TestConstraint constraint;
    ASSERT_TRUE(Evaluate(data, &constraint).ready);
    EXPECT_EQ(MakeString(data.m_postActionShutdown.Text()), "restart 60");
    EXPECT_EQ(data.m_shutdownPostponeSeconds, 30u);
    EXPECT_EQ(MakeString(data.m_postMessageTitle.Text()), "Sub title");
    EXPECT_EQ(data.m_shutdownAllowCancel, 1u);
    // The user-interface values are the group's alone.
    EXPECT_EQ(data.m_uiName, "Group name");
    EXPECT_EQ(data.m_description, "Group text");
    // Origin, site, script and parameters are the sub-action's.
    EXPECT_EQ(data.m_originId, 23u);
    EXPECT_EQ(MakeString(data.m_kestleContext.Text()), "23");
    EXPECT_EQ(MakeString(data.m_siteContext.Text()), cSiteUrl);
    EXPECT_EQ(MakeString(data.m_requiresDownloads.Text()), "0");
    EXPECT_EQ(data.m_script, "relay\r\n");
    ASSERT_EQ(data.m_downloads.GetCount(), 1u);
    EXPECT_STREQ(data.m_downloads.GetDownloadFileInfo(0).m_url.CString(), "http://relay.example/a");
    ASSERT_FALSE(data.m_parameters.IsNull());
    ConstData value;
    EXPECT_TRUE(data.m_parameters->Find(ConstData("answer"), value));
    EXPECT_EQ(MakeString(value), "42");
}

}  // namespace
