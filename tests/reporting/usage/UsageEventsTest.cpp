#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "reporting/usage/ClientMeasureLogger.h"
#include "reporting/usage/MeasureLogFixture.h"
#include "reporting/usage/MeasureRecord.h"
#include "runtime/ClientConfigurationFixture.h"
#include "runtime/configuration/ConfigurationRegistry.h"
#include "runtime/processes/ProcessTable.h"
#include "support/TestSupport.h"

namespace {

using measuretest::At;
using measuretest::cSecond;
using measuretest::MeasureLog;

TEST(ParseRecordTest, MatchesThePathsEndAndChecksEveryLength) {
    struct Case {
        const char* record;
        const char* application;
        bool parses;
        uint32_t instance;
        uint32_t startSeconds;
        const char* name;
        const char* path;
    };
    const Case cases[] = {
        {"0,4,4,name,9,/bin/name", "name", true, 0, 4, "name", "/bin/name"},
        {"2,5,3,a,b,8,/x,y/a,b", "a,b", true, 2, 5, "a,b", "/x,y/a,b"},
        {"1,5,0,,9,/bin/NAME", "name", true, 1, 5, "", "/bin/NAME"},
        {"1,5,0,,8,C:\\x\\app", "App", true, 1, 5, "", "C:\\x\\app"},
        {"1,5,0,,3,app", "app", true, 1, 5, "", "app"},
        {"1,5,0,,7,/x,,app", "app", true, 1, 5, "", "/x,,app"},
        {"1,5,0,,7,/binapp", "app", false, 0, 0, "", ""},
        {"1,5,0,,9,/bin/name", "other", false, 0, 0, "", ""},
        {"app", "app", false, 0, 0, "", ""},
        {"", "", false, 0, 0, "", ""},
        {"1,5,0,,9,/bin/app", "", false, 0, 0, "", ""},
        // Lengths that announce more, or fewer, bytes than the record holds.
        {"0,4,40,name,9,/bin/name", "name", false, 0, 0, "", ""},
        {"0,4,4,name,99,/bin/name", "name", false, 0, 0, "", ""},
        {"0,4,4,name,3,/bin/name", "name", false, 0, 0, "", ""},
        {"0,4,4,nameX9,/bin/name", "name", false, 0, 0, "", ""},
        {"0,4,4294967296,,9,/bin/name", "name", false, 0, 0, "", ""},
        // A path shorter than the name only seemed to end in it.
        {"0,4,0,,2,pp", "2,pp", false, 0, 0, "", ""},
        // A field that is not a number is passed over for the next one.
        {"x,0,4,0,,9,/bin/name", "name", true, 0, 4, "", "/bin/name"},
        {"x,y,z", "z", false, 0, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.record) + " / " + c.application);
        uint32_t instance = 99, startSeconds = 99;
        ConstData name, path;
        bool parsed =
            MeasureRecord::ParseRecord(ConstData(c.record), ConstData(c.application), instance, startSeconds, name, path);
        ASSERT_EQ(parsed, c.parses);
        if (!parsed) continue;
        EXPECT_EQ(instance, c.instance);
        EXPECT_EQ(startSeconds, c.startSeconds);
        EXPECT_EQ(MakeString(name), c.name);
        EXPECT_EQ(MakeString(path), c.path);
    }
}

// Usage queries through a process table with usage events switched on.
class UsageEvents : public MeasureLog {
protected:
    void SetUp() override {
        MeasureLog::SetUp();
        clientFile.emplace(config / "client.ini", testconfig::ClientFileOverride::Content::cEmpty);
        const std::string section =
            std::string("Software\\Tavrel\\VornixClient\\Settings\\Client\\") + "_ZIVClient_UsageManager_EnableAppUsage";
        ASSERT_TRUE(SetRegString(0, section.c_str(), "value", "1"));
        table.RefreshConfigurationStatistics(FileLocation());
        ASSERT_TRUE(table.ServerStatisticsEnabled());
        table.SetMeasureLogger(logger.get());
    }
    void TearDown() override {
        table.SetMeasureLogger(nullptr);
        clientFile.reset();
    }

    // Every event of one query, one line each as the reference prints them.
    std::vector<std::string> Query(const char* application) {
        std::vector<std::string> lines;
        MeasureLoggerStream stream;
        while (table.FindAppEvent(application, static_cast<uint32_t>(std::strlen(application)), stream)) {
            std::ostringstream line;
            line << static_cast<uint32_t>(stream.EventType()) << "\t" << stream.EventTime().Microseconds() << "\t"
                 << stream.EventStartTime().Microseconds() << "\t" << MakeString(stream.EventName()) << "\t"
                 << MakeString(stream.EventPath());
            lines.push_back(line.str());
            if (lines.size() > 100000) break;
        }
        return lines;
    }
    std::vector<std::string> Reference(const char* application, int64_t refreshSeconds) {
        auto result = testsupport::RunPython(
            "reporting/usage/measure_events.py",
            {LogPath(), application, std::to_string(logger->RewindOffset()),
             std::to_string(logger->RewindTime().WholeSeconds()), std::to_string(refreshSeconds)});
        EXPECT_EQ(result.exitCode, 0);
        std::vector<std::string> lines;
        std::istringstream text(result.output);
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        return lines;
    }

    testsupport::TempDir config;
    std::optional<testconfig::ClientFileOverride> clientFile;
};

std::string Event(uint32_t type, int64_t seconds, int64_t startSeconds = 0, const char* name = "",
                  const char* path = "") {
    return std::to_string(type) + "\t" + std::to_string(seconds * cSecond) + "\t" +
           std::to_string(startSeconds * cSecond) + "\t" + name + "\t" + path;
}

TEST_F(UsageEvents, AFixtureLogGivesItsFramedEvents) {
    testsupport::WriteWholeFile(LogPath(),
                                "S 1000,0,900,3,app,8,/bin/app\r\n"
                                "E 1020,1,900,3,app,8,/BIN/APP\r\n"
                                "E 1021,1,900,3,app,8,/bin/app\r\n"
                                "S 1030,0,910,0,,6,C:\\app\r\n"
                                "S 1031,0,920,0,,3,APP\r\n"
                                "S 1032,0,930,0,,7,/binapp\r\n"
                                "F 1040,0\r\n");
    logger->SetRewindTime(At(500));
    table.BeginLoop(At(2000));
    std::vector<std::string> events = Query("app");
    const std::vector<std::string> firstRange = {
        Event(0, 1000),
        Event(1, 1000, 900, "app", "/bin/app"),
        Event(2, 1020, 900, "app", "/bin/app"),
        // The second end had no counted start: no event.
        Event(1, 1030, 910, "", "C:\\app"),
        Event(1, 1031, 920, "", "APP"),
        // The finish record ends the counted instances at the last record's time.
        Event(2, 1032, 920, "", "APP"),
        Event(2, 1032, 910, "", "C:\\app"),
        Event(3, 1032),
    };
    ASSERT_GE(events.size(), firstRange.size());
    EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + firstRange.size()), firstRange);
    EXPECT_EQ(events.back(), Event(3, 2000)) << "the range after the finish ends at the table's time";
    EXPECT_EQ(events, Reference("app", 2000));
}

TEST_F(UsageEvents, GeneratedLogsAgreeWithTheReference) {
    struct Case {
        int seed;
        const char* application;
        uint32_t rewindReport;
    };
    const Case cases[] = {{1, "editor", 0}, {2, "EDITOR", 0}, {3, "viewer", 0}, {4, "editor", 7},
                          {5, "editor", 30}, {6, "ditor", 0},  {7, "editor", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.seed) + " " + c.application);
        auto written = testsupport::RunPython("reporting/usage/measure_log_writer.py",
                                              {LogPath(), std::to_string(c.seed), "30000"});
        ASSERT_EQ(written.exitCode, 0);
        table.SetMeasureLogger(nullptr);
        MakeLogger();
        table.SetMeasureLogger(logger.get());
        if (c.rewindReport) logger->RewindToMark(c.rewindReport);
        const int64_t refresh = 1800000000;
        table.BeginLoop(At(refresh));
        std::vector<std::string> events = Query(c.application);
        EXPECT_GT(events.size(), 2u);
        EXPECT_EQ(events, Reference(c.application, refresh));
    }
}

TEST_F(UsageEvents, AStreamAtTheEndReadsWhatIsAppendedLater) {
    logger->Startup();
    logger->SetRewindTime(At(100));
    table.BeginLoop(At(150));
    logger->RecordEventApp(LogMeasureEventType::AppStart, At(200), 0, ConstData(""), ConstData("/bin/app"), At(190));
    MeasureLoggerStream stream;
    // Driven by the logger alone, as the table's first steps leave it.
    stream.Start(At(100));
    stream.SetWantsInitialCounts(false);
    ASSERT_TRUE(logger->FindAppEvent("app", 3, stream));
    EXPECT_EQ(stream.EventType(), LogMeasureEventType::AppStart);
    const uint32_t position = stream.Position();
    EXPECT_FALSE(logger->FindAppEvent("app", 3, stream));
    EXPECT_EQ(stream.Position(), position) << "at the end the offset stays";
    logger->RecordEventApp(LogMeasureEventType::AppEnd, At(300), 1, ConstData(""), ConstData("/bin/app"), At(190));
    ASSERT_TRUE(logger->FindAppEvent("app", 3, stream));
    EXPECT_EQ(stream.EventType(), LogMeasureEventType::AppEnd);
    EXPECT_EQ(stream.EventTime(), At(300));
}

TEST_F(UsageEvents, NoLogMeansNoEvents) {
    logger->SetRewindTime(At(100));
    table.BeginLoop(At(150));
    EXPECT_EQ(Query("app"), (std::vector<std::string>{Event(0, 100), Event(3, 150)}));
}

}  // namespace
