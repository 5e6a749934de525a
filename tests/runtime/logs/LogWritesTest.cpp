// What the client log asks of the file system per entry, watched through the
// file layer's seam: one seek to the end and one positioned write once the
// day file is open, the write landing at the file's end as it stands (also
// after another writer), and a failed or short write losing nothing but its
// own entry.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>

#include "foundation/time/TimeObject.h"
#include "runtime/ClientConfigurationFixture.h"
#include "runtime/files/FileSystemCalls.h"
#include "runtime/logs/EMsg.h"
#include "runtime/logs/Log.h"
#include "runtime/storage/StoragePath.h"
#include "support/EnvironmentOverrides.h"
#include "support/RuntimeStateOverrides.h"
#include "support/SimulatedClock.h"
#include "support/TestSupport.h"

namespace {

using testsupport::ReadWholeFile;

SimulatedClock gClock;

// 14:05:09 local time on 5 January 2024, five hours west of UTC.
Instant At(uint8_t second) {
    TimeObject t;
    t.date = DateRecord{5, Month::January, 2024};
    t.time = TimeOfDay{14, 5, second};
    t.zone = TimeZone(-5 * 3600);
    return Instant(t);
}

struct CallCounts {
    int seeks = 0;
    int writes = 0;
    int others = 0;  // status calls and opens
};
CallCounts s_counts;

class LogWrites : public testing::Test {
protected:
    void SetUp() override { gClock.SetNow(At(9)); }

    std::string DayFile() { return dir / "__ZIVData/__Global/Logs/20240105.log"; }

    ClockOverride clockOverride{gClock};
    testsupport::TimeZoneOverride zone{"EST5"};
    testsupport::TempDir dir;
    testconfig::ClientFileOverride clientFile{dir / "client.ini", testconfig::ClientFileOverride::Content::cEmpty};
    testsupport::StoragePathOverride storage{dir.Path()};
    testsupport::LogOverride clientLog;
    testsupport::EMsgOverride eventMessages{0, ""};
};

const std::string cHeader = "January 5, 2024\r\n\r\n";

TEST_F(LogWrites, AnEntryOfAnOpenFileIsOneSeekAndOneWrite) {
    Log::MakeEntry("opens the day file");
    FileSystemCallsOverride calls;
    s_counts = {};
    calls.Calls().LSeek = [](int fd, off_t offset, int whence) {
        ++s_counts.seeks;
        return FileSystemCalls::Real().LSeek(fd, offset, whence);
    };
    calls.Calls().PWrite = [](int fd, const void* buffer, size_t count, off_t offset) {
        ++s_counts.writes;
        return FileSystemCalls::Real().PWrite(fd, buffer, count, offset);
    };
    calls.Calls().FStat = [](int fd, struct stat* status) {
        ++s_counts.others;
        return FileSystemCalls::Real().FStat(fd, status);
    };
    calls.Calls().Open = [](const char* path, int flags, mode_t mode) {
        ++s_counts.others;
        return FileSystemCalls::Real().Open(path, flags, mode);
    };
    Log::MakeEntry("same second");
    gClock.SetNow(At(10));
    Log::MakeEntry("next second, with its own At line");
    Log::MakeEntry("third");
    EXPECT_EQ(s_counts.seeks, 3);
    EXPECT_EQ(s_counts.writes, 3);
    EXPECT_EQ(s_counts.others, 0);
    EXPECT_EQ(ReadWholeFile(DayFile()), cHeader +
                                            "At 14:05:09 -0500 - \r\n   opens the day file\r\n   same second\r\n"
                                            "At 14:05:10 -0500 - \r\n   next second, with its own At line\r\n"
                                            "   third\r\n");
}

TEST_F(LogWrites, AnEntryGoesAfterWhatAnotherWriterAdded) {
    Log::MakeEntry("before");
    const int fd = open(DayFile().c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "added elsewhere\r\n", 17), 17);
    close(fd);
    Log::MakeEntry("after");
    EXPECT_EQ(ReadWholeFile(DayFile()),
              cHeader + "At 14:05:09 -0500 - \r\n   before\r\nadded elsewhere\r\n   after\r\n");
}

TEST_F(LogWrites, ShortWritesAreContinuedAndAFailedOneLosesOnlyItsEntry) {
    Log::MakeEntry("one");
    {
        FileSystemCallsOverride calls;
        // Five bytes at most per call: the entry still lands whole.
        calls.Calls().PWrite = [](int fd, const void* buffer, size_t count, off_t offset) {
            return FileSystemCalls::Real().PWrite(fd, buffer, count < 5 ? count : 5, offset);
        };
        gClock.SetNow(At(10));
        Log::MakeEntry("written in pieces");
    }
    {
        FileSystemCallsOverride calls;
        calls.Calls().PWrite = [](int, const void*, size_t, off_t) -> ssize_t {
            errno = ENOSPC;
            return -1;
        };
        gClock.SetNow(At(11));
        EXPECT_NO_THROW(Log::MakeEntry("lost"));
    }
    // The lost entry's "At" line never reached the file: the next one writes it.
    Log::MakeEntry("kept");
    EXPECT_EQ(ReadWholeFile(DayFile()), cHeader +
                                            "At 14:05:09 -0500 - \r\n   one\r\n"
                                            "At 14:05:10 -0500 - \r\n   written in pieces\r\n"
                                            "At 14:05:11 -0500 - \r\n   kept\r\n");
}

}  // namespace
