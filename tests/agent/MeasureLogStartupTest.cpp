#include "agent/MeasureLogStartup.h"

#include <gtest/gtest.h>

#include <string>

#include "reporting/usage/ClientMeasureLogger.h"
#include "runtime/processes/ProcessTable.h"
#include "runtime/storage/StoragePath.h"
#include "support/RuntimeStateOverrides.h"
#include "support/TestSupport.h"

namespace {

constexpr int64_t cSecond = 1000000;

class MeasureLogStartup : public testing::Test {
protected:
    std::string Log() const {
        const std::string path = dir / "measure.log";
        return testsupport::PathExists(path) ? testsupport::ReadWholeFile(path) : std::string();
    }

    testsupport::TempDir dir;
    testsupport::TempDir proc;
    ProcessTable table{proc.Path().c_str()};
};

TEST_F(MeasureLogStartup, AFirstStartWithoutATimeStampGoesOn) {
    ClientMeasureLogger logger(FileLocation((dir / "measure.log").c_str()), FileLocation((dir / "measure.tmp").c_str()),
                               FileLocation((dir / "measure.tim").c_str()), 300, table);
    EXPECT_NO_THROW(StartMeasureLog(logger, table, true));
    EXPECT_TRUE(logger.IsStarted());
    EXPECT_EQ(table.GetMeasureLogger(), &logger);
    EXPECT_EQ(Log(), "") << "no earlier run is known: no finish record";

    // The next start finds the time stamp the first run's samples wrote.
    table.BeginLoop(Instant(1700000500 * cSecond));
    table.SetMeasureLogger(nullptr);
    ClientMeasureLogger next(FileLocation((dir / "measure.log").c_str()), FileLocation((dir / "measure.tmp").c_str()),
                             FileLocation((dir / "measure.tim").c_str()), 300, table);
    StartMeasureLog(next, table, true);
    EXPECT_EQ(Log(), "F 1700000500,0\r\n");
    table.SetMeasureLogger(nullptr);
}

TEST_F(MeasureLogStartup, LoggingOffStopsAndEmptiesTheLog) {
    testsupport::WriteWholeFile(dir / "measure.log", "> 100,1\r\n");
    ClientMeasureLogger logger(FileLocation((dir / "measure.log").c_str()), FileLocation((dir / "measure.tmp").c_str()),
                               FileLocation((dir / "measure.tim").c_str()), 300, table);
    StartMeasureLog(logger, table, false);
    EXPECT_FALSE(logger.IsStarted());
    EXPECT_EQ(table.GetMeasureLogger(), nullptr);
    EXPECT_FALSE(testsupport::PathExists(dir / "measure.log"));

    SwitchMeasureLog(logger, table, true);
    EXPECT_TRUE(logger.IsStarted());
    EXPECT_EQ(table.GetMeasureLogger(), &logger);
    logger.RecordEventReport(Instant(200 * cSecond), 2);
    SwitchMeasureLog(logger, table, false);
    EXPECT_FALSE(logger.IsStarted());
    EXPECT_EQ(table.GetMeasureLogger(), nullptr);
    EXPECT_EQ(Log(), "");
}

TEST(MeasureLogStartupTest, TheAgentsLoggerLivesInTheGlobalDirectory) {
    testsupport::TempDir storage;
    testsupport::StoragePathOverride path{storage.Path()};
    ClientMeasureLogger& logger = TheClientMeasureLogger();
    EXPECT_EQ(&logger, &TheClientMeasureLogger());
    logger.RecordEventFinish(Instant(5 * cSecond));
    const std::string log = std::string(StoragePath::GetGlobalLocation().FullPathName()) + "/measure.log";
    EXPECT_EQ(testsupport::ReadWholeFile(log), "F 5,0\r\n");
}

}  // namespace
