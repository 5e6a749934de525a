// The retry record of a job directory: its 12 big-endian bytes as Python's
// struct reads them, the spacing of the attempts under an injected minute
// clock, and the replacement of the file and of the success marker as a
// whole when the disk gives out part-way.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "DownloadJobFixtures.h"
#include "actions/downloads/DownloadManager.h"
#include "runtime/files/FileSystemCalls.h"
#include "support/TestSupport.h"

namespace {

using namespace downloadtest;
using testsupport::PathExists;
using testsupport::ReadWholeFile;
using testsupport::RunCommand;
using testsupport::WriteWholeFile;

class JobRetryStateTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return m_dir.Path() + "/" + name; }
    testsupport::TempDir m_dir;
    FileLocation m_location{m_dir.Path().c_str()};
    ClockOverride m_clock{JobClock()};
};

TEST_F(JobRetryStateTest, TheFileIsThreeBigEndianWords) {
    JobRetryState state(m_location);
    EXPECT_FALSE(state.ReadRetryData());
    EXPECT_EQ(16u, state.GetFormat());
    state.SetCount(0x01020304);
    state.SetMinutes(29000123);
    state.WriteRetryData();
    EXPECT_EQ("(16, 16909060, 29000123)\n",
              RunCommand("python3 -c 'import struct,sys; print(struct.unpack(\">III\", open(sys.argv[1],\"rb\").read()))' '" +
                         Path("retry") + "'")
                  .output);
    // Python writes one back; the format word is not checked.
    RunCommand("python3 -c 'import struct,sys; open(sys.argv[1],\"wb\").write(struct.pack(\">III\", 7, 3, 100))' '" +
               Path("retry") + "'");
    JobRetryState read(m_location);
    ASSERT_TRUE(read.ReadRetryData());
    EXPECT_EQ(7u, read.GetFormat());
    EXPECT_EQ(3u, read.GetCount());
    EXPECT_EQ(100u, read.GetMinutes());
    read.DeleteRetryState();
    EXPECT_FALSE(PathExists(Path("retry")));
}

TEST_F(JobRetryStateTest, TheWaitDoublesUpToTheMaximum) {
    struct Case {
        uint32_t count, recorded, now, interval;
        bool due;
        uint32_t inForce;
    } cases[] = {
        {3, 100, 103, 1, false, 4},  {3, 100, 104, 1, true, 4},   {1, 100, 100, 1, false, 1},
        {1, 100, 101, 1, true, 1},   {5, 100, 109, 1, false, 10}, {6, 100, 110, 1, true, 10},
        {40, 100, 109, 1, false, 10}, {1, 100, 100, 30, false, 10}, {2, 200, 100, 1, true, 2},
        {2, 101, 100, 1, false, 2},  {0, 100, 100, 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " at " << c.recorded << ", now " << c.now);
        unsigned char bytes[12];
        JobRetryState::Encode(16, c.count, c.recorded, bytes);
        WriteWholeFile(Path("retry"), std::string(reinterpret_cast<char*>(bytes), 12));
        SetClockMinute(c.now);
        JobRetryState state(m_location);
        uint32_t inForce = 999;
        EXPECT_EQ(c.due, state.TimeToRetry(c.interval, 10, inForce));
        EXPECT_EQ(c.inForce, inForce);
    }
    RunCommand("rm '" + Path("retry") + "'");
    uint32_t untouched = 999;
    EXPECT_TRUE(JobRetryState(m_location).TimeToRetry(1, 10, untouched));
    EXPECT_EQ(999u, untouched);
}

// A write that fails part-way (a full disk) leaves the old file whole: the
// record is never cut to a length that reads as "no retry data".
TEST_F(JobRetryStateTest, AFailedWriteKeepsTheOldRecord) {
    JobRetryState state(m_location);
    state.SetCount(2);
    state.SetMinutes(50);
    state.WriteRetryData();
    const std::string before = ReadWholeFile(Path("retry"));
    {
        FileSystemCallsOverride failing;
        failing.Calls().PWrite = [](int, const void*, size_t, off_t) -> ssize_t {
            errno = ENOSPC;
            return -1;
        };
        failing.Calls().Write = [](int, const void*, size_t) -> ssize_t {
            errno = ENOSPC;
            return -1;
        };
        state.SetCount(3);
        state.WriteRetryData();
    }
    EXPECT_EQ(before, ReadWholeFile(Path("retry")));
    EXPECT_EQ("retry\n", RunCommand("ls -A '" + m_dir.Path() + "'").output);
}

// The success marker is replaced the same way; a job whose last file is in
// place writes it without any transfer, and a marker it cannot write leaves
// the old one whole and says so in the failure file.
TEST(JobSuccessMarkerTest, WrittenWholeOrNotAtAll) {
    StorageFolder storage;
    const std::string job = storage / "12";
    RunCommand("mkdir -p '" + job + "'");
    WriteWholeFile(job + "/1", "0123456789");
    WriteWholeFile(job + "/0", "AB");
    const DownloadList list = OneFile("http://127.0.0.1:1/a", 10);
    {
        JobThread thread(12, list, FileLocation(job.c_str()), DownloadConfiguration(), true);
        FileSystemCallsOverride failing;
        failing.Calls().PWrite = [](int fd, const void* data, size_t count, off_t offset) -> ssize_t {
            // Only one-byte writes fail: the marker's, not the failure text's.
            if (count == 1) {
                errno = ENOSPC;
                return -1;
            }
            return FileSystemCalls::Real().PWrite(fd, data, count, offset);
        };
        thread.Main();
        EXPECT_FALSE(thread.GetSuccess());
    }
    EXPECT_EQ("AB", ReadWholeFile(job + "/0"));
    EXPECT_EQ(JobThread::cSuccessWriteFailedText, ReadWholeFile(job + "/failed"));

    RunCommand("rm '" + job + "/failed'");
    JobThread thread(12, list, FileLocation(job.c_str()), DownloadConfiguration(), true);
    thread.Main();
    EXPECT_TRUE(thread.GetSuccess());
    EXPECT_EQ("A", ReadWholeFile(job + "/0"));
    EXPECT_EQ("0\n1\n", RunCommand("ls -A '" + job + "'").output);
}

}  // namespace
