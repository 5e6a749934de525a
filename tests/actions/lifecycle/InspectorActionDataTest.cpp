// The action records the inspectors read, over a real content file merged
// into the content index of an action site: a group leader with two
// sub-actions and a leaf inside it that is no action, and a leaf action
// outside the group. The records are compared byte by byte with the ones
// Python's struct packs (inspector_action_data.py) at the stated offsets;
// the bytes nobody writes keep the test's fill byte. The last tests ask our
// engine through the agent's context and hooks.
#include "actions/lifecycle/InspectorActionDataFiller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "actions/items/ActionParameterTable.h"
#include "actions/items/ActionStateFlags.h"
#include "actions/lifecycle/ActionManager.h"
#include "actions/lifecycle/ActiveAction.h"
#include "agent/hooks/EvaluationHooks.h"
#include "evaluation/content/AdviceListReceiver.h"
#include "evaluation/EvaluationHooks.h"
#include "evaluation/content/OriginKestleID.h"
#include "evaluation/loading/RawInspectorEvaluator.h"
#include "evaluation/context/TavrelContext.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/notations/NotationCache.h"
#include "evaluation/notations/NotationHolder.h"
#include "evaluation/notations/NotationReference.h"
#include "evaluation/readers/MergeAdvisoryReceiver.h"
#include "foundation/containers/ScopeExit.h"
#include "runtime/TestConfigFile.h"
#include "runtime/storage/StoragePath.h"
#include "sites/Site.h"
#include "support/ContentIndexMerge.h"
#include "support/AgentStateOverrides.h"
#include "support/EngineTestContext.h"
#include "support/RuntimeStateOverrides.h"
#include "support/SimulatedClock.h"
#include "support/TestSupport.h"

namespace {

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

constexpr uint8_t cFill = 0xAA;
constexpr uint16_t cKeep = ActionStateFlags::cKindMask;

// An action-state block from the fields a test names (the rest 0).
class State {
public:
    State() { m_block.flagWord = 0; }
    State& Flags(uint16_t v) {
        m_block.flagWord = v;
        return *this;
    }
    State& Code(uint8_t v) {
        m_block.stateCode = v;
        return *this;
    }
    State& UiError(uint8_t v) {
        m_block.uiErrorCode = v;
        return *this;
    }
    State& Tries(uint16_t v) {
        m_block.tryCount = v;
        return *this;
    }
    State& Runs(uint16_t v) {
        m_block.runCount = v;
        return *this;
    }
    State& Line(uint16_t v) {
        m_block.currentLine = v;
        return *this;
    }
    State& TryStart(int64_t v) {
        m_block.tryStart = Instant(v);
        return *this;
    }
    State& Stop(uint16_t v) {
        m_block.stopLine = v;
        return *this;
    }
    State& Changed(int64_t v) {
        m_block.lastStateChange = Instant(v);
        return *this;
    }
    const NotationActionState& Block() const { return m_block; }

private:
    NotationActionState m_block;
};

std::string Hex(const InspectorActionData& data) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&data);
    static const char* const cDigits = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < sizeof data; ++i) {
        text += cDigits[bytes[i] >> 4];
        text += cDigits[bytes[i] & 0xF];
    }
    return text;
}

// The record Python packs: the fields ("offset:format:value") over the fill
// byte.
std::string Golden(const std::vector<std::string>& fields) {
    std::vector<std::string> args = {"aa"};
    args.insert(args.end(), fields.begin(), fields.end());
    const testsupport::ProcessResult made = testsupport::RunPython("actions/lifecycle/inspector_action_data.py", args);
    EXPECT_EQ(made.exitCode, 0);
    return made.output.substr(0, made.output.find('\n'));
}

// Byte by byte, naming the first offset that differs.
void ExpectRecord(const InspectorActionData& data, const std::vector<std::string>& fields) {
    const std::string got = Hex(data), want = Golden(fields);
    ASSERT_EQ(want.size(), 256u);
    for (size_t i = 0; i < 128; ++i) {
        if (got.compare(2 * i, 2, want, 2 * i, 2) != 0) {
            ADD_FAILURE() << "byte " << i << ": " << got.substr(2 * i, 2) << ", wanted " << want.substr(2 * i, 2)
                          << "\n got  " << got << "\n want " << want;
            return;
        }
    }
}

InspectorActionData Filled() {
    InspectorActionData data;
    std::memset(&data, cFill, sizeof data);
    return data;
}

std::string Lookup() {
    return "120:Q:" + std::to_string(reinterpret_cast<uint64_t>(&ActionManager::LookupActionParameter));
}

class InspectorActionDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        InspectorActionDataFiller::ForgetLookups();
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
        for (const auto& [id, i] : m_at) {
            Block(id, State());
            Dates(id, 0, 0, 0);
        }
        Index().SetCurrentItemIndex(Index().GetLength());
    }
    void TearDown() override {
        AdviceList::ReleaseAll();
        NotationCache::TheNotationCache().ReleaseAll();
        m_file.reset();
        InspectorActionDataFiller::ForgetLookups();
    }

    static AdviceList& Index() { return AdviceList::TheAdviceList(); }
    static ActionManager& Manager() { return ActionManager::The(); }
    // A running action of the item id from the item originId, as TakeAction
    // hands it over (it begins a try on the item's notation); table's
    // ownership passes.
    std::unique_ptr<ActiveAction> Running(uint64_t id, uint64_t originId = 0, ActionParameterTable* table = nullptr) {
        return std::make_unique<ActiveAction>(id, At(id), ConstData(), ActiveAction::ActionScriptType(), &m_site,
                                              originId, table, DownloadConfiguration(), ActionShellParser::NoCommand,
                                              false, 0, false, DownloadList());
    }
    uint32_t At(uint64_t id) const { return m_at.at(id); }
    MessageLocation& Item(uint64_t id) { return Index().Record(At(id)); }

    // The item's whole action-state block; the flag word keeps the item's
    // kind bits.
    void Block(uint64_t id, const State& fields) {
        NotationActionState block = fields.Block();
        NotationReference notation(Item(id));
        NotationActionState& stored = notation.SetMutable()->ActionState();
        block.flagWord = static_cast<uint16_t>((stored.flagWord & cKeep) | (block.flagWord & ~cKeep));
        stored = block;
    }
    void Dates(uint64_t id, int64_t dateTrue, int64_t dateFalse, int64_t dateChanged) {
        NotationReference notation(Item(id));
        Notation* n = notation.SetMutable();
        n->SetDateTrue(Instant(dateTrue));
        n->SetDateFalse(Instant(dateFalse));
        n->SetDateChanged(Instant(dateChanged));
    }
    // Index-record flags only (what the filler reads of them).
    void AddFlags(uint64_t id, MessageFlags flags) { Item(id).PatchFlags(Item(id).Flags() | flags); }

    InspectorActionData ById(uint64_t id) {
        InspectorActionData data = Filled();
        EXPECT_TRUE(Manager().GetActionDataById(id, &data));
        return data;
    }

    // A leader under way at its second sub-action (4), which describes it
    // when it was ever relevant; sub-action 2 asks for a restart and became
    // false after the leader last changed.
    void GroupUnderWay(bool subActionEverRelevant) {
        Block(1, State().Flags(0).Tries(1).Runs(3).Line(2).TryStart(5000).Stop(0xFFFF).Changed(6000));
        Dates(1, 10, 20, 30);
        Item(1).PatchFlags((Item(1).Flags() & ~Notation::cFailed) | Notation::cRelevant);
        Block(2, State().Flags(ActionStateFlags::cRequiresRestart));
        Dates(2, 0, 40, 0);
        Block(4, State().Flags(0).Line(3).Stop(0xFFFF));
        if (subActionEverRelevant) AddFlags(4, Notation::cEverRelevant);
        Manager().AddToDownloadPendingList(4, ActionManager::cPendingDelay);
    }

    testsupport::TempDir m_dir;
    testsupport::StoragePathOverride m_storage{m_dir.Path()};
    testsupport::LogOverride m_log;
    // The running action records its id in the global options.
    testconfig::TestConfigFile m_config;
    ActionManagerOverride m_manager;
    Site m_site{"S", "http://relay.example/s", true};
    std::unique_ptr<MessageFile> m_file;
    std::map<uint64_t, uint32_t> m_at;
};

TEST_F(InspectorActionDataTest, APlainItemIsCopiedFieldByFieldInNativeOrder) {
    Block(5, State()
                 .Flags(ActionStateFlags::cStateSet | ActionStateFlags::cRequiresRestart)
                 .Code(209)
                 .UiError(7)
                 .Tries(3)
                 .Runs(0x0102)
                 .Line(0x0304)
                 .TryStart(0x0102030405060708)
                 .Stop(9)
                 .Changed(-2000));
    Dates(5, 111, 222, 0x1122334455667788);
    AddFlags(5, Notation::cRelevant);
    Manager().AddToDownloadPendingList(5, ActionManager::cPendingDelay);
    ExpectRecord(ById(5), {"0:B:1", "8:Q:5", "16:q:111", "24:q:222", "32:B:0", "33:B:0", "34:B:0", "35:B:1",
                           "36:B:0", "37:B:1", "38:B:0", "39:B:209", "40:B:7", "42:H:3", "44:H:0x0102",
                           "46:H:0x0304", "48:q:0x0102030405060708", "56:H:9", "64:q:-2000",
                           "72:q:0x1122334455667788", "80:B:1", "88:Q:0", "96:I:0xFFFFFFFF", "100:B:0", "104:Q:0",
                           Lookup()});
}

TEST_F(InspectorActionDataTest, AnOfferNotTakenUpShowsWhetherItCanBeDisplayed) {
    struct Row {
        const char* what;
        bool canDisplay;
        MessageFlags flags;
        uint16_t blockFlags;
        uint8_t code;
        uint8_t shown;
    };
    constexpr MessageFlags cRelevantOffer = Notation::cRelevant | Notation::cOffer;
    const Row rows[] = {
        {"displayable", true, cRelevantOffer, ActionStateFlags::cStateSet, 0, 229},
        {"not displayable", false, cRelevantOffer, ActionStateFlags::cStateSet, 0, 230},
        {"accepted", true, cRelevantOffer, ActionStateFlags::cStateSet | ActionStateFlags::cOfferAccepted, 0, 0},
        {"not relevant", true, Notation::cOffer, ActionStateFlags::cStateSet, 0, 0},
        {"a code", true, cRelevantOffer, ActionStateFlags::cStateSet, 217, 217},
        {"no state", true, cRelevantOffer, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Item(5).PatchFlags((Item(5).Flags() & ~cRelevantOffer) | row.flags);
        Block(5, State().Flags(row.blockFlags).Code(row.code));
        Manager().SetCanDisplayOffers(row.canDisplay);
        const bool accepted = (row.blockFlags & ActionStateFlags::cOfferAccepted) != 0;
        ExpectRecord(ById(5), {"0:B:" + std::to_string((row.flags & Notation::cRelevant) ? 1 : 0), "8:Q:5",
                               "16:q:0", "24:q:0", "32:B:0", "33:B:0", "34:B:1", "35:B:0", "36:B:0",
                               "37:B:" + std::to_string(row.blockFlags & ActionStateFlags::cStateSet),
                               "38:B:" + std::to_string(accepted ? 1 : 0), "39:B:" + std::to_string(row.shown),
                               "40:B:0", "42:H:0", "44:H:0", "46:H:0", "48:q:0", "56:H:0", "64:q:0", "72:q:0",
                               "80:B:0", "88:Q:0", "96:I:0xFFFFFFFF", "100:B:0", "104:Q:0", Lookup()});
    }
}

TEST_F(InspectorActionDataTest, ALeaderDescribesItsCurrentSubAction) {
    GroupUnderWay(true);
    ExpectRecord(ById(1), {"0:B:1", "8:Q:1", "16:q:10", "24:q:20", "32:B:1", "33:B:1", "34:B:0", "35:B:1",
                           "36:B:0", "37:B:0", "38:B:0", "39:B:0", "40:B:0", "42:H:1", "44:H:3", "46:H:3",
                           "48:q:5000", "56:H:0xFFFF", "64:q:6000", "72:q:40", "80:B:1", "88:Q:4", "96:I:1",
                           "100:B:1", "104:Q:0", "112:B:0", Lookup()});
}

TEST_F(InspectorActionDataTest, ALeaderWhoseSubActionWasNeverRelevantDescribesItself) {
    // Under way: the group as a whole, at its last sub-action, one run less.
    GroupUnderWay(false);
    ExpectRecord(ById(1), {"0:B:1", "8:Q:1", "16:q:10", "24:q:20", "32:B:1", "33:B:1", "34:B:0", "35:B:1",
                           "36:B:0", "37:B:1", "38:B:0", "39:B:0", "40:B:0", "42:H:1", "44:H:2", "46:H:2",
                           "48:q:5000", "56:H:0xFFFF", "64:q:6000", "72:q:40", "80:B:0", "88:Q:1",
                           "96:I:0xFFFFFFFF", "100:B:1", "104:Q:0", "112:B:0", Lookup()});

    // Not under way: the leader's own fields; a newer-style group without a
    // relevant sub-action is not relevant, and failed through a sub-action
    // that failed validly.
    Block(1, State().Flags(ActionStateFlags::cStateSet).Code(9).Tries(1).Runs(3).Line(2).TryStart(5000).Changed(6000));
    AddFlags(1, Notation::cActionContent70);
    AddFlags(2, Notation::cFailed | Notation::cFailedValid);
    Manager().AddToDownloadPendingList(1, ActionManager::cPendingDelay);
    ExpectRecord(ById(1), {"0:B:0", "8:Q:1", "16:q:10", "24:q:20", "32:B:1", "33:B:1", "34:B:0", "35:B:1",
                           "36:B:0", "37:B:1", "38:B:0", "39:B:9", "40:B:0", "42:H:1", "44:H:3", "46:H:2",
                           "48:q:5000", "56:H:0", "64:q:6000", "72:q:40", "80:B:1", "88:Q:1",
                           "96:I:0xFFFFFFFF", "100:B:0", "104:Q:0", "112:B:1", Lookup()});
    // A relevant sub-action keeps the group relevant; failed needs the
    // newer style for a sub-action's failure.
    AddFlags(4, Notation::cRelevant);
    EXPECT_EQ(ById(1).relevant, 1);
    Item(1).PatchFlags(Item(1).Flags() & ~Notation::cActionContent70);
    EXPECT_EQ(ById(1).failed, 0);
    AddFlags(1, Notation::cFailed);
    EXPECT_EQ(ById(1).failed, 1);
}

TEST_F(InspectorActionDataTest, TheThreeCallbacksSayWhatRunsAndWhereItCameFrom) {
    Block(5, State().Flags(ActionStateFlags::cStateSet).Code(220));
    const uint64_t savedOrigin = OriginKestleID::m_originKestleID;
    ScopeExit restore([&] { OriginKestleID::m_originKestleID = savedOrigin; });
    OriginKestleID::m_originKestleID = 88;
    struct Row {
        const char* what;
        int callback;  // 0 active, 1 current, 2 by id
        bool runs5;    // else the running action is 2
        uint8_t stateCode;
        uint8_t running;
        uint64_t origin;
    };
    const Row rows[] = {
        {"active", 0, true, 0, 1, 77},
        {"current, running", 1, true, 0, 1, 77},
        {"current, restart pending", 1, false, 220, 1, 88},
        {"current, idle", 1, false, 217, 0, 88},
        {"by id, running", 2, true, 0, 1, 77},
        {"by id, restart pending", 2, false, 220, 1, 0},
        {"by id, idle", 2, false, 217, 0, 0},
    };
    Index().SetCurrentItemIndex(At(5));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ActionManagerOverride running;
        running.SetActiveAction(row.runs5 ? Running(5, 77) : Running(2, 66));
        // The block as the row has it (the run began a try on it).
        Block(5, State().Flags(ActionStateFlags::cStateSet).Code(row.stateCode));
        InspectorActionData data = Filled();
        const bool found = row.callback == 0   ? Manager().GetActiveActionData(&data)
                           : row.callback == 1 ? Manager().GetCurrentActionData(&data)
                                               : Manager().GetActionDataById(5, &data);
        ASSERT_TRUE(found);
        EXPECT_EQ(data.id, 5u);
        EXPECT_EQ(data.running, row.running);
        EXPECT_EQ(data.originItemId, row.origin);
    }
    // Nothing there: no record, no running action, the position past the end.
    InspectorActionData data = Filled();
    EXPECT_FALSE(Manager().GetActiveActionData(&data));
    EXPECT_FALSE(Manager().GetActionDataById(5, nullptr));
    EXPECT_FALSE(Manager().GetCurrentActionData(nullptr));
    EXPECT_FALSE(Manager().GetActionDataById(3000, &data));
    {
        ActionManagerOverride running;
        running.SetActiveAction(Running(5, 77));
        Manager().StopActiveAction();
        EXPECT_FALSE(Manager().GetActiveActionData(&data));
    }
    Index().SetCurrentItemIndex(Index().GetLength());
    EXPECT_FALSE(Manager().GetCurrentActionData(&data));
    EXPECT_EQ(Hex(data), Hex(Filled())) << "a failed look-up writes nothing";
}

TEST_F(InspectorActionDataTest, TheParameterLookupAsksTheRunningActionElseThePreparedOne) {
    ActionParameterTable running, prepared;
    ASSERT_TRUE(running.Add(ConstData("\"name\" = \"running\""), false));
    ASSERT_TRUE(prepared.Add(ConstData("\"name\" = \"prepared\""), false));
    ASSERT_TRUE(prepared.Add(ConstData("\"only\" = \"here\""), false));
    const InspectorActionParameterLookup lookup = ById(5).ParameterLookup();
    auto ask = [&](const char* name) {
        ConstData value;
        if (!lookup(ConstData(name), &value)) return std::string("none");
        return std::string(reinterpret_cast<const char*>(value.Start()), value.Length());
    };
    EXPECT_EQ(ask("name"), "none");
    Manager().SetPreparedActionParameters(&prepared);
    Manager().SetRunningActionParameters(&running);
    EXPECT_EQ(ask("name"), "prepared") << "no action runs";
    ActionManagerOverride active;
    auto* own = new ActionParameterTable;
    ASSERT_TRUE(own->Add(ConstData("\"name\" = \"running\""), false));
    // The running action's own table is the running one while it runs.
    active.SetActiveAction(Running(5, 0, own));
    Manager().SetPreparedActionParameters(&prepared);
    EXPECT_EQ(ask("name"), "running");
    EXPECT_EQ(ask("only"), "none") << "the running action's table alone";
    Manager().SetRunningActionParameters(nullptr);
    EXPECT_EQ(ask("only"), "here");
}

// Yields of the look-up by id; OneMore counts them.
int gYields = 0;
void OneMore() { ++gYields; }

TEST_F(InspectorActionDataTest, TheLookUpByIdYieldsOncePerTwelveCandidates) {
    // The candidates examined by one look-up, read from the yields: after
    // it, the remembered hit (one candidate each) is asked until the count
    // reaches twelve.
    auto examined = [&](uint64_t id) {
        InspectorActionDataFiller::ForgetLookups();
        InspectorActionData data = Filled();
        EXPECT_TRUE(Manager().GetActionDataById(2, &data)) << "remembered, uncounted";
        gYields = 0;
        Manager().GetActionDataById(id, &data, &OneMore);
        EXPECT_EQ(gYields, 0);
        int singles = 0;
        while (gYields == 0 && singles < 20) {
            ++singles;
            Manager().GetActionDataById(2, &data, &OneMore);
        }
        return 12 - singles;
    };
    // Candidates: the leader, its three leaves, the action after the group.
    Index().SetCurrentItemIndex(At(3));
    EXPECT_EQ(examined(2), 1) << "the remembered hit first";
    EXPECT_EQ(examined(4), 4) << "back from the current item (2, 1), then on from it (3, 4)";
    EXPECT_EQ(examined(1), 2);
    EXPECT_EQ(examined(999), 5) << "a missing id is one whole walk";

    // Twelve missing ids: sixty candidates, five yields.
    InspectorActionDataFiller::ForgetLookups();
    gYields = 0;
    InspectorActionData data = Filled();
    for (int i = 0; i < 12; ++i) EXPECT_FALSE(Manager().GetActionDataById(999, &data, &OneMore));
    EXPECT_EQ(gYields, 5);
    // Without a callback nothing is counted.
    for (int i = 0; i < 12; ++i) EXPECT_FALSE(Manager().GetActionDataById(999, &data));
    for (int i = 0; i < 2; ++i) EXPECT_FALSE(Manager().GetActionDataById(999, &data, &OneMore));
    EXPECT_EQ(gYields, 5);
    EXPECT_FALSE(Manager().GetActionDataById(999, &data, &OneMore));
    EXPECT_EQ(gYields, 6);
}

// One expression through our engine on the agent's context: its values as
// texts, or the class of what it threw.
std::string Ask(TavrelContext& context, const std::string& text) {
    using R = RawInspectorEvaluator;
    InspectorExpression* handle = R::Create_New_Inspector_Expression(&context);
    ScopeExit remove([&] { R::Delete_Inspector_Expression(handle); });
    std::string values;
    try {
        R::Add_Text_To_Inspector_Expression(handle, text.data(), static_cast<uint32_t>(text.size()));
        R::End_Text_Of_Inspector_Expression(handle);
        R::Coerce_Inspector_Expression(handle, "string", "string");
        for (const void* v = R::First_Value_Of_Inspector_Expression(handle); v;
             v = R::Next_Value_Of_Inspector_Expression(handle)) {
            auto value = static_cast<const InspectorStringValue*>(v);
            if (!values.empty()) values += "; ";
            values.append(value->bytes, value->length);
        }
    } catch (const DebuggableException& e) {
        return std::string("throws ") + e.what();
    }
    return values;
}

TEST_F(InspectorActionDataTest, TheEngineReadsTheFilledRecordsThroughTheAgentsContext) {
    testsupport::LoadBuiltEngine();
    HookOverride<EvaluationHooks> savedHooks;
    InstallEvaluationHooks();
    testconfig::TestConfigFile config;
    // Pacing sleeps take no time on the simulated clock.
    SimulatedClockOverride pacingClock{Instant::Now()};
    TavrelContext context;
    // 2026-12-27 16:23:24 UTC and a quarter of a second.
    constexpr int64_t cStart = 1798388604250000;
    Block(5, State().Flags(0).Tries(4).Runs(2).TryStart(cStart));
    GroupUnderWay(true);
    Index().SetCurrentItemIndex(At(5));
    struct Row {
        const char* expression;
        const char* values;
    };
    const Row rows[] = {
        {"active count of action", "2"},
        {"first active count of action", "4"},
        {"active start time of action", "Sun, 27 Dec 2026 16:23:24 +0000"},
        {"active count of action <= 2 and first active count of action > 3", "True"},
        {"active start time of action = active start time of action 5", "True"},
        {"active count of action 1", "3"},
        {"first active count of action (1)", "1"},
        {"exists active start time of action 4", "False"},
        {"exists action 999", "False"},
        {"exists active action", "False"},
        {"active count of action 999", "throws NoSuchObject"},
        {"locked of action lock state", "False"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expression);
        EXPECT_EQ(Ask(context, row.expression), row.values);
    }
    {
        ActionManagerOverride running;
        running.SetActiveAction(Running(1));
        // The group as it was before the run began its try.
        GroupUnderWay(true);
        EXPECT_EQ(Ask(context, "active count of active action"), "3");
    }
    // Start times as text, against Python's mail dates (leap days, the
    // first second, the end of a century).
    const std::vector<std::string> seconds = {"1", "951782400", "1709164800", "4102444799", "4107542400"};
    const testsupport::ProcessResult dates = testsupport::RunPython("actions/lifecycle/mail_date.py", seconds);
    ASSERT_EQ(dates.exitCode, 0);
    std::istringstream lines(dates.output);
    for (const std::string& second : seconds) {
        SCOPED_TRACE(second);
        std::string expected;
        std::getline(lines, expected);
        Block(5, State().Runs(1).TryStart(std::stoll(second) * 1000000 + 999999));
        EXPECT_EQ(Ask(context, "active start time of action"), expected);
    }
    config.Clear();
    config.SetDatedSetting("__LockState", "true", "Mon, 01 Jun 2026 10:00:00 +0000");
    config.Write();
    EXPECT_EQ(Ask(context, "locked of action lock state"), "True");
    EXPECT_EQ(Ask(context, "(not locked of action lock state)"), "False");
}

}  // namespace
