// The resumable handler fed directly in random chunks at random alignments:
// chunks stored by the helper thread against chunks stored on the job's own
// thread (the plain path) on the same bytes, side file for side file, the
// resume point an interrupted attempt leaves, a chunk whose write fails
// on the helper, and the early flushes of a large file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "crypto/openssl/OpenSSLSetup.h"
#include "foundation/errors/DebuggableException.h"
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileSystemCalls.h"
#include "support/TestSupport.h"
#include "transport/http/downloads/HttpRestartableHandler.h"

namespace {

using testsupport::TempDir;

constexpr uint64_t cAlwaysHelped = 1;
constexpr uint64_t cNeverHelped = UINT64_MAX;

std::string RandomBytes(std::mt19937& random, size_t size) {
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

// Chunk lengths that cover size: single bytes, lengths around the block
// size and long runs, so that chunks end inside, at and across boundaries.
std::vector<size_t> RandomCuts(std::mt19937& random, size_t size) {
    std::vector<size_t> cuts;
    for (size_t left = size; left > 0;) {
        size_t length = 0;
        switch (random() % 4) {
        case 0: length = 1 + random() % 16; break;
        case 1: length = 9990 + random() % 21; break;
        case 2: length = 1 + random() % 40000; break;
        default: length = 1 + random() % 300000; break;
        }
        length = std::min(length, left);
        cuts.push_back(length);
        left -= length;
    }
    return cuts;
}

// One job directory and the handler of its file 1, fed by hand as HttpGet
// would feed it (no answer header: the length check stays off).
class Feeder {
public:
    Feeder(const DownloadFileInfo& info, uint64_t parallelChunk) {
        m_handler.SetParallelChunk(parallelChunk);
        EXPECT_TRUE(Restart(info));
    }
    // False when the handler found the file complete (nothing to feed).
    bool Restart(const DownloadFileInfo& info) {
        m_handler.Set(info, "http://127.0.0.1:1/file", FileLocation(m_job.Path().c_str()), 1, 0, "", false, 0, 0, 0);
        if (!m_handler.NeedToReceive()) return false;
        m_handler.ReceiveStart();
        return true;
    }
    // Feeds bytes from offset on in the given chunks, each copied to a
    // random misalignment first.
    void Feed(std::mt19937& random, const std::string& bytes, size_t offset, const std::vector<size_t>& cuts) {
        for (size_t length : cuts) {
            const size_t shift = random() % 64;
            std::string copy(shift, '\0');
            copy.append(bytes, offset, length);
            m_handler.Receive(copy.data() + shift, static_cast<unsigned long>(length));
            offset += length;
        }
    }
    std::string Records() const { return testsupport::ReadWholeFile(m_job / "1_hash"); }
    std::string Partial() const { return testsupport::ReadWholeFile(m_job / "1_tmp"); }
    std::string Target() const { return testsupport::ReadWholeFile(m_job / "1"); }

    TempDir m_job;
    HttpRestartableHandler m_handler;
};

class HttpRestartableHelperThreadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitializeOpenSSL(false); }

    void Describe(const std::string& bytes) {
        m_info.m_size = std::to_string(bytes.size()).c_str();
        TempDir dir;
        testsupport::WriteWholeFile(dir / "bytes", bytes);
        m_info.m_hash = testsupport::Sha1sum(dir / "bytes").c_str();
    }

    DownloadFileInfo m_info;
};

TEST_F(HttpRestartableHelperThreadTest, HelperThreadWritesTheRecordsOfThePlainPath) {
    std::mt19937 random(56);
    for (int round = 0; round < 24; ++round) {
        // Whole blocks, one byte either side of them, and any length.
        const size_t blocks = random() % 40;
        const size_t sizes[] = {blocks * 10000, blocks * 10000 + 1, blocks * 10000 + 9999,
                                1 + random() % 400000};
        const size_t size = std::max<size_t>(1, sizes[round % 4]);
        SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(size) + " bytes");
        const std::string bytes = RandomBytes(random, size);
        Describe(bytes);
        const std::vector<size_t> cuts = RandomCuts(random, size);

        Feeder helped(m_info, cAlwaysHelped);
        Feeder plain(m_info, cNeverHelped);
        std::mt19937 alignment(round);
        helped.Feed(alignment, bytes, 0, cuts);
        plain.Feed(alignment, bytes, 0, cuts);
        // Closing waits for the helper's last chunk.
        helped.m_handler.Reset();
        plain.m_handler.Reset();
        const std::string records = plain.Records();
        EXPECT_EQ(records.size(), 40 + 40 * (size / 10000));
        EXPECT_EQ(helped.Records(), records);
        EXPECT_EQ(helped.Partial(), bytes);
        EXPECT_EQ(plain.Partial(), bytes);
        // Fed again behind the last whole block, each ends with the file;
        // whole blocks that make up all of it are the file already.
        for (Feeder* feeder : {&helped, &plain}) {
            if (!feeder->Restart(m_info)) {
                EXPECT_EQ(size % 10000, 0u);
                EXPECT_EQ(feeder->Target(), bytes);
                continue;
            }
            const uint64_t resume = feeder->m_handler.BytesReceived();
            EXPECT_EQ(resume, size / 10000 * 10000);
            feeder->Feed(alignment, bytes, resume, RandomCuts(random, size - resume));
            feeder->m_handler.ReceiveEnd();
            EXPECT_EQ(feeder->Target(), bytes);
        }
    }
}

TEST_F(HttpRestartableHelperThreadTest, InterruptedHelpedAttemptResumesWhereThePlainOneDoes) {
    std::mt19937 random(5600);
    for (int round = 0; round < 12; ++round) {
        const size_t size = 50000 + random() % 200000;
        SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(size) + " bytes");
        const std::string bytes = RandomBytes(random, size);
        Describe(bytes);
        std::vector<size_t> cuts = RandomCuts(random, size);
        const size_t fed = random() % cuts.size();
        const std::vector<size_t> first(cuts.begin(), cuts.begin() + static_cast<std::ptrdiff_t>(fed));
        size_t stored = 0;
        for (size_t length : first) stored += length;

        Feeder helped(m_info, cAlwaysHelped);
        Feeder plain(m_info, cNeverHelped);
        std::mt19937 alignment(round);
        helped.Feed(alignment, bytes, 0, first);
        plain.Feed(alignment, bytes, 0, first);
        helped.m_handler.Reset();
        plain.m_handler.Reset();
        helped.m_handler.Set(m_info, "http://127.0.0.1:1/file", FileLocation(helped.m_job.Path().c_str()), 1, 0, "",
                             false, 0, 0, 0);
        plain.m_handler.Set(m_info, "http://127.0.0.1:1/file", FileLocation(plain.m_job.Path().c_str()), 1, 0, "",
                            false, 0, 0, 0);
        ASSERT_TRUE(helped.m_handler.NeedToReceive());
        ASSERT_TRUE(plain.m_handler.NeedToReceive());
        const uint64_t resume = helped.m_handler.BytesReceived();
        EXPECT_EQ(resume, plain.m_handler.BytesReceived());
        EXPECT_EQ(resume, stored / 10000 * 10000);

        helped.m_handler.ReceiveStart();
        helped.Feed(alignment, bytes, resume, RandomCuts(random, size - resume));
        helped.m_handler.ReceiveEnd();
        EXPECT_EQ(helped.Target(), bytes);
    }
}

// Fails the data write of a chosen long chunk with a full disk.
int gLongWritesBeforeFailure = 0;

ssize_t FailingLongPWrite(int fd, const void* buffer, size_t count, off_t offset) {
    if (count >= 100000 && --gLongWritesBeforeFailure == 0) {
        errno = ENOSPC;
        return -1;
    }
    return ::pwrite(fd, buffer, count, offset);
}

TEST_F(HttpRestartableHelperThreadTest, FailedWriteOnTheHelperKeepsAResumablePrefix) {
    std::mt19937 random(560);
    const std::string bytes = RandomBytes(random, 1000000);
    Describe(bytes);
    const std::vector<size_t> cuts(10, 100000);
    // The helper's failure comes out of the next chunk's Receive, or out of
    // ReceiveEnd for the last chunk; the stored prefix stops before it.
    const struct {
        int failingWrite;
        bool thrownByEnd;
    } rows[] = {{3, false}, {10, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.failingWrite);
        Feeder helped(m_info, cAlwaysHelped);
        {
            FileSystemCallsOverride calls;
            calls.Calls().PWrite = &FailingLongPWrite;
            gLongWritesBeforeFailure = row.failingWrite;
            if (row.thrownByEnd) {
                helped.Feed(random, bytes, 0, cuts);
                EXPECT_THROW(helped.m_handler.ReceiveEnd(), DebuggableException);
                EXPECT_FALSE(helped.m_handler.EndReceived());
            } else {
                EXPECT_THROW(helped.Feed(random, bytes, 0, cuts), DebuggableException);
            }
        }
        helped.m_handler.Reset();
        EXPECT_FALSE(testsupport::PathExists(helped.m_job / "1"));
        helped.Restart(m_info);
        const uint64_t resume = 100000u * static_cast<uint64_t>(row.failingWrite - 1);
        EXPECT_EQ(helped.m_handler.BytesReceived(), resume);
        helped.Feed(random, bytes, resume, RandomCuts(random, bytes.size() - resume));
        helped.m_handler.ReceiveEnd();
        EXPECT_EQ(helped.Target(), bytes);
    }
}

// What the seam saw of flushes and renames, in order: a flush with its
// file, the file's length and whether it ran on the test's thread.
struct FileEvent {
    std::string what;
    std::string path;
    uint64_t length = 0;
    bool onTestThread = false;
};
std::mutex gFileEventsLock;
std::vector<FileEvent> gFileEvents;
std::thread::id gTestThread;
// The queue's flushes (off the test's thread) still to pass before one fails.
int gQueueFlushesBeforeFailure = 0;

template <int (*Real)(int)>
int RecordedFlush(int fd) {
    std::error_code error;
    const std::string path = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error).string();
    struct stat status {};
    ::fstat(fd, &status);
    const bool onTestThread = std::this_thread::get_id() == gTestThread;
    std::lock_guard<std::mutex> lock(gFileEventsLock);
    if (!onTestThread && --gQueueFlushesBeforeFailure == 0) {
        errno = EIO;
        gFileEvents.push_back({"failed", path, static_cast<uint64_t>(status.st_size), onTestThread});
        return -1;
    }
    const int result = Real(fd);
    gFileEvents.push_back({"flushed", path, static_cast<uint64_t>(status.st_size), onTestThread});
    return result;
}

int RecordedRename(const char* from, const char* to) {
    const int result = ::rename(from, to);
    std::lock_guard<std::mutex> lock(gFileEventsLock);
    gFileEvents.push_back({"renamed", from, 0, true});
    return result;
}

// A large file is flushed as it comes, each step on the flush queue's
// thread, and the whole of it is durable before it gets its name; a failed
// early flush fails the download though the flushes after it succeed.
TEST_F(HttpRestartableHelperThreadTest, LargeFileIsFlushedAsItComesAndWholeBeforeItsRename) {
    std::mt19937 random(77);
    const std::string bytes = RandomBytes(random, 1000000);
    Describe(bytes);
    constexpr uint64_t cStep = 64 * 1024;
    const struct {
        int failingQueueFlush;  // 0: none fails
    } rows[] = {{0}, {1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.failingQueueFlush);
        {
            std::lock_guard<std::mutex> lock(gFileEventsLock);
            gFileEvents.clear();
        }
        gTestThread = std::this_thread::get_id();
        gQueueFlushesBeforeFailure = row.failingQueueFlush;
        Feeder helped(m_info, cAlwaysHelped);
        helped.m_handler.SetEarlyFlushStep(cStep);
        FileSystemCallsOverride calls;
        calls.Calls().FDataSync = &RecordedFlush<::fdatasync>;
        calls.Calls().FSync = &RecordedFlush<::fsync>;
        calls.Calls().Rename = &RecordedRename;
        const std::string partial = helped.m_job / "1_tmp";
        // Chunks of a step each, so every chunk stored asks for one.
        std::vector<size_t> cuts(bytes.size() / cStep, cStep);
        cuts.push_back(bytes.size() % cStep);
        helped.Feed(random, bytes, 0, cuts);
        if (row.failingQueueFlush != 0) {
            EXPECT_THROW(helped.m_handler.ReceiveEnd(), FileIOError);
            EXPECT_FALSE(testsupport::PathExists(helped.m_job / "1"));
            continue;
        }
        helped.m_handler.ReceiveEnd();
        EXPECT_EQ(helped.Target(), bytes);
        std::vector<FileEvent> events;
        {
            std::lock_guard<std::mutex> lock(gFileEventsLock);
            events = gFileEvents;
        }
        int queueFlushes = 0;
        bool wholeFlushedBeforeRename = false;
        bool renamed = false;
        for (const FileEvent& event : events) {
            if (event.what == "renamed" && event.path == partial) renamed = true;
            if (event.what != "flushed" || event.path != partial) continue;
            EXPECT_FALSE(renamed) << "a flush of the partial file after its rename";
            if (!event.onTestThread) ++queueFlushes;
            if (event.length == bytes.size()) wholeFlushedBeforeRename = true;
        }
        EXPECT_TRUE(renamed);
        EXPECT_TRUE(wholeFlushedBeforeRename);
        // Early flushes, at most one per step stored (one asked while the
        // last still waits to begin is left out).
        EXPECT_GE(queueFlushes, 1);
        EXPECT_LE(queueFlushes, static_cast<int>(bytes.size() / cStep));
    }
}

}  // namespace
