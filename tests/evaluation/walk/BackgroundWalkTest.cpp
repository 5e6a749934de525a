// The background walk over real content files, evaluated by the built
// engine through the agent's own context: merge before evaluation, group
// rules, stops and resume points, side-lining and its end when the engine's
// test world changes, fingerprint expiry. The background timer runs on a
// simulated clock, so the walk's budget never runs out unless a test moves it.
#include "evaluation/walk/AdvicePool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <cstdlib>
#include <string>

#include "evaluation/loading/RawInspectorEvaluator.h"
#include "evaluation/context/TavrelContext.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/notations/NotationCache.h"
#include "evaluation/ondemand/RelevantMessage.h"
#include "evaluation/walk/BackgroundTimer.h"
#include "evaluation/walk/NewEvaluationContext.h"
#include "formats/url/URL.h"
#include "sites/SiteMapHolder.h"
#include "sites/SiteType.h"
#include "runtime/ClientConfigurationFixture.h"
#include "runtime/configuration/SettingValueAccess.h"
#include "runtime/options/OptionsManager.h"
#include "runtime/storage/StoragePath.h"
#include "sites/Site.h"
#include "support/AgentStateOverrides.h"
#include "support/EngineTestContext.h"
#include "support/FreshRun.h"
#include "support/InstalledSiteHooks.h"
#include "support/RuntimeStateOverrides.h"
#include "support/SimulatedClock.h"
#include "support/TestSupport.h"

namespace {

// The process's clock in these tests: the real wall clock's moment at the
// start, marks that move only when a test (or a pacing sleep) moves them.
SimulatedClock gClock{Instant::Now(), TimeMark(1000000)};
void AdvanceMarks(int64_t microseconds) { gClock.AdvanceElapsed(TimeInterval(microseconds)); }

// A leaf with one clause (or none when clause is empty).
std::string Leaf(uint64_t id, const std::string& clause) {
    std::string text = "Content-Type: text/plain\r\nX-Kestle-Id: " + std::to_string(id) + "\r\n";
    if (!clause.empty()) text += "X-Relevant-When: " + clause + "\r\n";
    return text + "\r\nbody " + std::to_string(id) + "\r\n";
}

std::string Group(uint64_t id, const std::string& clause, const std::string& boundary, const std::string& parts) {
    std::string text = "Content-Type: multipart/digest; boundary=" + boundary + "\r\nX-Kestle-Id: " +
                       std::to_string(id) + "\r\n";
    if (!clause.empty()) text += "X-Relevant-When: " + clause + "\r\n";
    return text + "\r\n" + parts + "--" + boundary + "--\r\n";
}

std::string Part(const std::string& boundary, const std::string& message) { return "--" + boundary + "\r\n" + message; }

std::string File(const std::string& parts) {
    return "Content-Type: multipart/digest; boundary=TOP\r\n\r\n" + parts + "--TOP--\r\n";
}

class BackgroundWalkTest : public ::testing::Test {
protected:
    ClockOverride m_clock{gClock};
    void SetUp() override {
        BackgroundTimer::Restart();  // on the simulated clock
        // The recording build: every call the agent makes is written to the record.
        static bool bound = false;
        if (!bound) {
            RawInspectorEvaluator::ForgetForTesting();
            ASSERT_TRUE(RawInspectorEvaluator::LoadEngine(
                FileLocation(testsupport::BuiltEngine("recording").c_str()), "libEngine.so"));
            bound = true;
        }
        setenv("ZIV_ENGINE_RECORD", m_record.c_str(), 1);
        std::filesystem::create_directories(
            StoragePath::SiteNotationLocation(StoragePath::SiteDataLocation(StoragePath::SiteAdviceLocation("S")))
                .FullPathName());
        std::filesystem::create_directories(StoragePath::GetGlobalLocation().FullPathName());
        AdviceListReceiver::context = &m_context;
        SetWorld("");
    }
    void TearDown() override {
        unsetenv("ZIV_ENGINE_RECORD");
        AdvicePool::DestroyPool();
        AdviceList::ReleaseAll();
        NotationCache::TheNotationCache().ReleaseAll();
        m_files.clear();
    }

    void SetWorld(const std::string& lines) {
        testsupport::WriteWholeFile(std::string(StoragePath::GetGlobalLocation().FullPathName()) + "/EngineWorld.txt",
                                    lines);
    }

    MessageFile& NewFile(const std::string& name, const std::string& content) {
        const std::string path = m_dir.Path() + "/" + name;
        testsupport::WriteWholeFile(path, content);
        m_files.push_back(std::make_unique<MessageFile>(&m_site, FileLocation(path.c_str())));
        return *m_files.back();
    }

    AdvicePool& Pool() { return AdvicePool::Start(m_context); }

    // One slice with a budget of 10 ms; true when a merge finished.
    bool Slice() {
        TimeInterval budget = TimeInterval::Milliseconds(10), sleep;
        return Pool().DoBackgroundAdviceEvaluation(budget, sleep);
    }

    // The walk from a pass start to the next, time moving on by a minute and
    // a change recorded first, as the pacing does every cycle.
    void Pass() {
        AdvanceMarks(60 * 1000000LL);
        EasyBackgroundReceiver::UpdateChangeTime();
        int slices = 0;
        do {
            Slice();
            ASSERT_LT(++slices, 200);
        } while (!Pool().BackGroundAdviceEvaluationAtFirstSite());
    }

    const MessageLocation* ById(uint64_t id) const {
        const AdviceList& list = AdviceList::TheAdviceList();
        for (uint32_t i = 0; i < list.GetLength(); ++i)
            if (list[i].Id() == id) return &list[i];
        return nullptr;
    }
    bool Relevant(uint64_t id) const {
        const MessageLocation* item = ById(id);
        return item && item->Has(Notation::cRelevant);
    }

    // The sites own their content files through the content index.
    testsupport::InstalledSiteHooks m_siteHooks;
    testsupport::TempDir m_dir;
    std::string m_record = m_dir / "engine-calls.txt";
    testsupport::StoragePathOverride m_storage{m_dir.Path()};
    testsupport::LogOverride m_log;
    std::string m_events = m_dir / "events.txt";
    testsupport::EMsgOverride m_eventMessages{100, m_events};
    testsupport::EvaluationContextOverride m_savedContext;
    TavrelContext m_context;
    Site m_site{"S", "http://relay.example/s"};
    std::vector<std::unique_ptr<MessageFile>> m_files;
};

TEST_F(BackgroundWalkTest, NewFileIsMergedThenEvaluatedAndGroupRulesHold) {
    SetWorld("a=1\n");
    const std::string inner = Part("G", Leaf(21, "\"child-21\" = \"child-21\""));
    MessageFile& file = NewFile("one.zkm", File(Part("TOP", Leaf(1, "world \"a\" = \"1\"")) +
                                                Part("TOP", Leaf(2, "world \"a\" = \"2\"")) +
                                                Part("TOP", Group(3, "false", "G", inner)) +
                                                Part("TOP", Leaf(4, "true"))));
    Pass();
    EXPECT_FALSE(file.FileMissing());
    ASSERT_NE(ById(1), nullptr);
    EXPECT_TRUE(Relevant(1));
    EXPECT_FALSE(Relevant(2));
    EXPECT_FALSE(Relevant(3));
    // The child of a group that is not relevant: recorded false, no engine result.
    ASSERT_NE(ById(21), nullptr);
    EXPECT_FALSE(Relevant(21));
    EXPECT_EQ(ById(21)->Fingerprint(), cUnevaluatedFingerprint);
    const std::string record = testsupport::ReadWholeFile(m_record);
    EXPECT_NE(record.find("world \\\"a\\\" = \\\"1\\\""), std::string::npos) << record.substr(0, 2000);
    EXPECT_EQ(record.find("child-21"), std::string::npos);
    EXPECT_NE(ById(1)->Fingerprint(), cUnevaluatedFingerprint);
    EXPECT_TRUE(Relevant(4));

    // On demand: the leaf inside the group that is not relevant is false.
    const AdviceList& list = AdviceList::TheAdviceList();
    const uint32_t index21 = static_cast<uint32_t>(ById(21) - &list[0]);
    RelevantMessage inGroup(index21, list[index21]);
    EXPECT_FALSE(inGroup.Relevant());
    const uint32_t index4 = static_cast<uint32_t>(ById(4) - &list[0]);
    RelevantMessage plain(index4, list[index4]);
    EXPECT_TRUE(plain.Relevant());
}

TEST_F(BackgroundWalkTest, NonRelevantTopLevelGroupEndsTheFileAndClearsLaterItems) {
    SetWorld("g=1\n");
    const std::string inner = Part("G", Leaf(11, "true")) + Part("G", Leaf(12, "true"));
    NewFile("two.zkm", File(Part("TOP", Leaf(1, "true")) + Part("TOP", Group(10, "world \"g\" = \"1\"", "G", inner))));
    Pass();
    EXPECT_TRUE(Relevant(10));
    EXPECT_TRUE(Relevant(11));
    EXPECT_TRUE(Relevant(12));
    SetWorld("g=0\n");
    Pass();
    EXPECT_TRUE(Relevant(1));
    EXPECT_FALSE(Relevant(10));
    EXPECT_FALSE(Relevant(11));
    EXPECT_FALSE(Relevant(12));
}

TEST_F(BackgroundWalkTest, ChangedFileIsMergedOnItsNextVisit) {
    MessageFile& file = NewFile("three.zkm", File(Part("TOP", Leaf(1, "true"))));
    Pass();
    EXPECT_TRUE(Relevant(1));
    EXPECT_FALSE(Relevant(2));
    testsupport::WriteWholeFile(file.Location().FullPathName(),
                                File(Part("TOP", Leaf(1, "true")) + Part("TOP", Leaf(2, "true"))) + "\r\n\r\n");
    AdvanceMarks(60 * 1000000LL);
    EasyBackgroundReceiver::UpdateChangeTime();
    bool merged = false;
    for (int i = 0; i < 20 && !merged; ++i) merged = Slice();
    EXPECT_TRUE(merged);
    ASSERT_NE(ById(2), nullptr);
    Pass();
    EXPECT_TRUE(Relevant(2));
}

TEST_F(BackgroundWalkTest, StopStopStartStaysStoppedAndStartResumesAtTheRecordedPoint) {
    std::string parts;
    for (uint64_t id = 1; id <= 40; ++id) parts += Part("TOP", Leaf(id, "true"));
    MessageFile& file = NewFile("four.zkm", File(parts));
    Pass();  // merged and evaluated once
    // A slice that runs out of budget inside the file: time moves 20 ms per chunk.
    AdvanceMarks(60 * 1000000LL);
    EasyBackgroundReceiver::UpdateChangeTime();
    AdviceList::TheAdviceList().InvalidateFingerprints();
    file.ResetEvaluationPeriod();
    Slice();  // the pass starts
    {
        TimeInterval budget = TimeInterval(-1), sleep;  // spent after the first chunk
        Pool().DoBackgroundAdviceEvaluation(budget, sleep);
    }
    ASSERT_EQ(Pool().Walk().GetState(), BackgroundAdviceEvaluation::cEvaluating);
    Pool().StopIdle();
    Pool().StopIdle();
    Pool().StartIdle();
    EXPECT_TRUE(Pool().BackGroundAdviceEvaluationStopped());
    TimeInterval budget = TimeInterval::Milliseconds(10), sleep;
    Pool().DoBackgroundAdviceEvaluation(budget, sleep);  // does nothing while stopped
    EXPECT_TRUE(Pool().BackGroundAdviceEvaluationStopped());
    EXPECT_EQ(Pool().Walk().ResumeFile(), &file);
    EXPECT_GT(Pool().Walk().ResumeFileOffset(), 0u);
    const uint32_t offset = Pool().Walk().ResumeFileOffset();
    Pool().StartIdle();
    EXPECT_FALSE(Pool().BackGroundAdviceEvaluationStopped());
    Pass();
    EXPECT_EQ(Pool().Walk().ResumeFile(), nullptr);
    EXPECT_TRUE(Relevant(40));
    const std::string events = testsupport::ReadWholeFile(m_events);
    for (const std::string& text :
         {"Evaluation stopped, saving site and file: S, four.zkm, offset = " + std::to_string(offset),
          std::string("Evaluation resuming at site: S"), std::string("Evaluation resuming at file: four.zkm"),
          std::string("Evaluation resuming at ")}) {
        EXPECT_NE(events.find(text), std::string::npos) << text << "\n" << events;
    }
}

TEST_F(BackgroundWalkTest, UnchangedFileIsSideLinedAndComesBackWhenTheWorldChanges) {
    SetWorld("x=0\n");
    MessageFile& file = NewFile("five.zkm", File(Part("TOP", Leaf(1, "world \"x\" = \"1\"")) +
                                                 Part("TOP", Leaf(2, "world \"x\" = \"2\""))));
    Pass();  // merge and evaluate: nothing relevant, every guard unchanged
    EXPECT_TRUE(file.SideLined());
    EXPECT_EQ(file.GetSideLinedState().count, 2u);
    EXPECT_EQ(ById(1), nullptr);  // out of the index while side-lined
    Pass();
    EXPECT_TRUE(file.SideLined());
    EXPECT_EQ(ById(1), nullptr);
    SetWorld("x=1\n");
    Pass();
    EXPECT_FALSE(file.SideLined());
    ASSERT_NE(ById(1), nullptr);
    EXPECT_TRUE(Relevant(1));
    EXPECT_FALSE(Relevant(2));
}

TEST_F(BackgroundWalkTest, FingerprintsExpireAfterADay) {
    SetWorld("a=1\n");
    NewFile("six.zkm", File(Part("TOP", Leaf(1, "world \"a\" = \"1\"")) + Part("TOP", Leaf(2, "true"))));
    Pass();
    ASSERT_NE(ById(1), nullptr);
    EXPECT_NE(ById(1)->Fingerprint(), cUnevaluatedFingerprint);
    // The first pass start after 24 hours invalidates every fingerprint
    // before the walk goes on; the file then is not due again at once.
    AdvanceMarks(86400LL * 1000000 + 1);
    Slice();
    EXPECT_EQ(ById(1)->Fingerprint(), cUnevaluatedFingerprint);
}

TEST_F(BackgroundWalkTest, FileTheReadersRefuseLeavesTheIndexAndTheWalkGoesOn) {
    // Nesting deeper than the reader allows, then a good file.
    std::string deep = Leaf(999, "true");
    for (int level = 0; level < 210; ++level) {
        const std::string boundary = "B" + std::to_string(level);
        deep = "Content-Type: multipart/digest; boundary=" + boundary + "\r\n\r\n--" + boundary + "\r\n" + deep +
               "--" + boundary + "--\r\n";
    }
    MessageFile& bad = NewFile("deep.zkm", deep);
    NewFile("good.zkm", File(Part("TOP", Leaf(7, "true"))));
    Pass();
    Pass();
    EXPECT_EQ(ById(999), nullptr);
    EXPECT_EQ(bad.FirstIndex(), MessageFile::cNotInIndex);
    EXPECT_TRUE(Relevant(7));
}

TEST_F(BackgroundWalkTest, ClassificationRoutesTheFollowingClausesToTheirGuards) {
    // B: two targeting clauses, then one applicability clause. Once
    // targeted, an item stays targeted, so B keeps its relevance when its
    // targeting world key goes; a clause routed to the relevance guard would
    // not.
    const std::string b =
        "Content-Type: text/plain\r\nX-Kestle-Id: 2\r\nX-Classify-Subsequent-Relevance: Targeting\r\n"
        "X-Relevant-When: world \"t\" = \"1\"\r\nX-Relevant-When: true\r\n"
        "X-Classify-Subsequent-Relevance: Applicability\r\nX-Relevant-When: world \"r\" = \"1\"\r\n\r\nb\r\n";
    // C: an unknown class leaves the class as it was (targeting).
    const std::string c =
        "Content-Type: text/plain\r\nX-Kestle-Id: 3\r\nX-Classify-Subsequent-Relevance: Targeting\r\n"
        "X-Classify-Subsequent-Relevance: Other\r\nX-Relevant-When: world \"t\" = \"1\"\r\n\r\nc\r\n";
    SetWorld("t=1\nr=1\n");
    NewFile("route.zkm", File(Part("TOP", b) + Part("TOP", c)));
    Pass();
    EXPECT_TRUE(Relevant(2));
    EXPECT_TRUE(Relevant(3));
    SetWorld("t=0\nr=1\n");
    AdviceList::TheAdviceList().InvalidateFingerprints();
    Pass();
    EXPECT_TRUE(Relevant(2));
    EXPECT_TRUE(Relevant(3));
    SetWorld("t=0\nr=0\n");
    AdviceList::TheAdviceList().InvalidateFingerprints();
    Pass();
    EXPECT_FALSE(Relevant(2));
}

TEST_F(BackgroundWalkTest, ASliceWorksOneChunkAtLeast) {
    std::string parts;
    for (uint64_t id = 1; id <= 60; ++id) parts += Part("TOP", Leaf(id, "true"));
    const std::string content = File(parts);
    MessageFile& file = NewFile("chunks.zkm", content);
    Pass();  // merged and evaluated
    AdvanceMarks(60 * 1000000LL);
    EasyBackgroundReceiver::UpdateChangeTime();
    file.ResetEvaluationPeriod();
    Slice();  // the pass starts and opens the file
    ASSERT_EQ(Pool().Walk().GetState(), BackgroundAdviceEvaluation::cEvaluating);
    // A budget already spent: each call still reads one 1024-byte chunk.
    int calls = 0;
    while (Pool().Walk().GetState() == BackgroundAdviceEvaluation::cEvaluating && calls < 100) {
        TimeInterval budget(-1), sleep;
        Pool().DoBackgroundAdviceEvaluation(budget, sleep);
        ++calls;
    }
    EXPECT_EQ(calls, static_cast<int>((content.size() + AdvicePool::cReadBufferSize - 1) / AdvicePool::cReadBufferSize));
}

// The values of an expression, coerced to "string", on the agent's context.
std::vector<std::string> Texts(InspectorContext* context, const std::string& text) {
    using R = RawInspectorEvaluator;
    InspectorExpression* handle = R::Create_New_Inspector_Expression(context);
    R::Add_Text_To_Inspector_Expression(handle, text.data(), static_cast<uint32_t>(text.size()));
    R::End_Text_Of_Inspector_Expression(handle);
    R::Coerce_Inspector_Expression(handle, "string", "string");
    std::vector<std::string> values;
    for (const void* v = R::First_Value_Of_Inspector_Expression(handle); v;
         v = R::Next_Value_Of_Inspector_Expression(handle)) {
        auto value = static_cast<const InspectorStringValue*>(v);
        values.emplace_back(value->bytes, value->length);
    }
    R::Delete_Inspector_Expression(handle);
    return values;
}

TEST_F(BackgroundWalkTest, ItemCallbacksFindASitesItemsAndTheirHeaderFields) {
    Site registered("R", URL(ConstData("http://relay.example/r")), SiteType(), "test");
    ASSERT_NE(registered.GetSiteMap(), nullptr);
    const std::string path = m_dir.Path() + "/r.zkm";
    testsupport::WriteWholeFile(path, File(Part("TOP", Leaf(1, "true")) + Part("TOP", Leaf(2, "false")) +
                                           Part("TOP", Leaf(3, "true"))));
    new MessageFile(&registered, FileLocation(path.c_str()));  // the site owns its files
    Pass();
    ASSERT_TRUE(Relevant(1));
    ASSERT_FALSE(Relevant(2));

    const SiteMap* site = registered.GetSiteMap();
    NewEvaluationContext scope(site, AdviceList::cNoItem, true);
    const InspectorCallbacks& c = m_context.callbacks;
    const auto* engineSite = reinterpret_cast<const InspectorSiteMap*>(site);
    EXPECT_EQ(c.CtxCurrentSite(), engineSite);
    // Relevant only: the next relevant leaf from the index given.
    InspectorKestleData data = {};
    std::vector<uint64_t> ids;
    while (c.KRGetKestleProperties(engineSite, &data, true)) {
        ids.push_back(data.id);
        EXPECT_EQ(data.relevant, 1);
        ++data.index;
    }
    EXPECT_EQ(ids, (std::vector<uint64_t>{1, 3}));
    // The header of item 2: its size, its bytes, its fields one by one.
    data = {};
    ASSERT_TRUE(c.KRGetKestleProperties(engineSite, &data, false));
    ++data.index;
    ASSERT_TRUE(c.KRGetKestleProperties(engineSite, &data, false));
    ASSERT_EQ(data.id, 2u);
    ASSERT_TRUE(c.KRGetKestleHeaderSize(&data));
    const std::string expected = "Content-Type: text/plain\r\nX-Kestle-Id: 2\r\nX-Relevant-When: false\r\n\r\n";
    EXPECT_EQ(data.headerSize, expected.size());
    std::string header(data.headerSize, '\0');
    data.headerBuffer = header.data();
    ASSERT_TRUE(c.KRGetKestleHeaderData(&data));
    EXPECT_EQ(header, expected);
    // Through the engine: the ids of the site's relevant items, and a field
    // that is the last of each header (the callback says false there; the
    // engine takes the value all the same).
    EXPECT_EQ(Texts(&m_context, "ids of relevant items"), (std::vector<std::string>{"1", "3"}));
    EXPECT_EQ(Texts(&m_context, "headers \"x-relevant-when\" of items"),
              (std::vector<std::string>{"true", "false", "true"}));
}

TEST_F(BackgroundWalkTest, AnItemsEvaluationPeriodPacesItsFile) {
    MessageFile::ResetSpreadFactorCursor();  // a spread of at most 4 per mille of the period
    SetWorld("p=1\n");
    NewFile("paced.zkm", File(Part("TOP", "Content-Type: text/plain\r\nX-Kestle-Id: 1\r\n"
                                          "X-Relevance-Evaluation-Period: 01:00:00\r\n"
                                          "X-Relevant-When: world \"p\" = \"1\"\r\n\r\nbody\r\n")));
    Pool();  // the background timer starts now
    Pass();  // merged and evaluated a minute in
    EXPECT_TRUE(Relevant(1));
    SetWorld("p=0\n");
    Pass();  // two minutes in: the same hour slot, not due
    EXPECT_TRUE(Relevant(1));
    AdvanceMarks(3600LL * 1000000);
    Pass();  // the next slot, with a change since: due
    EXPECT_FALSE(Relevant(1));
}

TEST_F(BackgroundWalkTest, OnDemandRelevanceReadsTheItemsActionFields) {
    auto item = [](uint64_t id, const std::string& fields) {
        return "Content-Type: text/plain\r\nX-Kestle-Id: " + std::to_string(id) + "\r\n" + fields + "\r\nbody\r\n";
    };
    NewFile("demand.zkm",
            File(Part("TOP", item(1, "X-Group-Error-Policy: AbortOnError\r\nX-Success-Criteria: RunToCompletion\r\n")) +
                 Part("TOP", item(2, "X-Group-Error-Policy: abortonerror\r\nX-Success-Criteria: runtocompletion\r\n")) +
                 Part("TOP", item(3, "")) +
                 Part("TOP", item(4, "X-Relevant-When: false\r\n"))));
    Pass();
    const AdviceList& list = AdviceList::TheAdviceList();
    auto at = [&](uint64_t id) { return static_cast<uint32_t>(ById(id) - &list[0]); };
    RelevantMessage one(at(1), list[at(1)]);
    EXPECT_FALSE(one.ContinueOnError());
    EXPECT_TRUE(one.RunToCompletion());
    RelevantMessage two(at(2), list[at(2)]);
    EXPECT_TRUE(two.ContinueOnError());  // only the exact text aborts
    EXPECT_FALSE(two.RunToCompletion());
    // No clause: relevant, and the walk up ends at the file's outermost
    // message, which has no clause either.
    RelevantMessage three(at(3), list[at(3)]);
    EXPECT_TRUE(three.Relevant());
    EXPECT_TRUE(three.ContinueOnError());
    EXPECT_EQ(three.BodyOffset(), list[at(3)].GetRange().begin + 44);  // after its two header lines and the empty one
    RelevantMessage four(at(4), list[at(4)]);
    EXPECT_FALSE(four.Relevant());
    // The index is not changed by asking.
    EXPECT_TRUE(Relevant(3));
    EXPECT_FALSE(Relevant(4));
}

TEST_F(BackgroundWalkTest, AFileWithAnEverRelevantItemIsNeverSideLined) {
    SetWorld("x=0\n");
    MessageFile& file = NewFile("ever.zkm", File(Part("TOP", Leaf(1, "world \"x\" = \"1\"")) + Part("TOP", Leaf(2, "true"))));
    Pass();
    Pass();
    EXPECT_FALSE(file.SideLined());
    EXPECT_TRUE(Relevant(2));
    EXPECT_TRUE(ById(2)->Has(Notation::cEverRelevant));
}

TEST_F(BackgroundWalkTest, AResumeFileThatChangedIsNotResumedInside) {
    std::string parts;
    for (uint64_t id = 1; id <= 40; ++id) parts += Part("TOP", Leaf(id, "true"));
    MessageFile& file = NewFile("changes.zkm", File(parts));
    Pass();
    AdvanceMarks(60 * 1000000LL);
    EasyBackgroundReceiver::UpdateChangeTime();
    file.ResetEvaluationPeriod();
    Slice();
    TimeInterval spent(-1), sleep;
    Pool().DoBackgroundAdviceEvaluation(spent, sleep);  // one chunk into the file
    Pool().StopIdle();
    ASSERT_EQ(Pool().Walk().ResumeFile(), &file);
    testsupport::WriteWholeFile(file.Location().FullPathName(), File(parts + Part("TOP", Leaf(41, "true"))));
    Pool().StartIdle();
    Pass();
    const std::string events = testsupport::ReadWholeFile(m_events);
    EXPECT_NE(events.find("Evaluation resuming, Saved file not found or changed, resuming at start of file loop"),
              std::string::npos);
    Pass();
    EXPECT_TRUE(Relevant(41));  // merged from the start, then evaluated
}

TEST_F(BackgroundWalkTest, WithSideLiningSwitchedOffNoFileIsSideLined) {
    // The setting is read once per process: the case runs in a fresh run of
    // this program.
    if (testsupport::RanInAFreshRun()) return;
    testconfig::ClientFileOverride clientFile{m_dir / "client.ini", testconfig::ClientFileOverride::Content::cEmpty};
    ASSERT_TRUE(SetSettingValueBoolean("_ZIVClient_Resource_EnableSideLineOptimization", false));
    ASSERT_FALSE(OptionsManager::The().GetEnableSideLineOptimization());
    SetWorld("x=0\n");
    MessageFile& file = NewFile("off.zkm", File(Part("TOP", Leaf(1, "world \"x\" = \"1\""))));
    Pass();
    Pass();
    EXPECT_FALSE(file.SideLined());
    EXPECT_NE(ById(1), nullptr);
}

}  // namespace

namespace {

// The index verifies one item now (an action that just ran, an analysis'
// context item) and applies the outcome; a file that cannot be read again
// leaves the index.
TEST_F(BackgroundWalkTest, OneItemIsVerifiedAtOnceThroughTheIndex) {
    SetWorld("a=1\n");
    MessageFile& file =
        NewFile("verify.zkm", File(Part("TOP", Leaf(1, "world \"a\" = \"1\"")) + Part("TOP", Leaf(5, "true"))));
    Pass();
    ASSERT_TRUE(Relevant(1));
    AdviceList& list = AdviceList::TheAdviceList();
    SetWorld("a=2\n");
    Pool().ClearCaches();  // as after an action ran

    bool relevant = true, failed = true, expired = true;
    list.EvaluateKestleRelevance(&m_site, 99, relevant, failed, expired);
    EXPECT_FALSE(relevant || failed || expired);
    list.EvaluateKestleRelevance(nullptr, 1, relevant, failed, expired);
    EXPECT_FALSE(relevant);
    EXPECT_TRUE(Relevant(1));  // nothing evaluated yet

    relevant = true;
    list.EvaluateKestleRelevance(&m_site, 1, relevant, failed, expired);
    EXPECT_FALSE(relevant);
    EXPECT_FALSE(Relevant(1));
    list.EvaluateKestleRelevance(&m_site, 5, relevant, failed, expired);
    EXPECT_TRUE(relevant);

    const uint32_t count = list.GetLength();
    EXPECT_EQ(list.EvaluateKestleRelevance("http://relay.example/s", "1x"), count);
    EXPECT_EQ(list.EvaluateKestleRelevance("http://other.example/", "1"), count);
    EXPECT_EQ(list.EvaluateKestleRelevance("http://relay.example/s", "5"), static_cast<uint32_t>(ById(5) - &list[0]));

    std::filesystem::resize_file(file.Location().FullPathName(), 10);  // cut behind the reader's back
    list.EvaluateKestleRelevance(&m_site, 5, relevant, failed, expired);
    EXPECT_FALSE(relevant);
    EXPECT_EQ(ById(5), nullptr);
    EXPECT_TRUE(file.FileMissing());
}

// A sub-action of a multi-action group for newer clients: applying its own
// outcome re-evaluates the group's leader as well.
TEST_F(BackgroundWalkTest, ASubActionsOutcomeReEvaluatesItsGroupLeader) {
    SetWorld("b=1\n");
    const std::string group =
        "Content-Type: multipart/digest; boundary=G\r\nX-Kestle-Id: 30\r\n"
        "X-Action-Component-Type: Group Header\r\nX-Tavrel-Minimum-Required-Client-Version: 7.0\r\n"
        "X-Relevant-When: world \"b\" = \"1\"\r\n\r\n" +
        Part("G", Leaf(31, "true")) + "--G--\r\n";
    NewFile("group.zkm", File(Part("TOP", group)));
    Pass();
    ASSERT_NE(ById(30), nullptr);
    ASSERT_TRUE(ById(31) && ById(31)->Has(Notation::cActionContent70));
    AdviceList& list = AdviceList::TheAdviceList();
    // The leader recorded relevant, then the world changes under it.
    const uint32_t index30 = static_cast<uint32_t>(ById(30) - &list[0]);
    GuardResult relevant;
    relevant.relevant = true;
    list.UpdateRelevance(list.Record(index30), index30, relevant, true, false, false, false, false, false);
    ASSERT_TRUE(Relevant(30));
    SetWorld("b=2\n");
    Pool().ClearCaches();
    const uint32_t index31 = static_cast<uint32_t>(ById(31) - &list[0]);
    RelevantMessage sub(index31, list[index31]);
    list.UpdateRelevance(list.Record(index31), index31, sub.Result(), sub.Targeted(), sub.Failed(), sub.Expired(),
                         sub.Applicable(), sub.BecameApplicable(), false);
    EXPECT_TRUE(Relevant(30));  // not through the group
    list.UpdateRelevance(list.Record(index31), index31, sub.Result(), sub.Targeted(), sub.Failed(), sub.Expired(),
                         sub.Applicable(), sub.BecameApplicable(), true);
    EXPECT_FALSE(Relevant(30));
}

}  // namespace

// The pool needs the engine context first: only Start builds it, so a caller
// that comes before start-up gets an error instead of a pool over a context
// made behind its back.
TEST(AdvicePoolStart, NothingBuildsThePoolButStart) {
    AdvicePool::DestroyPool();
    EXPECT_THROW(AdvicePool::TheAdvicePool(), AdvicePoolNotStarted);
    EXPECT_FALSE(AdvicePool::Exists());
    testsupport::LoadBuiltEngine();
    testsupport::EngineTestContext context;
    AdvicePool& pool = AdvicePool::Start(context);
    EXPECT_EQ(&AdvicePool::TheAdvicePool(), &pool);
    EXPECT_EQ(&AdvicePool::Start(context), &pool) << "a second Start hands back the pool it has";
    AdvicePool::DestroyPool();
    AdviceList::ReleaseAll();
}
