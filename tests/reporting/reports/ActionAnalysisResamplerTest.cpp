// Resampling the action results of an action site: group leaders and an
// old-style analysis merged into the content index from a real content
// file, evaluated by the recording build of our engine library (whose
// record shows the expressions it was given, and that a pass with nothing
// due gives it none) into the ".qtp" files of their analysis ids in the
// action site's local directory; the progress records the UI link would
// receive captured through the action UI hook table.
#include "reporting/reports/ActionAnalysisResampler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "actions/items/ActionStateCode.h"
#include "actions/items/ActionStateFlags.h"
#include "actions/lifecycle/ActionUIHooks.h"
#include "evaluation/loading/RawInspectorEvaluator.h"
#include "evaluation/notations/NotationReference.h"
#include "runtime/ClientConfigurationFixture.h"
#include "sites/Notation.h"
#include "support/AnalysisContent.h"
#include "support/SimulatedClock.h"
#include "support/TestSupport.h"

namespace {

using testsupport::ContentFile;
namespace F = ActionStateFlags;

constexpr uint64_t cBit = 0x80000000ull;
// Above 2^32: cut to its low 31 bits it names no item.
constexpr uint64_t cWideAction = 5000000005ull;

std::string Plain(uint64_t id) {
    return "X-Kestle-Id: " + std::to_string(id) + "\r\nContent-Type: text/plain\r\n\r\nfixlet\r\n";
}
std::string Action(uint64_t id) {
    return "X-Kestle-Id: " + std::to_string(id) +
           "\r\nContent-Type: multipart/related; boundary=R\r\n\r\n--R\r\n"
           "Content-Type: application/x-tavrel-itclient-action\r\n\r\nscript\r\n--R--\r\n";
}
std::string OldAnalysis(uint64_t id, const std::string& lines) {
    return "X-Kestle-Id: " + std::to_string(id) + "\r\nContent-Type: application/x-tavrel-itclient-analysis\r\n\r\n" +
           lines;
}
std::string Group(uint64_t id) {
    return "X-Kestle-Id: " + std::to_string(id) +
           "\r\nContent-Type: multipart/digest; boundary=G\r\nX-Action-Component-Type: Group Header\r\n\r\n--G\r\n" +
           Action(id + 1) + "\r\n--G--\r\n";
}

std::vector<ActionProgressContent> gPosted;
void Capture(const ActionProgressContent& progress) { gPosted.push_back(progress); }

// How far the clock moves before a pass, past every notation's change date.
constexpr TimeInterval cAhead = TimeInterval::Seconds(100000);

class ActionAnalysisResamplerTest : public ::testing::Test {
protected:
    void SetUp() override {
        static bool recording = false;
        if (!recording) {
            RawInspectorEvaluator::ForgetForTesting();
            ASSERT_TRUE(RawInspectorEvaluator::LoadEngine(
                FileLocation(testsupport::BuiltEngine("recording").c_str()), "libEngine.so"));
            recording = true;
        }
        setenv("ZIV_ENGINE_RECORD", m_record.c_str(), 1);
        gPosted.clear();
        m_ui.Hooks().PostActionProgress = &Capture;
    }
    void TearDown() override {
        unsetenv("ZIV_ENGINE_RECORD");
    }

    // The engine calls since the last call.
    std::string TakeRecord() {
        std::string record;
        if (std::filesystem::exists(m_record)) record = testsupport::ReadWholeFile(m_record);
        std::filesystem::remove(m_record);
        return record;
    }

    void Load(const std::vector<std::string>& items) {
        m_content.AddFile(m_content.actionSite, "actions.zkm", ContentFile(items));
    }
    AdviceList& Index() { return m_content.Index(); }
    MessageLocation& Item(uint64_t id) { return *m_content.Item(id); }
    uint32_t At(uint64_t id) {
        for (uint32_t i = 0; i < Index().GetLength(); ++i)
            if (Index()[i].Id() == id) return i;
        ADD_FAILURE() << "no item " << id;
        return 0;
    }
    void State(uint64_t id, uint16_t flags, uint8_t code, uint16_t tries, uint16_t runs) {
        NotationReference notation(Item(id));
        NotationActionState& block = notation.Set()->ActionState();
        block.flagWord = static_cast<uint16_t>(block.flagWord | flags);
        block.stateCode = code;
        block.tryCount = tries;
        block.runCount = runs;
    }
    void Targeted(uint64_t id) { Item(id).SetBeenTargeted(); }
    std::string Results(uint64_t analysisId) {
        return std::string(m_content.actionSite.LocalDirectory().FullPathName()) + "/__" +
               std::to_string(analysisId) + ".qtp";
    }

    // The process's clock, starting at the real time; a test moves it on.
    SimulatedClockOverride m_clock{Instant::Now()};
    testsupport::TempDir m_configDir;
    testconfig::ClientFileOverride m_config{m_configDir / "client.ini",
                                            testconfig::ClientFileOverride::Content::cEmpty};
    testsupport::AnalysisContent m_content;
    std::string m_record = m_content.dir / "engine.log";
    HookOverride<ActionUIHooks> m_ui;
};

TEST_F(ActionAnalysisResamplerTest, TheStatusLineAndTheIdsAreExact) {
    EXPECT_EQ(ActionAnalysisResampler::StatusLine(60, true, false),
              "q60: action 60 as string & \"notexpired=\" & \"True\" & \":relevant=\" & \"False\" & \":\"");
    EXPECT_EQ(ActionAnalysisResampler::StatusLine(7, false, true),
              "q7: action 7 as string & \"notexpired=\" & \"False\" & \":relevant=\" & \"True\" & \":\"");
    EXPECT_EQ(ActionAnalysisResampler::AnalysisIdOf(60), 2147483708ull);
    EXPECT_EQ(ActionAnalysisResampler::ActionIdOf(cWideAction | cBit), cWideAction);
    EXPECT_EQ(ActionAnalysisResampler::ActionIdOf(2147483708ull), 60u);
}

TEST_F(ActionAnalysisResamplerTest, GroupResultsGoToTheAnalysisFileAndProgressOnlyWhenTheUserTookTheAction) {
    Load({Group(60), Group(70), Group(80), Group(90), Plain(99)});
    for (uint64_t id : {60, 70, 80, 90}) Targeted(id);
    // 60: answered, second try. 70: an offer the user cancelled. 80: an
    // offer still open whose results were never relevant. 90: never tried.
    State(60, F::cHandled, 0, 2, 0);
    Item(70).SetOffer(true);
    State(70, F::cStateSet, static_cast<uint8_t>(ActionStateCode::CancelledByUser), 1, 1);
    Item(80).SetOffer(true);
    State(80, F::cHandled, 0, 1, 1);

    TakeRecord();
    const Instant before = Instant::Now();
    m_clock->Advance(cAhead);
    ActionAnalysisResampler::ResampleActionAnalysis(true);

    // The status line as the engine got it (its quotes escaped in the record).
    const std::string record = TakeRecord();
    for (const char* expression :
         {"action 60 as string & \\\"notexpired=\\\" & \\\"True\\\" & \\\":relevant=\\\" & \\\"False\\\" & \\\":\\\"",
          "action 70 as string & ", "action 90 as string & "})
        EXPECT_NE(record.find(expression), std::string::npos) << expression << "\n" << record;
    EXPECT_EQ(record.find("action 80 as string"), std::string::npos);
    for (uint64_t id : {60, 70, 90}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(std::filesystem::exists(Results(id | cBit)));
        EXPECT_EQ(testsupport::ReadWholeFile(Results(id | cBit)).rfind(std::to_string(id), 0), 0u);
        NotationReference notation(Item(id));
        EXPECT_GT(notation->DateAnalyzed(), before);
    }
    EXPECT_FALSE(std::filesystem::exists(Results(80 | cBit)));
    EXPECT_FALSE(std::filesystem::exists(Results(99 | cBit)));
    ASSERT_EQ(gPosted.size(), 2u);
    EXPECT_EQ(gPosted[0].id, 60u);
    EXPECT_EQ(gPosted[0].tryCount, 3u) << "a try not yet run counts one more";
    EXPECT_FALSE(gPosted[0].isOffer);
    EXPECT_EQ(gPosted[0].stateText, testsupport::ReadWholeFile(Results(60 | cBit)).substr(
                                        0, testsupport::ReadWholeFile(Results(60 | cBit)).find_last_not_of("\r\n") + 1));
    EXPECT_EQ(gPosted[1].id, 70u);
    EXPECT_EQ(gPosted[1].tryCount, 1u);
    EXPECT_TRUE(gPosted[1].isOffer);

    // Nothing changed since: the next pass evaluates and writes nothing.
    for (uint64_t id : {60, 70, 90}) std::filesystem::remove(Results(id | cBit));
    ActionAnalysisResampler::ResampleActionAnalysis(true);
    EXPECT_EQ(TakeRecord(), "");
    for (uint64_t id : {60, 70, 80, 90}) EXPECT_FALSE(std::filesystem::exists(Results(id | cBit)));
    EXPECT_EQ(gPosted.size(), 2u);
}

TEST_F(ActionAnalysisResamplerTest, AnOldStyleAnalysisFindsItsWideActionFarBeforeIt) {
    // The analysis comes more than five entries after its action, with
    // another action met in between: only the search from the index's start
    // finds it, and only by the whole id.
    Load({Action(cWideAction), Plain(11), Plain(12), Plain(13), Plain(14), Plain(15), Plain(16), Action(7),
          OldAnalysis(cWideAction | cBit, "q1: true\r\nq2: (1;2)\r\n"), OldAnalysis(42, "q1: true\r\n")});
    ASSERT_GT(At(cWideAction | cBit), At(cWideAction) + 5);
    EXPECT_EQ(ActionAnalysisResampler::FindAction(cWideAction, At(cWideAction | cBit), At(7)), At(cWideAction));
    EXPECT_EQ(ActionAnalysisResampler::FindAction(cWideAction & 0x7FFFFFFF, At(cWideAction | cBit), At(7)),
              Index().GetLength());
    State(cWideAction, F::cHandled, 0, 1, 1);
    for (uint64_t id : {cWideAction | cBit, uint64_t{42}}) m_content.Flag(id, Notation::cUserNotify | Notation::cLeaf);

    m_clock->Advance(cAhead);
    ActionAnalysisResampler::ResampleActionAnalysis(true);

    EXPECT_EQ(testsupport::ReadWholeFile(Results(cWideAction | cBit)), "1: True\r\n2m: \r\n2m: 1\r\n2m: 2\r\n");
    ASSERT_EQ(gPosted.size(), 1u);
    EXPECT_EQ(gPosted[0].id, cWideAction);
    EXPECT_EQ(gPosted[0].tryCount, 1u);
    EXPECT_EQ(gPosted[0].stateText, "1: True\r\n2m: \r\n2m: 1\r\n2m: 2");
    // An analysis of no action is evaluated under force, and posts nothing.
    EXPECT_EQ(testsupport::ReadWholeFile(Results(42)), "1: True\r\n");
}

}  // namespace
