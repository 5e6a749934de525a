// Guards over the recording build of the engine library: the exact calls a
// guard makes (read back from the engine's own log), its truth values, the
// reuse of unchanged results and the guard that was never evaluated.
#include "evaluation/guards/GuardReceiver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <regex>
#include <string>
#include <vector>

#include "evaluation/questions/OutputEncoded.h"
#include "evaluation/loading/RawInspectorEvaluator.h"
#include "evaluation/guards/quzGuardReceiver.h"
#include "runtime/control/ControlManager.h"
#include "support/EngineTestContext.h"
#include "support/TestSupport.h"

namespace {

using R = RawInspectorEvaluator;
using testsupport::EngineTestContext;

// A clause the engine refuses as soon as it arrives: longer than any
// expression text it accepts.
const std::string cRefusedClause(1 << 21, 'x');

class Guards : public testing::Test {
protected:
    void SetUp() override {
        setenv("ZIV_ENGINE_RECORD", m_log.c_str(), 1);
        if (!gBound) {
            R::ForgetForTesting();
            ASSERT_TRUE(R::LoadEngine(FileLocation(testsupport::BuiltEngine("recording").c_str()), "libEngine.so"));
            gBound = true;
        }
        m_context.SetWorld({{"color", "blue"}, {"size", "3"}});
        m_context.processes = {"init", "sshd", "cron"};
        R::Clear_Inspector_Caches(nullptr);
    }
    void TearDown() override { unsetenv("ZIV_ENGINE_RECORD"); }

    // The calls logged since the last look, with handle names dropped.
    std::vector<std::string> Calls() {
        std::vector<std::string> lines;
        std::string all = testsupport::ReadWholeFile(m_log);
        testsupport::WriteWholeFile(m_log, "");
        size_t at = 0;
        while (at < all.size()) {
            size_t end = all.find('\n', at);
            std::string line = all.substr(at, end - at);
            if (line.size() > 200) line = line.substr(0, 200);
            lines.push_back(std::regex_replace(line, std::regex("\\bh[0-9]+\\b"), "h"));
            at = end + 1;
        }
        return lines;
    }
    static std::vector<std::string> Only(const std::vector<std::string>& calls, const std::string& prefix) {
        std::vector<std::string> kept;
        for (const std::string& call : calls) {
            if (call.rfind(prefix, 0) == 0) kept.push_back(call);
        }
        return kept;
    }

    static void Clauses(GuardReceiverBase& guard, const std::vector<std::string>& clauses) {
        guard.Reset();
        for (const std::string& clause : clauses) {
            guard.Start();
            guard.Receive(ConstData(clause));
            guard.ReceiveEnd();
        }
    }

    static inline bool gBound = false;
    testsupport::TempDir m_dir;
    std::string m_log = m_dir / "calls.log";
    EngineTestContext m_context;
};

TEST_F(Guards, TheEngineSeesExactlyTheJoinedClausesCoercedToBoolean) {
    GuardReceiver guard(&m_context);
    Calls();
    Clauses(guard, {"world \"color\" = \"blue\"", "number of processes > 2"});
    guard.Test();
    std::vector<std::string> calls = Calls();
    EXPECT_EQ(Only(calls, "Add_Text"), (std::vector<std::string>{
                                           "Add_Text_To_Inspector_Expression(h, \"(\", 1)",
                                           "Add_Text_To_Inspector_Expression(h, \"world \\\"color\\\" = \\\"blue\\\"\", 22)",
                                           "Add_Text_To_Inspector_Expression(h, \")\", 1)",
                                           "Add_Text_To_Inspector_Expression(h, \"and(\", 4)",
                                           "Add_Text_To_Inspector_Expression(h, \"number of processes > 2\", 23)",
                                           "Add_Text_To_Inspector_Expression(h, \")\", 1)",
                                       }));
    EXPECT_EQ(Only(calls, "Coerce"), std::vector<std::string>{"Coerce_Inspector_Expression(h, \"boolean\", \"boolean\")"});
    EXPECT_EQ(Only(calls, "End_Text").size(), 1u);
    EXPECT_EQ(Only(calls, "First_Value_Of_Inspector_Expression_With_Fingerprint(h, {0,0,0,0})").size(), 1u);
    EXPECT_TRUE(guard.Relevant());
    EXPECT_TRUE(guard.Result().Evaluated());
    EXPECT_FALSE(guard.Result().Reused());
    EXPECT_FALSE(guard.Result().Fingerprint() == cUnevaluatedFingerprint);

    // Closed: a further clause reaches nothing until Reset.
    guard.Start();
    guard.Receive(ConstData("false"));
    guard.ReceiveEnd();
    guard.Test();
    std::vector<std::string> after = Calls();
    EXPECT_TRUE(Only(after, "Add_Text").empty()) << testing::PrintToString(after);
    EXPECT_TRUE(guard.Relevant());
}

TEST_F(Guards, TruthOfPluralAndEmptyValues) {
    struct Row {
        std::string clause;
        bool relevant;
        size_t nextCalls;  // every value is fetched, then the final null (none without a first value)
    };
    const Row rows[] = {
        {"(true; false; true)", false, 3},
        {"(true; true)", true, 2},
        {"(true; true) whose (not it)", true, 0},
        {"false", false, 1},
    };
    GuardReceiver guard(&m_context);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.clause);
        Clauses(guard, {row.clause});
        Calls();
        guard.Test();
        EXPECT_EQ(guard.Relevant(), row.relevant);
        EXPECT_TRUE(guard.Evaluated());
        EXPECT_EQ(Only(Calls(), "Next_Value_Of_Inspector_Expression_With_Fingerprint").size(), row.nextCalls);
    }
}

TEST_F(Guards, NoClauseIsTrueAndNeverReused) {
    GuardReceiver guard(&m_context);
    guard.Reset();
    Calls();
    guard.Test();
    EXPECT_TRUE(guard.Result().Relevant());
    EXPECT_FALSE(guard.Result().Reused());
    EXPECT_EQ(guard.Result().Fingerprint(), cUnevaluatedFingerprint);
    EXPECT_TRUE(guard.Evaluated());
    EXPECT_FALSE(guard.SeemsUnchanged(cUnevaluatedFingerprint));
    GuardResult old = guard.Result();
    guard.Reset();
    guard.Test(old);
    EXPECT_FALSE(guard.Result().Reused());
    // Nothing but the resets reached the engine.
    for (const std::string& call : Calls()) EXPECT_EQ(call, "Reset_Inspector_Expression(h)");
}

TEST_F(Guards, RefusedTextDisablesTheGuardWhichIsThenNotEvaluated) {
    GuardReceiver guard(&m_context);
    Calls();
    Clauses(guard, {"true", cRefusedClause, "true"});
    guard.Test();
    std::vector<std::string> calls = Calls();
    std::vector<std::string> added = Only(calls, "Add_Text");
    ASSERT_EQ(added.size(), 5u) << "the third clause is never sent";
    EXPECT_EQ(added[3], "Add_Text_To_Inspector_Expression(h, \"and(\", 4)");
    EXPECT_EQ(added[4].substr(0, 45), "Add_Text_To_Inspector_Expression(h, \"xxxxxxxx");
    EXPECT_TRUE(Only(calls, "End_Text").empty());
    EXPECT_TRUE(Only(calls, "First_Value").empty());
    EXPECT_FALSE(guard.Relevant());
    EXPECT_FALSE(guard.Enabled());
    EXPECT_FALSE(guard.Evaluated()) << "a disabled guard is not a guard that tested false";
    EXPECT_EQ(guard.Result().Fingerprint(), cUnevaluatedFingerprint);

    // Refused at the end of the text, and at coercion.
    for (const std::string& clause : {std::string("1 +"), std::string("1")}) {
        SCOPED_TRACE(clause);
        Clauses(guard, {clause});
        guard.Test();
        EXPECT_FALSE(guard.Relevant());
        EXPECT_FALSE(guard.Evaluated());
    }
    // Reset brings it back.
    Clauses(guard, {"true"});
    guard.Test();
    EXPECT_TRUE(guard.Relevant());
    EXPECT_TRUE(guard.Evaluated());
}

TEST_F(Guards, EvaluationErrorsKeepTheResetValue) {
    GuardReceiver guard(&m_context);
    Clauses(guard, {"world \"shape\" = \"round\""});
    guard.Test();
    EXPECT_FALSE(guard.Relevant());
    EXPECT_FALSE(guard.Evaluated());
    EXPECT_EQ(guard.Result().Fingerprint(), cUnevaluatedFingerprint);
}

TEST_F(Guards, AnUnchangedResultIsReusedWithoutFetchingValues) {
    GuardReceiver guard(&m_context);
    Clauses(guard, {"world \"color\" = \"blue\""});
    guard.Test();
    GuardResult old = guard.Result();
    ASSERT_TRUE(old.Relevant());

    Clauses(guard, {"world \"color\" = \"blue\""});
    Calls();
    guard.Test(old);
    std::vector<std::string> calls = Calls();
    EXPECT_TRUE(guard.Result().Reused());
    EXPECT_TRUE(guard.Result().Relevant());
    EXPECT_EQ(guard.Result().Fingerprint(), old.Fingerprint());
    EXPECT_EQ(Only(calls, "Inspector_Expression_Seems_Unchanged").size(), 1u);
    EXPECT_TRUE(Only(calls, "First_Value").empty());
    EXPECT_TRUE(Only(calls, "Next_Value").empty());

    // The world changed: evaluated afresh.
    m_context.SetWorld({{"color", "red"}});
    R::Clear_Inspector_Caches(nullptr);  // as each evaluation pass does
    Clauses(guard, {"world \"color\" = \"blue\""});
    guard.Test(old);
    EXPECT_FALSE(guard.Result().Reused());
    EXPECT_FALSE(guard.Result().Relevant());
    EXPECT_TRUE(guard.Evaluated());
}

TEST_F(Guards, AnInterruptionReachesTheCallerAndKeepsTheResult) {
    GuardReceiver guard(&m_context);
    Clauses(guard, {"world \"color\" = \"blue\""});
    guard.Test();
    GuardResult before = guard.Result();
    ASSERT_TRUE(before.Relevant());
    m_context.tooSoon = false;
    m_context.interrupt = true;
    // The same expression tested again, interrupted while values are fetched.
    EXPECT_THROW(guard.Test(), ControlAction);
    EXPECT_GT(m_context.interruptCalls, 0);
    EXPECT_TRUE(guard.Relevant());
    EXPECT_EQ(guard.Result().Fingerprint(), before.Fingerprint());
    // After Reset the interrupted guard reads as not evaluated.
    Clauses(guard, {"world \"color\" = \"blue\""});
    EXPECT_THROW(guard.Test(), ControlAction);
    EXPECT_FALSE(guard.Evaluated());
}

// One engine entry point replaced for a scope, put back when it goes.
template <typename EntryPoint>
class EntryPointOverride {
public:
    EntryPointOverride(EntryPoint& slot, EntryPoint replacement) : m_slot(slot), m_saved(slot) { slot = replacement; }
    ~EntryPointOverride() { m_slot = m_saved; }
    EntryPointOverride(const EntryPointOverride&) = delete;
    EntryPointOverride& operator=(const EntryPointOverride&) = delete;

private:
    EntryPoint& m_slot;
    EntryPoint m_saved;
};

const void* FirstValueOutOfMemory(InspectorExpression*, InspectionFingerprint*) { throw std::bad_alloc(); }
bool SeemsUnchangedOutOfMemory(InspectorExpression*, InspectionFingerprint) { throw std::bad_alloc(); }
void AddTextOutOfMemory(InspectorExpression*, const char*, uint32_t) { throw std::bad_alloc(); }

// An allocation failure inside the engine is no evaluation error and no
// refused text: it reaches the caller instead of reading as a guard that
// tested false or a result that changed.
TEST_F(Guards, AnAllocationFailureInTheEngineReachesTheCaller) {
    GuardReceiver guard(&m_context);
    Clauses(guard, {"world \"color\" = \"blue\""});
    guard.Test();
    const GuardResult before = guard.Result();
    ASSERT_TRUE(before.Relevant());
    {
        EntryPointOverride first(R::First_Value_Of_Inspector_Expression_With_Fingerprint, &FirstValueOutOfMemory);
        Clauses(guard, {"world \"color\" = \"blue\""});
        EXPECT_THROW(guard.Test(), std::bad_alloc);
        EXPECT_FALSE(guard.Evaluated()) << "the reset value stays; no false result was made up";
    }
    {
        EntryPointOverride seems(R::Inspector_Expression_Seems_Unchanged, &SeemsUnchangedOutOfMemory);
        Clauses(guard, {"world \"color\" = \"blue\""});
        EXPECT_THROW(guard.Test(before), std::bad_alloc);
        EXPECT_FALSE(guard.Result().Reused());
    }
    {
        EntryPointOverride add(R::Add_Text_To_Inspector_Expression, &AddTextOutOfMemory);
        guard.Reset();
        EXPECT_THROW(guard.Start(), std::bad_alloc);
    }
    // With the engine whole again the same guard evaluates as before.
    Clauses(guard, {"world \"color\" = \"blue\""});
    guard.Test();
    EXPECT_TRUE(guard.Relevant());
    EXPECT_TRUE(guard.Evaluated());
}

TEST_F(Guards, TextReceiversPassTheEngineRefusalOn) {
    quzGuardReceiver quz(&m_context, false);
    quz.Reset();
    quz.Start();
    EXPECT_THROW(quz.Receive(ConstData(cRefusedClause)), ParsingFailure);
    EXPECT_FALSE(quz.Enabled());
    quz.ReceiveEnd();  // disabled: nothing more is sent, nothing thrown
    EXPECT_EQ(quz.SleepTime().Microseconds(), 0);

    GuardReceiver guard(&m_context);
    guard.Reset();
    guard.Start();
    EXPECT_NO_THROW(guard.Receive(ConstData(cRefusedClause)));
    EXPECT_FALSE(guard.Enabled());

    // Only the string receiver clears the caches when built.
    Calls();
    { StringGuardReceiver strings(&m_context); }
    { quzGuardReceiver quiet(&m_context, false); }
    EXPECT_EQ(Only(Calls(), "Clear_Inspector_Caches"), std::vector<std::string>{"Clear_Inspector_Caches(null)"});
}

// Collects the pieces a line receiver gets.
class Pieces : public LineReceiver {
public:
    void Receive(ConstData text) override { pieces.push_back(MakeString(text)); }
    std::vector<std::string> pieces;
};

TEST(OutputEncoded, EncodesEveryByteOutsidePrintableAscii) {
    Pieces out;
    OutputEncoded(ConstData("a%b\xff"), out);
    EXPECT_EQ(out.pieces, (std::vector<std::string>{"a", "%25", "b", "%ff"}));
    out.pieces.clear();
    const char bytes[] = {'x', ' ', '~', '\r', '\n', '\0', 0x1f, 0x7f, 'y'};
    OutputEncoded(ConstData(bytes, sizeof bytes), out);
    EXPECT_EQ(out.pieces, (std::vector<std::string>{"x ~", "%0d", "%0a", "%00", "%1f", "%7f", "y"}));
    out.pieces.clear();
    OutputEncoded(ConstData(), out);
    EXPECT_TRUE(out.pieces.empty());
}

}  // namespace
