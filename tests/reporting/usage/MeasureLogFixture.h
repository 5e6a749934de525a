// A measure logger over "measure.log", "measure.tmp" and "measure.tim" in a
// scratch directory, with a process table of its own over an empty process
// file system, so that the test chooses every time the logger sees. One
// thread.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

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
    // A process of that name in the table's process file system (booted at
    // 1000 s, the process started at boot).
    void AddProcess(uint32_t pid, const std::string& name) {
        testsupport::WriteWholeFile(proc / "stat", "cpu 1 2 3\nbtime 1000\n");
        const std::string directory = proc / std::to_string(pid);
        mkdir(directory.c_str(), 0755);
        testsupport::WriteWholeFile(directory + "/stat", std::to_string(pid) + " (" + name +
                                                             ") S 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 0"
                                                             " 1000 10 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n");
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
