// The compliance evaluation, exchanged through the real files with the
// compliance thread driven pass by pass and our engine library evaluating
// the items of a document in a content site: progress and results, flags
// 1, 2 and 8, the error codes, content that changes under a request, a
// Close during evaluation, and slices that keep to their budget and
// balance the CPU budget before every element.
#include "reporting/compliance/ClientAPIManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "reporting/compliance/ClientAPIThread.h"
#include "reporting/compliance/ClientComplianceFiles.h"
#include "reporting/compliance/ClientComplianceLocations.h"
#include "runtime/control/ControlManager.h"
#include "evaluation/walk/AdvicePool.h"
#include "foundation/containers/ScopeExit.h"
#include "runtime/control/CpuBudget.h"
#include "support/AnalysisContent.h"
#include "support/SimulatedClock.h"
#include "support/TestSupport.h"

namespace {

using testsupport::AnalysisContent;
using testsupport::TempDir;

// The process's clock in these tests; its marks move only as the budget says.
SimulatedClock gClock;

// Each balance moves the fake clock on, as if every element took 45 ms.
struct CountingBudget : CpuBudget {
    // Called by the manager before each document element. Moving the clock here makes the time a
    // slice takes depend only on the number of elements, not on the speed of the machine.
    void Balance(int64_t alreadySleptMs) override {
        EXPECT_EQ(alreadySleptMs, 0);
        ++calls;
        gClock.AdvanceElapsed(TimeInterval::Milliseconds(advanceMs));
    }
    int calls = 0;
    int64_t advanceMs = 45;
};

// The expression is pasted into the XML as it is, so a test must escape markup itself, for example
// "&amp;" for an ampersand.
struct Item {
    std::string designator;
    std::string expression;
};

// Plays all sides of the exchange in one thread: Send() writes a request and lets the compliance
// thread handle it, Work() gives the manager a slice, and Ask() fetches what is known so far. No
// step happens unless a test calls for it.
class ClientAPIManagerTest : public ::testing::Test {
protected:
    ClientAPIManagerTest() {
        ::mkdir(RequestDir().c_str(), 0777);
        ::mkdir(ResponseDir().c_str(), 0777);
        // The gather flag belongs to the whole process, so it is cleared before and after each
        // test. A leftover value would hold up requests or fail the checks on it.
        ControlManager::The().SetGatherAllPending(false);
    }
    ~ClientAPIManagerTest() override { ControlManager::The().SetGatherAllPending(false); }
    std::string RequestDir() const { return m_dir / "RequestDir"; }
    std::string ResponseDir() const { return m_dir / "ResponseDir"; }

    void WriteDocument(const std::string& name, const std::string& text) {
        // Documents are looked up in this folder inside the content site's own directory, which is
        // why a request names both a site URL and a document.
        const std::string folder = std::string(m_content.contentSite.SiteDirectory().FullPathName()) + "/__Compliance";
        std::filesystem::create_directories(folder);
        testsupport::WriteWholeFile(folder + "/" + name, text);
    }
    void WriteItems(const std::string& name, const std::vector<Item>& items, const std::string& extra = "") {
        // The extra text is written once before the first item and once after each, so n items
        // come with n + 1 copies of it.
        std::string text = "<?xml version=\"1.0\"?>\r\n<ZIVClientComplianceDocument Version=\"1.0\">\r\n" + extra;
        for (const Item& item : items) {
            text += "\t<ComplianceItem><Designator>" + item.designator + "</Designator><Expression>" +
                    item.expression + "</Expression><Description>about " + item.designator +
                    "</Description><Comment>c</Comment></ComplianceItem>\r\n" + extra;
        }
        WriteDocument(name, text + "</ZIVClientComplianceDocument>\r\n");
    }
    ClientComplianceResponse Send(const ClientComplianceRequest& request) {
        // The request file must be complete before the pass that reads it, and the answer is read
        // only after that pass has written it.
        ClientComplianceRequestIOWrite(request);
        EXPECT_TRUE(m_thread.RunPass());
        return ClientComplianceResponseIORead();
    }
    // Asking has an effect: a finished result is handed out once, so a test must keep the answer
    // it gets.
    ClientComplianceResponse Ask() { return Send(CreateComplianceRequestProgress()); }
    // Only hands in the request. The manager takes it up in the next Work(), and the reply checked
    // here just confirms its type.
    void Open(const std::string& doc, uint32_t flags = 0, const char* url = testsupport::cContentSiteURL) {
        EXPECT_EQ(Send(CreateComplianceRequestOpen(url, doc.c_str(), flags)).m_type, cComplianceTypeOpen);
    }
    // The default budget is zero, so a slice ends after its first element. That lets tests watch
    // the progress item by item.
    void Work(TimeInterval budget = TimeInterval()) { m_manager.DoWork(budget); }
    // The percents seen after each slice until the answer is complete.
    std::vector<uint32_t> PercentsUntilComplete(ClientComplianceResponse& complete) {
        std::vector<uint32_t> percents;
        for (int slice = 0; slice < 50; ++slice) {
            Work();
            complete = Ask();
            if (complete.m_progressState != ClientComplianceResponse::cStateInProgress) return percents;
            percents.push_back(complete.m_progressPercent);
        }
        ADD_FAILURE() << "never complete";
        return percents;
    }

    // Order matters here: m_locations needs the paths built from m_dir, and m_manager keeps to the
    // end because it is given pointers to the thread and the budget.
    ClockOverride m_clock{gClock};
    AnalysisContent m_content;
    TempDir m_dir;
    ClientComplianceLocationsOverride m_locations{RequestDir().c_str(), ResponseDir().c_str()};
    ClientAPIThread m_thread;
    CountingBudget m_budget;
    ClientAPIManager m_manager{&m_thread, &m_budget};
};

TEST_F(ClientAPIManagerTest, ThreeItemsReportProgressThenTheirResults) {
    // Covers one value, two values from one item, and an expression that does not parse.
    WriteItems("doc.xml", {{"one", "\"x\""}, {"two", "(\"a&amp;\"; \"&lt;b&gt;\")"}, {"bad", "1 +"}});
    Open("doc.xml");
    EXPECT_FALSE(m_manager.IsProcessingRequestFast());
    Work();  // takes the request
    EXPECT_TRUE(m_manager.IsProcessingRequestFast());
    EXPECT_EQ(Ask().m_progressPercent, 0u);
    ClientComplianceResponse complete;
    // One of three items is 33 and two are 66, rounded down. After the third the figure is 99, not
    // 100, because the answer itself is only completed in the following slice.
    EXPECT_EQ(PercentsUntilComplete(complete), (std::vector<uint32_t>{33, 66, 99}));
    EXPECT_EQ(complete.m_progressState, 1u);
    // Three items give four entries, as the item with two values repeats its designator for each.
    ASSERT_EQ(complete.GetComplianceCount(), 4u);
    const std::vector<std::string> expected = {"one", "x", "two", "a&", "two", "<b>", "bad"};
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(std::string(complete[i].m_designator.AsChar()), expected[2 * i]);
        EXPECT_EQ(std::string(complete[i].m_result.AsChar()), expected[2 * i + 1]);
    }
    EXPECT_EQ(std::string(complete[3].m_designator.AsChar()), "bad");
    // Searching backwards from position 0 can only match at the start, so this checks the prefix.
    // The next line makes sure that some text follows its 7 characters.
    EXPECT_EQ(std::string(complete[3].m_result.AsChar()).rfind("Error: ", 0), 0u) << complete[3].m_result.AsChar();
    EXPECT_GT(complete[3].m_result.GetLength(), 7u);
    EXPECT_EQ(std::string(complete[1].m_description.AsChar()), "about two");
    EXPECT_EQ(std::string(complete[1].m_comment.AsChar()), "c");
    EXPECT_FALSE(m_manager.IsProcessingRequestFast());
    // Delivered once.
    EXPECT_EQ(Ask().m_progressState, 3u);

    // An expression without values adds nothing.
    WriteItems("none.xml", {{"none", "(1;2) whose (it > 5)"}, {"last", "\"y\""}});
    Open("none.xml", 4);
    Work();
    // Flag 4 is what makes the difference to the first request, which reported fast processing at
    // the same point.
    EXPECT_FALSE(m_manager.IsProcessingRequestFast());  // slow processing asked
    PercentsUntilComplete(complete);
    // The filter leaves neither 1 nor 2, so "none" yields no entry and no error.
    ASSERT_EQ(complete.GetComplianceCount(), 1u);
    EXPECT_EQ(std::string(complete[0].m_designator.AsChar()), "last");
}

// An item that runs out of memory while its values come answers its error;
// the request goes on with the next item.
TEST_F(ClientAPIManagerTest, RunningOutOfMemoryFailsOnlyThatItem) {
    // The expression delivers a value before it throws. With two entries expected in total, that
    // earlier value must be dropped and only the error reported for "full".
    WriteItems("memory.xml", {{"full", "(true; throw \"bad_alloc\")"}, {"next", "\"y\""}});
    Open("memory.xml");
    ClientComplianceResponse complete;
    PercentsUntilComplete(complete);
    ASSERT_EQ(complete.GetComplianceCount(), 2u);
    EXPECT_EQ(std::string(complete[0].m_designator.AsChar()), "full");
    EXPECT_EQ(std::string(complete[0].m_result.AsChar()), "Error: There's not enough memory.");
    EXPECT_EQ(std::string(complete[1].m_designator.AsChar()), "next");
    EXPECT_EQ(std::string(complete[1].m_result.AsChar()), "y");
}

TEST_F(ClientAPIManagerTest, FailuresAnswerTheirCodes) {
    WriteDocument("foreign.xml", "<Other><ComplianceItem/></Other>");
    WriteDocument("cut.xml", "<ZIVClientComplianceDocument><ComplianceItem><Expression>1");
    WriteDocument("empty.xml", "");
    // This document exists and is well formed. The "../x" case must still answer -14, which shows
    // that the name is not simply cut down to its last part.
    WriteDocument("x", "<ZIVClientComplianceDocument/>");
    struct Case {
        const char* url;
        const char* doc;
        int32_t code;
    } cases[] = {
        {"http://relay.example/unknown", "doc.xml", -13},
        {testsupport::cContentSiteURL, "missing.xml", -14},
        {testsupport::cContentSiteURL, "../x", -14},
        {testsupport::cContentSiteURL, "foreign.xml", -12},
        {testsupport::cContentSiteURL, "cut.xml", -10},
        {testsupport::cContentSiteURL, "empty.xml", -11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.doc);
        Open(c.doc, 0, c.url);
        // One slice is enough for these failures, since they show up when the request is taken,
        // before any item is evaluated. The unknown site is reported first, so its document need
        // not exist.
        Work();
        const ClientComplianceResponse answer = Ask();
        EXPECT_EQ(answer.m_progressState, 2u);
        EXPECT_EQ(answer.m_progressError, c.code);
        EXPECT_FALSE(m_manager.IsProcessingRequestFast());
    }
}

TEST_F(ClientAPIManagerTest, GatherAndFreshPassComeFirst) {
    WriteItems("doc.xml", {{"a", "\"1\""}, {"b", "\"2\""}});
    // The fresh pass runs over the background walk, as start-up builds it.
    AdvicePool::Start(m_content.engine);
    // Runs on every way out of the test, so the pool does not outlive the engine in the fixture.
    ScopeExit dropPool([] { AdvicePool::DestroyPool(); });
    MessageFile& file = m_content.AddFile(m_content.contentSite, "a.zkm", testsupport::ContentFile({}));
    EXPECT_FALSE(file.PeriodResetPending());
    // 3 combines flags 1 and 2, the gather and the fresh pass.
    Open("doc.xml", 3);
    Work();
    EXPECT_TRUE(file.PeriodResetPending());
    EXPECT_TRUE(ControlManager::The().GetGatherAllPending());
    // While the gather is pending, further slices make no progress: the state stays 3 and the
    // percentage 0.
    Work();
    const ClientComplianceResponse waiting = Ask();
    EXPECT_EQ(waiting.m_progressState, 3u) << waiting.m_progressError;
    EXPECT_EQ(waiting.m_progressPercent, 0u);
    // Stands for the gather having finished. The next slice then moves on to 20, where the request
    // waits for the evaluation pass.
    ControlManager::The().SetGatherAllPending(false);
    Work();
    EXPECT_EQ(Ask().m_progressPercent, 20u);
    Work();
    EXPECT_EQ(Ask().m_progressPercent, 20u);  // the pass has not ended
    m_manager.SetEvaluationComplete();
    ClientComplianceResponse complete;
    // The pass's end reports 60 and the first item follows in the same slice.
    EXPECT_EQ(PercentsUntilComplete(complete), (std::vector<uint32_t>{80, 99}));
    EXPECT_EQ(complete.GetComplianceCount(), 2u);
}

TEST_F(ClientAPIManagerTest, ActionIdsGoToTheServiceLoopOnce) {
    struct Case {
        const char* doc;
        // Spaces are dropped, so " 12 34 " means 1234. 4294967296 is 2 to the power of 32 and
        // shows that ids are not cut to 32 bits. "12a" is no number and leaves no pending id.
        uint64_t id;
    } cases[] = {{"1234", 1234}, {" 12 34 ", 1234}, {"4294967296", 4294967296ull}, {"12a", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.doc);
        Open(c.doc, ClientAPIManager::cFlagActionId | ClientAPIManager::cFlagGatherAll);
        Work();
        EXPECT_FALSE(ControlManager::The().GetGatherAllPending());  // flag 8 overrides the others
        if (c.id != 0) {
            Work();
            EXPECT_EQ(Ask().m_progressPercent, 50u);
            EXPECT_EQ(m_manager.GetPendingActionID(), c.id);
            // Fetching the id also clears it, so the service loop gets each action once.
            EXPECT_EQ(m_manager.GetPendingActionID(), 0u);
        } else {
            EXPECT_EQ(m_manager.GetPendingActionID(), 0u);
        }
        Work();
        const ClientComplianceResponse answer = Ask();
        // The request ends as completed with no results, even for "12a", which is not answered
        // with an error.
        EXPECT_EQ(answer.m_progressState, 1u);
        EXPECT_EQ(answer.GetComplianceCount(), 0u);
    }
}

TEST_F(ClientAPIManagerTest, ContentChangingUnderTheRequestEndsIt) {
    WriteItems("doc.xml", {{"a", "\"1\""}, {"b", "\"2\""}, {"c", "\"3\""}});
    Open("doc.xml");
    Work();
    Work();
    EXPECT_EQ(Ask().m_progressPercent, 33u);
    // Adding a file changes the site's content after one of three items is done. The next slice
    // ends the request with -22 and does not evaluate the second item.
    m_content.AddFile(m_content.contentSite, "more.zkm", testsupport::ContentFile({}));
    Work();
    const ClientComplianceResponse answer = Ask();
    EXPECT_EQ(answer.m_progressState, 2u);
    EXPECT_EQ(answer.m_progressError, -22);
}

TEST_F(ClientAPIManagerTest, CloseDuringEvaluationDropsTheDocument) {
    WriteItems("doc.xml", {{"a", "\"1\""}, {"b", "\"2\""}, {"c", "\"3\""}});
    Open("doc.xml");
    Work();
    Work();
    EXPECT_EQ(Send(CreateComplianceRequestClose()).m_type, cComplianceTypeClose);
    // Two items were left when the Close came. Four slices would have been enough to finish them
    // and complete the answer, so the empty reply shows that the work was really dropped.
    for (int i = 0; i < 4; ++i) Work();
    const ClientComplianceResponse answer = Ask();
    EXPECT_EQ(answer.m_progressState, 3u);
    EXPECT_EQ(answer.m_progressPercent, 0u);
    EXPECT_EQ(answer.GetComplianceCount(), 0u);
    EXPECT_FALSE(m_manager.IsProcessingRequestFast());
}

TEST_F(ClientAPIManagerTest, SlicesKeepToTheBudgetPlusOneItem) {
    std::vector<Item> items;
    for (int i = 0; i < 10; ++i) items.push_back({"d" + std::to_string(i), "\"v\""});
    // The CPU budget is balanced before every element, items or not.
    WriteItems("notes.xml", items, "\t<Note>n</Note>\r\n");
    Open("notes.xml");
    Work();
    // Counted only after the slice that takes the request, so that the difference covers the
    // document's elements alone.
    int before = m_budget.calls;
    m_manager.DoWork(TimeInterval::Seconds(10));
    // Ten items and eleven notes make 21 elements. At 45 ms each they take 945 ms, well below the
    // 10 seconds, so a single slice finishes the document.
    EXPECT_EQ(m_budget.calls - before, 21);
    EXPECT_EQ(Ask().GetComplianceCount(), 10u);

    WriteItems("doc.xml", items);
    Open("doc.xml");
    Work();
    std::vector<int> itemsPerSlice;
    std::vector<int64_t> sliceMs;
    ClientComplianceResponse answer;
    do {
        before = m_budget.calls;
        const TimeInterval took = m_manager.DoWork(TimeInterval::Milliseconds(100));
        itemsPerSlice.push_back(m_budget.calls - before);
        sliceMs.push_back(took.WholeMilliseconds());
        // The limit of 20 slices keeps the loop from running forever if the request does not
        // finish.
        answer = Ask();
    } while (answer.m_progressState == 3u && itemsPerSlice.size() < 20);
    // 45 ms an item: a slice ends with the first item that passes 100 ms.
    EXPECT_EQ(itemsPerSlice, (std::vector<int>{3, 3, 3, 1}));
    // The elapsed time is 45, 90 and then 135 ms, and only the third value passes 100. Three
    // slices of three items leave one, which takes 45 ms and, with budget to spare, completes the
    // answer in the same slice.
    EXPECT_EQ(sliceMs, (std::vector<int64_t>{135, 135, 135, 45}));
    EXPECT_EQ(answer.m_progressState, 1u);
    EXPECT_EQ(answer.GetComplianceCount(), 10u);
}

}  // namespace
