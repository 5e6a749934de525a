// A measure logger over "measure.log", "measure.tmp" and "measure.tim" in a
// scratch directory, with a process table of its own over an empty process
// file system, so that the test chooses every time the logger sees. One
// thread.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/time/TimeInterval.h"
#include "reporting/usage/ClientMeasureLogger.h"
#include "runtime/processes/ProcessTable.h"
#include "support/TestSupport.h"

namespace measuretest {

constexpr int64_t cSecond = TimeInterval::cMicrosecondsPerSecond;

inline Instant At(int64_t seconds) { return Instant(seconds * cSecond); }

class MeasureLog : public testing::Test {
protected:
    void SetUp() override { MakeLogger(); }

    void MakeLogger() {
        logger.reset();
        logger = std::make_unique<ClientMeasureLogger>(FileLocation(LogPath().c_str()),
                                                       FileLocation((dir / "measure.tmp").c_str()),
                                                       FileLocation(TimePath().c_str()), 300, table);
    }
    std::string LogPath() const { return dir / "measure.log"; }
    std::string TimePath() const { return dir / "measure.tim"; }
    std::string Log() const {
        return testsupport::PathExists(LogPath()) ? testsupport::ReadWholeFile(LogPath()) : std::string();
    }

    testsupport::TempDir dir;
    testsupport::TempDir proc;
    ProcessTable table{proc.Path().c_str()};
    std::unique_ptr<ClientMeasureLogger> logger;
};

}  // namespace measuretest
