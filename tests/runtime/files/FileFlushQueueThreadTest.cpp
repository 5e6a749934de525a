// The queue that flushes finished files on a thread of its own: each file
// handed over is flushed there once, in the order handed over, and
// MakeDurable returns only after that flush; a failed flush is thrown for
// that file alone, never hidden by a second flush (nor by a later good one of
// a file handed over as it grows); a file never handed over,
// or changed since its flush, is flushed by the caller; the end of the queue
// with files still queued stops the thread. Every flush is watched through
// the file layer's call table.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "runtime/files/FileErrors.h"
#include "runtime/files/FileFlushQueue.h"
#include "runtime/files/FileSystemCalls.h"
#include "runtime/files/FileUtilities.h"
#include "support/TestSupport.h"

namespace {

using testsupport::TempDir;
using testsupport::WriteWholeFile;

// What the seam saw, in order: each flush with its file and thread, and the
// test's own marks; a flush is recorded once it returned.
struct Event {
    std::string what;
    std::string path;
    std::thread::id thread;
};
std::mutex gEventsLock;
std::vector<Event> gEvents;
std::string gFailing;
// Milliseconds each flush takes beyond the real one, so that a caller that
// does not wait for the queue is caught returning early.
int gExtraMilliseconds = 0;

void Record(const std::string& what, const std::string& path) {
    std::lock_guard<std::mutex> lock(gEventsLock);
    gEvents.push_back({what, path, std::this_thread::get_id()});
}

void ClearEvents() {
    std::lock_guard<std::mutex> lock(gEventsLock);
    gEvents.clear();
}

std::vector<Event> Events() {
    std::lock_guard<std::mutex> lock(gEventsLock);
    return gEvents;
}

std::string PathOf(int fd) {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error).string();
}

int RecordedFDataSync(int fd) {
    const std::string path = PathOf(fd);
    if (gExtraMilliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(gExtraMilliseconds));
    if (path == gFailing) {
        Record("failed", path);
        errno = EIO;
        return -1;
    }
    const int result = FileSystemCalls::Real().FDataSync(fd);
    Record("flushed", path);
    return result;
}

class FileFlushQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearEvents();
        gFailing.clear();
        gExtraMilliseconds = 0;
        seam.Calls().FDataSync = RecordedFDataSync;
    }

    std::vector<std::string> WriteFiles(int count) {
        std::vector<std::string> paths;
        for (int i = 0; i < count; ++i) {
            paths.push_back(dir / ("f" + std::to_string(i)));
            WriteWholeFile(paths.back(), "file " + std::to_string(i) + "\n");
        }
        return paths;
    }
    // The flushes recorded for path, on the caller's thread or another.
    static int Flushes(const std::string& path, bool onCaller) {
        int count = 0;
        for (const Event& event : Events()) {
            if (event.what != "flushed" && event.what != "failed") continue;
            if (event.path != path) continue;
            if ((event.thread == std::this_thread::get_id()) == onCaller) ++count;
        }
        return count;
    }

    TempDir dir;
    FileSystemCallsOverride seam;
};

TEST_F(FileFlushQueueTest, HandedOverFilesAreFlushedOnItsThreadInOrderBeforeMakeDurableReturns) {
    gExtraMilliseconds = 2;
    const std::vector<std::string> paths = WriteFiles(12);
    FileFlushQueue queue;
    for (const std::string& path : paths) queue.Add(FileLocation(path.c_str()));
    // Asked for in the opposite order: each still waits for its own flush.
    for (auto path = paths.rbegin(); path != paths.rend(); ++path) {
        queue.MakeDurable(FileLocation(path->c_str()));
        Record("durable", *path);
    }
    const std::vector<Event> events = Events();
    std::vector<std::string> flushOrder;
    for (const Event& event : events) {
        if (event.what == "flushed") flushOrder.push_back(event.path);
    }
    EXPECT_EQ(flushOrder, paths) << "each flushed once, in the order handed over";
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Flushes(path, true), 0) << "no flush of the caller's own";
        size_t flushedAt = events.size();
        size_t durableAt = events.size();
        for (size_t i = 0; i < events.size(); ++i) {
            if (events[i].path != path) continue;
            if (events[i].what == "flushed") flushedAt = i;
            if (events[i].what == "durable") durableAt = i;
        }
        EXPECT_LT(flushedAt, durableAt) << "MakeDurable returned before the file's flush";
    }
}

TEST_F(FileFlushQueueTest, AFailedFlushIsThrownForThatFileAloneAsTheCallersOwnWouldBe) {
    const std::vector<std::string> paths = WriteFiles(10);
    for (size_t failing : {size_t{0}, size_t{4}, size_t{9}}) {
        SCOPED_TRACE(failing);
        ClearEvents();
        gFailing = paths[failing];
        // The error the merge met before: the caller's own flush of the file.
        std::string expectedType;
        try {
            FileUtilities::FlushFileData(FileLocation(gFailing.c_str()));
        } catch (const FileIOError& e) {
            expectedType = typeid(e).name();
        }
        ASSERT_FALSE(expectedType.empty());
        ClearEvents();
        FileFlushQueue queue;
        for (const std::string& path : paths) queue.Add(FileLocation(path.c_str()));
        for (size_t i = 0; i < paths.size(); ++i) {
            SCOPED_TRACE(paths[i]);
            if (i != failing) {
                EXPECT_NO_THROW(queue.MakeDurable(FileLocation(paths[i].c_str())));
                continue;
            }
            try {
                queue.MakeDurable(FileLocation(paths[i].c_str()));
                ADD_FAILURE() << "the failed flush was not thrown";
            } catch (const FileIOError& e) {
                EXPECT_EQ(e.ErrorNumber(), EIO);
                EXPECT_EQ(typeid(e).name(), expectedType);
            }
            // Asked again, the same: a second flush could report a lost
            // write as done.
            EXPECT_THROW(queue.MakeDurable(FileLocation(paths[i].c_str())), FileIOError);
            EXPECT_EQ(Flushes(paths[i], true), 0) << "the failure hidden by a flush of the caller's";
        }
    }
}

// A file its writer hands over as it grows: a later good flush does not
// undo an earlier failure (the data that failed may be lost all the same).
TEST_F(FileFlushQueueTest, AFailedFlushOfAGrowingFileStaysThoughALaterOneSucceeds) {
    const std::string path = dir / "growing";
    WriteWholeFile(path, "first part\n");
    FileFlushQueue queue;
    gFailing = path;
    queue.Add(FileLocation(path.c_str()));
    EXPECT_THROW(queue.MakeDurable(FileLocation(path.c_str())), FileIOError);
    gFailing.clear();
    FILE* file = fopen(path.c_str(), "ab");
    fputs("second part\n", file);
    fclose(file);
    queue.Add(FileLocation(path.c_str()));
    EXPECT_THROW(queue.MakeDurable(FileLocation(path.c_str())), FileIOError);
    EXPECT_EQ(Flushes(path, false), 2);
}

TEST_F(FileFlushQueueTest, AFileNotHandedOverOrChangedSinceIsFlushedByTheCaller) {
    struct Row {
        const char* name;
        // What happens to the file between the queue's flush and MakeDurable.
        void (*change)(const std::string& path, FileFlushQueue& queue);
        bool handedOver;
        int callerFlushes;
        int queueFlushes;
    };
    const Row rows[] = {
        {"never handed over", [](const std::string&, FileFlushQueue&) {}, false, 1, 0},
        {"unchanged", [](const std::string&, FileFlushQueue&) {}, true, 0, 1},
        {"written again",
         [](const std::string& path, FileFlushQueue&) {
             FILE* file = fopen(path.c_str(), "ab");
             fputs("more\n", file);
             fclose(file);
         },
         true, 1, 1},
        {"another file put at its name",
         [](const std::string& path, FileFlushQueue&) {
             WriteWholeFile(path + ".new", "other\n");
             std::rename((path + ".new").c_str(), path.c_str());
         },
         true, 1, 1},
        {"handed over again",
         [](const std::string& path, FileFlushQueue& queue) { queue.Add(FileLocation(path.c_str())); }, true, 0,
         2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ClearEvents();
        const std::string path = dir / row.name;
        WriteWholeFile(path, "content\n");
        FileFlushQueue queue;
        if (row.handedOver) {
            queue.Add(FileLocation(path.c_str()));
            // The first flush done, as the writer goes on.
            queue.MakeDurable(FileLocation(path.c_str()));
            ClearEvents();
            // Its change time must move on for the change to be seen at all.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            row.change(path, queue);
        }
        queue.MakeDurable(FileLocation(path.c_str()));
        EXPECT_EQ(Flushes(path, true), row.callerFlushes);
        EXPECT_EQ(Flushes(path, false), row.queueFlushes - (row.handedOver ? 1 : 0));
    }
}

TEST_F(FileFlushQueueTest, EndingWithFilesQueuedStopsTheThread) {
    gExtraMilliseconds = 5;
    const std::vector<std::string> paths = WriteFiles(40);
    {
        FileFlushQueue queue;
        for (const std::string& path : paths) queue.Add(FileLocation(path.c_str()));
    }
    const size_t flushed = Events().size();
    EXPECT_LT(flushed, paths.size()) << "the queued files were flushed before the queue ended";
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(Events().size(), flushed) << "a flush after the queue ended";
}

}  // namespace
