// The upload manager on its own worker thread: pauses and shutdowns that cut
// a post short, settings while the worker runs, and a whole buffer sent while
// the main thread reads the progress.
#include "reporting/uploads/UploadManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "reporting/uploads/UploadTesting.h"
#include "runtime/ThreadEvents.h"
#include "transport/http/requests/HttpResult.h"

namespace {

using testsupport::PathExists;
using threadevents::WaitUntil;
using uploadtesting::Content;
using uploadtesting::Name;
using uploadtesting::UploadFixture;

// Acknowledgement polls of the fast pacing are 10 ms: this allows 30 s.
constexpr uint32_t cAcknowledgementPolls = 3000;

std::string Range(const std::string& name, const std::string& range) { return "sha1=" + name + "&range=" + range; }

class UploadManagerThreadTest : public UploadFixture {
protected:
    std::vector<std::string> PostsWithStatus() const {
        std::vector<std::string> posts;
        for (const Post& post : Posts()) posts.push_back(post.query + " " + std::to_string(post.status));
        return posts;
    }
    bool HasPostWithStatus(int status) const {
        for (const Post& post : Posts()) {
            if (post.status == status) return true;
        }
        return false;
    }
};

TEST_F(UploadManagerThreadTest, PauseMidPostCutsItAndTheResumeStartsWithAFirstPiece) {
    const std::string name = Name("71");
    const std::string bytes = Content(1000);
    PutFile(name, bytes);
    relay->SetUploads("\"stall\": true");
    auto manager = MakeManager();
    ASSERT_TRUE(manager->Resume(cAcknowledgementPolls));
    // The relay has the first piece and holds back its answer.
    ASSERT_TRUE(WaitUntil([&] { return HasPostWithStatus(0); }));

    ASSERT_TRUE(manager->Pause(cAcknowledgementPolls));
    // The stop check cut the post; the HTTP client reports a stopped exchange.
    EXPECT_EQ(std::string(manager->GetUploadProgress()),
              "Error: PostHttp function returned error code " + std::to_string(cHttpStopped));
    ASSERT_TRUE(WaitUntil([&] { return HasPostWithStatus(499); }));
    std::string held;
    EXPECT_FALSE(relay->Uploaded(name, held));

    relay->SetUploads("\"stall\": false");
    ASSERT_TRUE(manager->Resume(cAcknowledgementPolls));
    ASSERT_TRUE(WaitUntil([&] { return !PathExists(BufferPath(name)); }));
    EXPECT_EQ(PostsWithStatus(), (std::vector<std::string>{Range(name, "0,199,1000 0"), Range(name, "0,199,1000 499"),
                                                           Range(name, "0,199,1000 200"),
                                                           Range(name, "200,999,1000 200")}));
    EXPECT_EQ(Uploaded(name), bytes);
    EXPECT_EQ(std::string(manager->GetUploadProgress()), name + ": 1000 of 1000 bytes in 0 seconds");
}

TEST_F(UploadManagerThreadTest, ShutdownCutsAStalledPost) {
    const std::string name = Name("72");
    PutFile(name, Content(500));
    relay->SetUploads("\"stall\": true");
    auto manager = MakeManager();
    ASSERT_TRUE(manager->Resume(cAcknowledgementPolls));
    ASSERT_TRUE(WaitUntil([&] { return HasPostWithStatus(0); }));
    manager.reset();
    EXPECT_FALSE(UploadManager::IsUploadManagerInstalled());
    ASSERT_TRUE(WaitUntil([&] { return HasPostWithStatus(499); }));
    EXPECT_TRUE(PathExists(BufferPath(name)));
}

TEST_F(UploadManagerThreadTest, SettersWhileRunningChangeNothing) {
    auto manager = MakeManager();
    manager->SetChunkSize(1000);
    ASSERT_TRUE(manager->Resume(cAcknowledgementPolls));
    manager->SetParentURL("/elsewhere");
    manager->SetChunkSize(5);
    manager->SetThrottleKBPS(7);
    manager->SetCleanupHours(1);
    manager->SetParentRelay("");
    EXPECT_EQ(std::string(manager->ParentURL()), "/cgi-bin/quellport/postfile.exe");
    EXPECT_EQ(manager->ChunkSize(), 1000u);
    EXPECT_EQ(manager->ThrottleKBPS(), 0u);
    EXPECT_EQ(manager->CleanupHours(), 72u);
    EXPECT_EQ(std::string(manager->ParentRelay()), relay->URL());

    ASSERT_TRUE(manager->Pause(cAcknowledgementPolls));
    manager->SetChunkSize(5);
    manager->SetParentRelay("");
    EXPECT_EQ(manager->ChunkSize(), 5u);
    EXPECT_EQ(std::string(manager->ParentRelay()), "");
}

TEST_F(UploadManagerThreadTest, WorkerSendsTheBufferOldestFirstWhileTheProgressIsRead) {
    struct File {
        std::string name;
        size_t length;
        int64_t modified;
    } const files[] = {{Name("7a"), 5000, 1600000300}, {Name("7b"), 0, 1600000100}, {Name("7c"), 1000, 1600000200}};
    for (const File& file : files) PutFile(file.name, Content(file.length, file.length), file.modified);
    auto manager = MakeManager();
    manager->SetChunkSize(2048);
    ASSERT_TRUE(manager->Resume(cAcknowledgementPolls));
    std::vector<std::string> progress;
    ASSERT_TRUE(WaitUntil([&] {
        std::string now(manager->GetUploadProgress());
        if (progress.empty() || progress.back() != now) progress.push_back(now);
        for (const File& file : files) {
            if (PathExists(BufferPath(file.name))) return false;
        }
        return true;
    }));
    EXPECT_EQ(Queries(), (std::vector<std::string>{Range(files[1].name, "0,-1,0"), Range(files[2].name, "0,199,1000"),
                                                   Range(files[2].name, "200,999,1000"),
                                                   Range(files[0].name, "0,199,5000"),
                                                   Range(files[0].name, "200,2247,5000"),
                                                   Range(files[0].name, "2248,4295,5000"),
                                                   Range(files[0].name, "4296,4999,5000")}));
    for (const File& file : files) EXPECT_EQ(Uploaded(file.name), Content(file.length, file.length));
    EXPECT_GT(progress.size(), 1u);
    EXPECT_EQ(std::string(manager->GetUploadProgress()), files[0].name + ": 5000 of 5000 bytes in 0 seconds");
}

}  // namespace
