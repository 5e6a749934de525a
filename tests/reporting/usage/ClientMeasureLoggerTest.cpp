#include "reporting/usage/ClientMeasureLogger.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "reporting/usage/MeasureLogFixture.h"
#include "reporting/usage/MeasureLogReader.h"
#include "reporting/usage/MeasureRecord.h"
#include "runtime/processes/ProcessTable.h"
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

// Names and paths are anyone's to choose: a CR, LF or NUL in them is
// written as the stand-in, so the record stays one line of the announced
// lengths.
TEST_F(MeasureLog, LineBreaksInNamesAndPathsNeverEndARecord) {
    struct Case {
        std::string name;
        std::string path;
        std::string record;
    };
    const Case cases[] = {
        {"zz\r\n> 5,77", "/bin/zz", "S 7,0,4,10,zz?" "?> 5,77,7,/bin/zz\r\n"},
        {"a", "/x\nS 9,0,0,0,,1,a", "S 7,0,4,1,a,17,/x?S 9,0,0,0,,1,a\r\n"},
        {std::string("n\0m", 3), std::string("/p\r\0", 4), "S 7,0,4,3,n?m,4,/p??\r\n"},
        {"\r", "\n", "S 7,0,4,1,?,1,?\r\n"},
        {"plain", "/bin/plain", "S 7,0,4,5,plain,10,/bin/plain\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        std::array<byte, MeasureRecord::cMaxAppRecordSize> buffer;
        const ConstData record = MeasureRecord::MakeAppRecord(Data(buffer.data(), buffer.size()), "S ", At(7), 0,
                                                              At(4), ConstData(c.name), ConstData(c.path));
        EXPECT_EQ(MakeString(record), c.record);
    }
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

// A real process that names itself: one renamed through prctl, one run
// from a file whose name is a record of its own. Each names itself with a
// line break and a forged record after it ("> 5,15", a report mark the
// purge would cut at; "S 9,...,a", a start of application "a"). The log
// keeps one line per record, every one of them read back, and the forged
// records are nowhere.
class ProcessNameRecords : public testing::Test {
protected:
    void TearDown() override {
        for (pid_t child : children) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
    }

    // /proc/<pid>/comm once the child has taken the name (at most 5 s).
    static bool WaitForName(pid_t child, const std::string& name) {
        const std::string comm = "/proc/" + std::to_string(child) + "/comm";
        for (int tries = 0; tries < 5000; ++tries) {
            if (testsupport::PathExists(comm) && testsupport::ReadWholeFile(comm) == name + "\n") return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    pid_t Renamed(const std::string& name) {
        const pid_t child = fork();
        if (child == 0) {
            prctl(PR_SET_NAME, name.c_str(), 0, 0, 0);
            pause();
            _exit(0);
        }
        children.push_back(child);
        return child;
    }

    pid_t RunFrom(const std::string& file) {
        std::filesystem::copy_file("/bin/sleep", file);
        std::filesystem::permissions(file, std::filesystem::perms::owner_all);
        const pid_t child = fork();
        if (child == 0) {
            execl(file.c_str(), "sleep", "60", static_cast<char*>(nullptr));
            _exit(127);
        }
        children.push_back(child);
        return child;
    }

    testsupport::TempDir dir;
    std::vector<pid_t> children;
};

TEST_F(ProcessNameRecords, ALineBreakInAProcessNameForgesNoRecord) {
    const std::string renamed = "zz\r\n> 5,15";
    const std::string fileName = "\nS 9,0,0,0,,1,a";  // the 15 bytes a process name holds
    ASSERT_TRUE(WaitForName(Renamed(renamed), renamed));
    ASSERT_TRUE(WaitForName(RunFrom(dir / fileName), fileName));

    ProcessTable table("/proc");
    const std::string log = dir / "measure.log";
    ClientMeasureLogger logger(FileLocation(log.c_str()), FileLocation((dir / "measure.tmp").c_str()),
                               FileLocation((dir / "measure.tim").c_str()), 300, table);
    logger.Startup();
    logger.RecordEventReport(At(1000), 10);
    table.SetMeasureLogger(&logger);
    table.BeginLoop(At(2000));
    table.SetMeasureLogger(nullptr);
    logger.RecordEventReport(At(3000), 20);

    const std::string text = ReadWholeFile(log);
    EXPECT_NE(text.find(",zz?" "?> 5,15\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find(",?S 9,0,0,0,,1,a\r\n"), std::string::npos) << text;
    // One record per CR LF, and no CR or LF anywhere else.
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find("\r\n", at);
        ASSERT_NE(end, std::string::npos) << "the log ends in a record's break";
        const std::string line = text.substr(at, end - at);
        EXPECT_EQ(line.find_first_of(std::string("\r\n\0", 3)), std::string::npos) << line;
        lines.push_back(line);
        at = end + 2;
    }
    // Every line is a record the reader takes: two reports (the real ones)
    // and starts, none at a forged time.
    std::vector<std::string> reports;
    size_t read = 0;
    MeasureLogReader reader;
    ASSERT_TRUE(reader.Open(FileLocation(log.c_str())));
    reader.Walk(0, [&](const MeasureRecord::Line& line, uint64_t start, uint64_t end) {
        ++read;
        EXPECT_TRUE(line.kind == MeasureRecord::Kind::Report || line.kind == MeasureRecord::Kind::Start)
            << text.substr(start, end - start);
        if (line.kind == MeasureRecord::Kind::Report) reports.push_back(MakeString(line.fields));
        if (line.kind == MeasureRecord::Kind::Start) {
            EXPECT_EQ(line.seconds, 2000u) << text.substr(start, end - start);
        }
        return true;
    });
    reader.Close();
    EXPECT_EQ(read, lines.size());
    EXPECT_EQ(reports, (std::vector<std::string>{"10", "20"}));

    // The purge up to report 15 starts at report 10, the log's first
    // record: nothing is cut.
    logger.PurgeToMark(15);
    EXPECT_EQ(ReadWholeFile(log), text);
}

}  // namespace
