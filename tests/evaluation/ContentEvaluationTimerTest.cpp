// Evaluation tracking: timers over a fake monotonic clock, the settings read
// from a client configuration file, and the report as a person reads it.
#include "evaluation/ContentEvaluationTimer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "evaluation/ContentEvaluationTracking.h"
#include "evaluation/content/MessageLocation.h"
#include "evaluation/content/MessageFile.h"
#include "runtime/TestConfigFile.h"
#include "sites/Site.h"
#include "support/SimulatedClock.h"
#include "support/TestSupport.h"

namespace {

// The process's clock in these tests: the wall clock at 2021-06-01
// 12:00:00 UTC; the marks move only when a test moves them.
SimulatedClock gClock{Instant(1622548800LL * 1000000)};
void AdvanceMarks(int64_t microseconds) { gClock.AdvanceElapsed(TimeInterval(microseconds)); }

std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> lines;
    std::string all = testsupport::ReadWholeFile(path);
    size_t at = 0;
    while (at < all.size()) {
        size_t end = all.find('\n', at);
        if (end == std::string::npos) {
            ADD_FAILURE() << "a report line without its line feed";
            end = all.size();
        }
        lines.push_back(all.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

class Tracking : public testing::Test {
protected:
    ClockOverride m_clock{gClock};
    void SetUp() override {
        gClock.SetElapsed(TimeMark(1000000));
        ContentEvaluationTracking::ResetForTesting();
    }
    void TearDown() override { ContentEvaluationTracking::ResetForTesting(); }

    void Configure(uint32_t count, uint32_t cycleSeconds) {
        m_config.SetSetting("_ZIVClient_Resource_TrackingFile", m_report);
        m_config.SetSetting("_ZIVClient_Resource_TrackingCount", std::to_string(count));
        m_config.SetSetting("_ZIVClient_Resource_TrackingCycleSeconds", std::to_string(cycleSeconds));
        m_config.Write();
    }
    // One timed evaluation of the given length.
    static void Sample(int64_t microseconds, const char* text = "q", const char* label = "Evaluate") {
        ContentEvaluationTimer timer(label, text);
        AdvanceMarks(microseconds);
    }

    testconfig::TestConfigFile m_config;
    testsupport::TempDir m_dir;
    std::string m_report = m_dir / "tracking.txt";
};

TEST_F(Tracking, KeepsTheSlowestAndReportsThem) {
    Configure(3, 0);
    Sample(5000, "five");
    Sample(9000, "nine");
    Sample(1000, "one");
    Sample(7000, "seven");
    std::vector<std::string> lines = Lines(m_report);
    ASSERT_EQ(lines.size(), 9u) << testsupport::ReadWholeFile(m_report);
    EXPECT_EQ(lines[0].rfind("Start:", 0), 0u);
    EXPECT_NE(lines[0].find("2021"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], "Elapsed Time:00:00:00");
    EXPECT_EQ(lines[2], "Tracking: Top 3");
    EXPECT_EQ(lines[3], "Samples:4");
    EXPECT_EQ(lines[4], "Elapsed Evaluation Time:00:00:00");
    EXPECT_EQ(lines[5], "");
    EXPECT_EQ(lines[6], "   1) 0.009: nine:Evaluate");
    EXPECT_EQ(lines[7], "   2) 0.007: seven:Evaluate");
    EXPECT_EQ(lines[8], "   3) 0.005: five:Evaluate");

    // Equal to the smallest kept: dropped, the file is not rewritten.
    Sample(5000, "again");
    EXPECT_EQ(Lines(m_report)[8], "   3) 0.005: five:Evaluate");
    EXPECT_EQ(Lines(m_report)[3], "Samples:4");
    // Larger: the smallest goes; times print as seconds and milliseconds.
    AdvanceMarks(3723LL * 1000000);
    Sample(1234567, "long");
    lines = Lines(m_report);
    EXPECT_EQ(lines[1], "Elapsed Time:01:02:04");
    EXPECT_EQ(lines[3], "Samples:6");
    EXPECT_EQ(lines[4], "Elapsed Evaluation Time:00:00:01");
    EXPECT_EQ(lines[6], "   1) 1.234: long:Evaluate");
    EXPECT_EQ(lines[8], "   3) 0.007: seven:Evaluate");
}

TEST_F(Tracking, TiesKeepArrivalOrderAndTheReportWaitsForAFullList) {
    Configure(3, 0);
    Sample(4000, "a");
    Sample(2000, "b");
    EXPECT_FALSE(Exists(m_report)) << "samples appended to a list not yet full";
    Sample(4000, "c");
    std::vector<std::string> lines = Lines(m_report);
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[6], "   1) 0.004: a:Evaluate");
    EXPECT_EQ(lines[7], "   2) 0.004: c:Evaluate");
    EXPECT_EQ(lines[8], "   3) 0.002: b:Evaluate");
}

TEST_F(Tracking, CyclesHaveTheirOwnReports) {
    Configure(1, 60);
    Sample(3000);
    const std::string first = m_report + ".0001.log";
    EXPECT_TRUE(Exists(first));
    EXPECT_FALSE(Exists(m_report));
    AdvanceMarks(59LL * 1000000);
    Sample(5000, "late");
    EXPECT_EQ(Lines(first)[6], "   1) 0.005: late:Evaluate");
    EXPECT_FALSE(Exists(m_report + ".0002.log")) << "59 s in: still the first cycle";
    AdvanceMarks(2LL * 1000000);
    Sample(1000, "next");
    EXPECT_EQ(Lines(first)[3], "Samples:2") << "finished as it stood";
    std::vector<std::string> second = Lines(m_report + ".0002.log");
    ASSERT_EQ(second.size(), 7u);
    EXPECT_EQ(second[3], "Samples:1");
    EXPECT_EQ(second[6], "   1) 0.001: next:Evaluate");
}

TEST_F(Tracking, OffWithoutAFileAndSettingsReadOnce) {
    m_config.Write();
    Sample(5000);
    EXPECT_FALSE(ContentEvaluationTracking::The().Enabled());
    // Set while running: no effect until the process starts again.
    Configure(1, 0);
    Sample(5000);
    EXPECT_FALSE(Exists(m_report));
    ContentEvaluationTracking::ResetForTesting();
    Sample(5000);
    EXPECT_TRUE(Exists(m_report));
}

TEST_F(Tracking, EntryTexts) {
    Configure(5, 0);
    Site site("Updates", "http://relay.example/updates");
    MessageFile file(&site, "/nonexistent/updates.zkm");
    MessageFile orphanFile(nullptr, "/nonexistent/orphan.zkm");
    MessageLocation item(file, 0, {0, 1}, 0, cUnevaluatedFingerprint, 12);
    MessageLocation orphan(orphanFile, 0, {0, 1}, 0, cUnevaluatedFingerprint, 13);
    { ContentEvaluationTimer timer("Verify Kestle Relevance", item); AdvanceMarks(5000); }
    { ContentEvaluationTimer timer("Property", item, 77ULL); AdvanceMarks(4000); }
    { ContentEvaluationTimer timer("Relevance Substitution", static_cast<const char*>(nullptr)); AdvanceMarks(3000); }
    { ContentEvaluationTimer timer("Action State", orphan); AdvanceMarks(2000); }
    // A text longer than the 1024-byte buffers is cut to fit: the entry's
    // text to 1023 bytes, its report line to 1023 bytes with the line feed.
    std::string longText(2000, 't');
    Sample(1000, longText.c_str());
    std::vector<std::string> lines = Lines(m_report);
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[6], "   1) 0.005: Updates.12:Verify Kestle Relevance");
    EXPECT_EQ(lines[7], "   2) 0.004: Updates.12:Property 77");
    EXPECT_EQ(lines[8], "   3) 0.003: ");
    EXPECT_EQ(lines[9], "   4) 0.002: ");
    EXPECT_EQ(lines[10], ("   5) 0.001: " + std::string(1023, 't')).substr(0, 1022));
}

}  // namespace
