// Shared pieces of the upload manager's tests: the simulated clock for the file
// stopwatch, the scan timing and the ages of '_' files; worker pacing that
// keeps the real periods but naps through them; and a fixture with a storage
// root of its own, one test relay per suite and helpers that put files into
// the upload buffer and read the relay's record of the posts.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/strings/FileLocation.h"
#include "foundation/time/Instant.h"
#include "foundation/time/TimeMark.h"
#include "reporting/uploads/UploadBuffer.h"
#include "reporting/uploads/UploadManager.h"
#include "runtime/files/FileItem.h"
#include "runtime/threads/BackgroundWorker.h"
#include "support/RuntimeStateOverrides.h"
#include "support/SimulatedClock.h"
#include "support/TestRelay.h"
#include "support/TestSupport.h"

namespace uploadtesting {

// The process's clock in these tests: the monotonic marks advance by the
// elapsed step at every reading (so a stopwatch read twice has measured one
// step) and by whatever a test adds; "now" stands still until a test moves it.
inline SimulatedClock gClock;

inline void AdvanceMarks(int64_t seconds) { gClock.AdvanceElapsed(TimeInterval::Seconds(seconds)); }

// The real periods (100 ms ticks, 1 s acknowledgement polls) slept at a
// hundredth of their length, so a 30 s back-off passes in 0.3 s and Pause(30)
// still waits long enough for a post to be cut off on a loaded machine.
inline void ShortSleep(uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::microseconds(int64_t{milliseconds} * 10));
}
inline BackgroundWorkerPacing FastPacing() {
    BackgroundWorkerPacing pacing;
    pacing.sleep = &ShortSleep;
    return pacing;
}

// A 40-character buffer name beginning with the tag (hex digits), so each
// test uploads under names of its own to the relay its suite shares.
inline std::string Name(const std::string& tag) { return tag + std::string(40 - tag.size(), '0'); }

// Bytes of a file: a pattern that differs at every position of a piece.
inline std::string Content(size_t length, unsigned seed = 1) {
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>((i * 31 + seed * 7 + i / 251) & 0xFF);
    return bytes;
}

class UploadFixture : public ::testing::Test {
public:
    static void SetUpTestSuite() { relay = new testsupport::TestRelay({}); }
    static void TearDownTestSuite() {
        delete relay;
        relay = nullptr;
    }

protected:
    ClockOverride m_clock{gClock};
    void SetUp() override {
        gClock.SetElapsed(TimeMark(0));
        gClock.SetElapsedStep(TimeInterval());
        gClock.SetNow(Instant(int64_t{1700000000} * 1000000));
        relay->SetUploads("\"answer\": null, \"stall\": false, \"rate\": 0, \"limit\": 0");
        m_logStart = relay->Log().size();
    }

    std::string Chunk() const { return storage / "chunk"; }
    std::string Response() const { return Chunk() + "_reponse"; }

    std::unique_ptr<UploadManager> MakeManager(bool paused = true) {
        auto manager = std::make_unique<UploadManager>(paused, FileLocation(Chunk().c_str()), FastPacing());
        manager->SetParentRelay(relay->URL().c_str());
        return manager;
    }

    std::string ReadyFolder() const {
        return std::string(UploadBufferDirectory().FullPathName()) + "/" + cUploadReadyFolderName;
    }
    std::string BufferPath(const std::string& name) const { return ReadyFolder() + "/" + name; }

    // A file of the buffer, modified at the given second of the epoch.
    void PutFile(const std::string& name, const std::string& bytes, int64_t modifiedSeconds = 1600000000) {
        std::filesystem::create_directories(ReadyFolder());
        testsupport::WriteWholeFile(BufferPath(name), bytes);
        FileItem item(FileLocation(BufferPath(name).c_str()));
        item.SetModificationTime(Instant(modifiedSeconds * 1000000));
        item.Set();
    }

    // The queries of the posts the relay saw since the test began, with the
    // status it answered (0 for a stalled one).
    struct Post {
        std::string query;
        int status = 0;
    };
    std::vector<Post> Posts() const {
        static const std::string cPrefix = "/cgi-bin/quellport/postfile.exe?";
        std::vector<Post> posts;
        std::vector<testsupport::RelayLogEntry> log = relay->Log();
        for (size_t i = m_logStart; i < log.size(); ++i) {
            if (log[i].path.rfind(cPrefix, 0) == 0) posts.push_back({log[i].path.substr(cPrefix.size()), log[i].status});
        }
        return posts;
    }
    std::vector<std::string> Queries() const {
        std::vector<std::string> queries;
        for (const Post& post : Posts()) queries.push_back(post.query);
        return queries;
    }
    std::string Uploaded(const std::string& name) const {
        std::string bytes;
        EXPECT_TRUE(relay->Uploaded(name, bytes)) << name;
        return bytes;
    }

    static testsupport::TestRelay* relay;
    testsupport::TempDir storage;
    testsupport::StoragePathOverride storagePath{storage.Path()};

private:
    size_t m_logStart = 0;
};

inline testsupport::TestRelay* UploadFixture::relay = nullptr;

}  // namespace uploadtesting
