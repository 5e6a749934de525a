#include "reporting/usage/ClientMeasureLogger.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <string>

#include "reporting/usage/MeasureLogFixture.h"
#include "reporting/usage/MeasureRecord.h"
#include "support/TestSupport.h"

namespace {

using measuretest::At;
using measuretest::MeasureLog;
using testsupport::PathExists;
using testsupport::ReadWholeFile;
using testsupport::WriteWholeFile;

void Start(ClientMeasureLogger& logger, int64_t seconds, const char* name, const char* path, int64_t startSeconds,
           uint32_t instance = 0) {
    logger.RecordEventApp(LogMeasureEventType::AppStart, At(seconds), instance, ConstData(name), ConstData(path),
                          At(startSeconds));
}

TEST_F(MeasureLog, RecordsAreLinesOfTheirFields) {
    logger->RecordEventApp(LogMeasureEventType::AppStart, At(7), 0, ConstData("name"), ConstData("/bin/name"), At(4));
    EXPECT_EQ(Log(), "") << "nothing is recorded before Startup";

    logger->Startup();
    logger->RecordEventApp(LogMeasureEventType::AppStart, At(7), 0, ConstData("name"), ConstData("/bin/name"), At(4));
    EXPECT_EQ(Log(), "S 7,0,4,4,name,9,/bin/name\r\n");

    // Commas in name and path stay as they are: their lengths tell where
    // they end. Only starts and ends are application records.
    logger->RecordEventApp(LogMeasureEventType::AppEnd, At(9), 2, ConstData("a,b"), ConstData("/x,y/a,b"), At(5));
    logger->RecordEventApp(LogMeasureEventType::RangeEnd, At(9), 2, ConstData("a"), ConstData("/a"), At(5));
    logger->RecordEventFinish(At(10));
    EXPECT_EQ(Log(), "S 7,0,4,4,name,9,/bin/name\r\nE 9,2,5,3,a,b,8,/x,y/a,b\r\nF 10,0\r\n");
}

TEST_F(MeasureLog, AnOverLongRecordKeepsItsPathsEndAndItsWord) {
    logger->Startup();
    const std::string name = "tool";
    const std::string path = "/" + std::string(5000, 'd') + "/tool";
    logger->RecordEventApp(LogMeasureEventType::AppStart, At(1700000000), 3, ConstData(name), ConstData(path),
                           At(1699999000));
    logger->RecordEventApp(LogMeasureEventType::AppEnd, At(1700000001), 1, ConstData(name), ConstData("/bin/tool"),
                           At(1699999000));
    std::string log = Log();
    size_t firstEnd = log.find("\r\n");
    ASSERT_NE(firstEnd, std::string::npos);
    std::string first = log.substr(0, firstEnd);
    EXPECT_LE(first.size() + 2, MeasureRecord::cMaxAppRecordSize);
    EXPECT_EQ(log.substr(firstEnd), "\r\nE 1700000001,1,1699999000,4,tool,9,/bin/tool\r\n")
        << "the next record stays a record of its own";

    // The lengths announce exactly the bytes that follow, and the path kept
    // its end.
    ConstData fields = MeasureRecord::SplitLine(ConstData(first)).fields;
    uint32_t instance = 0, startSeconds = 0;
    ConstData parsedName, parsedPath;
    ASSERT_TRUE(MeasureRecord::ParseRecord(fields, ConstData("TOOL"), instance, startSeconds, parsedName, parsedPath));
    EXPECT_EQ(MakeString(parsedName), name);
    EXPECT_EQ(instance, 3u);
    EXPECT_EQ(startSeconds, 1699999000u);
    EXPECT_TRUE(path.ends_with(MakeString(parsedPath)));
    EXPECT_EQ(first.size() + 2, MeasureRecord::cMaxAppRecordSize) << "the path fills what room there is";

    // A name that leaves no room for any path is itself cut; the record
    // still ends in its break.
    std::array<byte, MeasureRecord::cMaxAppRecordSize> buffer;
    ConstData record = MeasureRecord::MakeAppRecord(Data(buffer.data(), buffer.size()), "S ", At(1), 0, At(1),
                                                    ConstData(std::string(9000, 'n')), ConstData(path));
    EXPECT_LE(record.Length(), MeasureRecord::cMaxAppRecordSize);
    EXPECT_TRUE(MakeString(record).ends_with(",0,\r\n"));
}

TEST_F(MeasureLog, ReportsWithoutActivityBetweenThemMakeOneRecord) {
    logger->RecordEventReport(At(50), 1);
    EXPECT_EQ(Log(), "") << "not started";
    logger->Startup();
    logger->RecordEventReport(At(100), 4);
    logger->RecordEventReport(At(160), 5);
    EXPECT_EQ(Log(), "> 100,4\r\n");
    EXPECT_EQ(logger->LastReportNumber(), 5u);
    EXPECT_EQ(logger->LastReportTime(), At(160));
    EXPECT_EQ(logger->RewindTime(), At(100));

    Start(*logger, 170, "app", "/bin/app", 165);
    logger->RecordEventReport(At(180), 6);
    EXPECT_EQ(Log(), "> 100,4\r\nS 170,0,165,3,app,8,/bin/app\r\n> 180,6\r\n");
}

TEST_F(MeasureLog, TheTimeStampIsRewrittenOnlyOutsideItsInterval) {
    logger->Startup();
    Start(*logger, 1000, "app", "/bin/app", 900);
    struct Step {
        int64_t now;
        bool rewritten;
        const char* why;
    };
    const Step steps[] = {
        {1200, false, "200 s after the last record"},
        {1301, true, "301 s after the last record"},
        {1500, false, "199 s after the last time stamp"},
        {1250, true, "the clock went back"},
        {1250, false, "the same time again"},
    };
    std::string expected;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.why);
        logger->SampleTimeStamp(At(step.now));
        if (step.rewritten) expected = std::to_string(step.now);
        EXPECT_EQ(PathExists(TimePath()) ? ReadWholeFile(TimePath()) : std::string(), expected);
        EXPECT_FALSE(PathExists(TimePath() + ".tmp")) << "the temporary file was moved into place";
    }
}

TEST_F(MeasureLog, ARestartFinishesTheLastRunKnownAlive) {
    struct Case {
        const char* timeStamp;  // null: no file
        const char* log;
    };
    const Case cases[] = {
        {nullptr, ""},
        {"", ""},
        {"0", ""},
        {"12x", ""},
        {"1700000123", "F 1700000123,0\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeStamp ? c.timeStamp : "(missing)");
        std::remove(LogPath().c_str());
        std::remove(TimePath().c_str());
        if (c.timeStamp) WriteWholeFile(TimePath(), c.timeStamp);
        MakeLogger();
        logger->ProcessClientRestart();
        EXPECT_EQ(Log(), "") << "not started: nothing read";
        logger->Startup();
        EXPECT_NO_THROW(logger->ProcessClientRestart());
        EXPECT_EQ(Log(), c.log);
    }
    EXPECT_EQ(logger->LastRecordTime(), At(1700000123));
    // A time stamp that cannot be read is no earlier run either.
    std::remove(LogPath().c_str());
    std::remove(TimePath().c_str());
    ASSERT_EQ(mkdir(TimePath().c_str(), 0700), 0);
    MakeLogger();
    logger->Startup();
    EXPECT_NO_THROW(logger->ProcessClientRestart());
    EXPECT_EQ(Log(), "");
}

// A log of five report records, each followed by an application record.
std::string FiveReports(ClientMeasureLogger& logger) {
    logger.Startup();
    for (uint32_t report = 1; report <= 5; ++report) {
        logger.RecordEventReport(At(100 * report), report * 10);
        Start(logger, 100 * report + 5, "app", "/bin/app", 100);
    }
    return "> 100,10\r\n";
}

TEST_F(MeasureLog, PurgeToMarkStartsTheLogAtThatReport) {
    FiveReports(*logger);
    const std::string whole = Log();
    const size_t third = whole.find("> 300,30\r\n");
    ASSERT_NE(third, std::string::npos);

    for (uint32_t number : {0u, 5u, 10u}) {
        SCOPED_TRACE(number);
        logger->PurgeToMark(number);
        EXPECT_EQ(Log(), whole) << "at or before the first report record nothing is cut";
    }
    logger->PurgeToMark(35);
    EXPECT_EQ(Log(), whole.substr(third)) << "the last report record before 35 is the third";
    EXPECT_EQ(logger->LastReportNumber(), 35u);
    EXPECT_EQ(logger->LastReportTime(), At(300));
    EXPECT_EQ(logger->RewindOffset(), 0u);
    EXPECT_FALSE(PathExists(dir / "measure.tmp"));

    // An empty log stays empty.
    logger->Reset();
    EXPECT_FALSE(PathExists(LogPath()));
    logger->PurgeToMark(30);
    EXPECT_FALSE(PathExists(LogPath()));
}

TEST_F(MeasureLog, RewindToMarkFindsTheReportsRecord) {
    FiveReports(*logger);
    const std::string whole = Log();
    logger->RewindToMark(30);
    EXPECT_EQ(logger->RewindOffset(), whole.find("> 300,30"));
    EXPECT_EQ(logger->RewindTime(), At(300));
    logger->RewindToMark(45);
    EXPECT_EQ(logger->RewindOffset(), whole.find("> 400,40"));
    logger->RewindToMark(3);
    EXPECT_EQ(logger->RewindOffset(), 0u) << "no report record at or before 3";
    EXPECT_EQ(logger->RewindTime(), Instant()) << "the first record is a later report";

    // The report just recorded uses the offset remembered then, without
    // reading the log (here changed behind the logger's back).
    logger->RecordEventReport(At(600), 60);
    const uint32_t remembered = static_cast<uint32_t>(Log().rfind("> 600,60"));
    WriteWholeFile(LogPath(), "");
    logger->RewindToMark(60);
    EXPECT_EQ(logger->RewindOffset(), remembered);
    EXPECT_EQ(logger->RewindTime(), At(600));
}

TEST_F(MeasureLog, BeforeAnyReportTheFirstApplicationRecordGivesTheTime) {
    WriteWholeFile(LogPath(), "E 40,1,5,0,,4,/app\r\nS 50,0,5,0,,4,/app\r\n> 100,10\r\nS 150,0,5,0,,4,/app\r\n");
    logger->RewindToMark(3);
    EXPECT_EQ(logger->RewindOffset(), 0u);
    EXPECT_EQ(logger->RewindTime(), At(50)) << "each application record before the first report";
}

// The process table's refreshes record the starts; the shutdown ends every
// running instance at the last sample's time, counting down.
TEST_F(MeasureLog, ShutdownEndsTheRunningInstancesAtTheLastSample) {
    AddProcess(10, "app");
    AddProcess(11, "app");
    logger->Startup();
    table.SetMeasureLogger(logger.get());
    table.BeginLoop(At(2000));
    table.BeginLoop(At(2100));
    table.SetMeasureLogger(nullptr);
    logger->Shutdown();
    EXPECT_EQ(Log(),
              "S 2000,0,0,0,,3,app\r\n"
              "S 2000,1,0,0,,3,app\r\n"
              "E 2100,2,0,0,,3,app\r\n"
              "E 2100,1,0,0,,3,app\r\n");
    EXPECT_FALSE(logger->IsStarted());
}

TEST_F(MeasureLog, ShutdownAndResetForgetTheRun) {
    logger->Startup();
    logger->Shutdown();
    EXPECT_EQ(Log(), "") << "no sample was ever taken: no end records";
    EXPECT_FALSE(logger->IsStarted());

    logger->Startup();
    logger->RecordEventReport(At(100), 7);
    logger->Reset();
    EXPECT_FALSE(PathExists(LogPath()));
    EXPECT_EQ(logger->LastReportNumber(), 0u);
    EXPECT_EQ(logger->RewindTime(), Instant());
    logger->RecordEventReport(At(200), 8);
    EXPECT_EQ(Log(), "> 200,8\r\n") << "a report record is pending again";
}

}  // namespace
