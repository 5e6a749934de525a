// The upload manager driven step by step: its worker stays paused and the
// test calls DoWork itself, against the test relay, on the simulated clock.
#include "reporting/uploads/UploadManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "reporting/uploads/UploadBuffer.h"
#include "reporting/uploads/UploadTesting.h"
#include "runtime/files/FileWritingPath.h"
#include "transport/http/requests/HttpResult.h"

namespace {

using testsupport::PathExists;
using uploadtesting::AdvanceMarks;
using uploadtesting::Content;
using uploadtesting::Name;
using uploadtesting::UploadFixture;

std::string Range(const std::string& name, const std::string& range) { return "sha1=" + name + "&range=" + range; }

class UploadManagerTest : public UploadFixture {
protected:
    // One step, after which the chunk and response files are gone again.
    uint32_t Step(UploadManager& manager) {
        const uint32_t wait = manager.DoWork();
        EXPECT_FALSE(PathExists(Chunk()));
        EXPECT_FALSE(PathExists(Response()));
        return wait;
    }
};

TEST_F(UploadManagerTest, BufferFollowsTheStorageRoot) {
    auto manager = MakeManager();
    const std::string expected = storage / "__ZIVData/__Global/Upload";
    EXPECT_STREQ(UploadBufferDirectory().FullPathName(), expected.c_str());
    EXPECT_STREQ(manager->GetBufferDirectory("sha1").FullPathName(), (expected + "/sha1").c_str());
}

TEST_F(UploadManagerTest, FirstPieceIs200BytesThenTheRestFromTheRelaysFigure) {
    const std::string name = Name("a1");
    const std::string bytes = Content(1000);
    PutFile(name, bytes);
    auto manager = MakeManager();

    EXPECT_EQ(Step(*manager), 1000u);  // the scan
    EXPECT_TRUE(Queries().empty());
    EXPECT_EQ(Step(*manager), 100u);
    EXPECT_EQ(Queries(), std::vector<std::string>{Range(name, "0,199,1000")});
    EXPECT_EQ(std::string(manager->GetUploadProgress()), name + ": 200 of 1000 bytes in 0 seconds");
    EXPECT_EQ(Uploaded(name), bytes.substr(0, 200));

    AdvanceMarks(3);
    EXPECT_EQ(Step(*manager), 100u);
    EXPECT_EQ(Queries(), (std::vector<std::string>{Range(name, "0,199,1000"), Range(name, "200,999,1000")}));
    EXPECT_EQ(std::string(manager->GetUploadProgress()), name + ": 1000 of 1000 bytes in 3 seconds");
    EXPECT_EQ(Uploaded(name), bytes);
    // Complete: gone from the buffer; the next step scans again.
    EXPECT_FALSE(PathExists(BufferPath(name)));
    EXPECT_EQ(Step(*manager), 1000u);
    EXPECT_EQ(Queries().size(), 2u);
}

TEST_F(UploadManagerTest, SmallFilesGoInOnePost) {
    struct Row {
        size_t length;
        std::string range;
    } const rows[] = {{0, "0,-1,0"}, {1, "0,0,1"}, {150, "0,149,150"}, {200, "0,199,200"}};
    auto manager = MakeManager();
    unsigned tag = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.range);
        const std::string name = Name("b" + std::to_string(++tag));
        PutFile(name, Content(row.length));
        const size_t before = Queries().size();
        Step(*manager);  // the scan
        Step(*manager);
        ASSERT_EQ(Queries().size(), before + 1);
        EXPECT_EQ(Queries().back(), Range(name, row.range));
        EXPECT_EQ(Uploaded(name), Content(row.length));
        EXPECT_FALSE(PathExists(BufferPath(name)));
        EXPECT_EQ(std::string(manager->GetUploadProgress()),
                  name + ": " + std::to_string(row.length) + " of " + std::to_string(row.length) +
                      " bytes in 0 seconds");
    }
}

TEST_F(UploadManagerTest, RelayHoldingAPrefixMovesTheNextPieceThere) {
    const std::string name = Name("c1");
    const std::string bytes = Content(6000, 3);
    relay->SetUploads("\"hold\": {\"" + name + "\": 5000}");
    PutFile(name, bytes);
    auto manager = MakeManager();
    Step(*manager);
    Step(*manager);
    EXPECT_EQ(std::string(manager->GetUploadProgress()), name + ": 5000 of 6000 bytes in 0 seconds");
    Step(*manager);
    EXPECT_EQ(Queries(), (std::vector<std::string>{Range(name, "0,199,6000"), Range(name, "5000,5999,6000")}));
    EXPECT_EQ(Uploaded(name).substr(5000), bytes.substr(5000));
    EXPECT_FALSE(PathExists(BufferPath(name)));
}

TEST_F(UploadManagerTest, AnswersJudged) {
    struct Row {
        std::string answer;  // the relay's "answer" switch
        std::string progress;
    } const rows[] = {
        {"{\"header\": \"success=200,0,0\"}", "NAME: 200 of 1000 bytes in 0 seconds"},
        {"{\"header\": \"Success=200\"}", "Error: invalid result header in server response (first comma not found)"},
        {"{\"header\": \"Success=200,5\"}",
         "Error: invalid result header in server response (second comma not found)"},
        {"{\"header\": \"Failure=200,0,0\"}", "Error: invalid or missing result header in server response"},
        {"{\"body\": \"\"}", "Error: invalid or missing result header in server response"},
        // A short body is the relay's own word, trimmed.
        {"{\"body\": \" \\t upload refused: disk full\\r\\n\"}", "upload refused: disk full"},
        {"{\"body\": \" \\r\\n \"}", "Error: invalid or missing result header in server response"},
        {"{\"body\": \"" + std::string(512, 'x') + "\"}", "Error: invalid or missing result header in server response"},
        {"{\"body\": \"" + std::string(511, 'x') + "\"}", std::string(511, 'x')},
        {"{\"status\": 503, \"header\": \"Success=200,0,0\"}", "Error: PostHttp function returned HTTP status code 503"},
        // A body without end is cut off as it arrives: the piece fails.
        {"{\"header\": \"success=200,0,0\", \"endless\": true}",
         "Error: PostHttp function returned error code " + std::to_string(cHttpBodyTooLong)},
        // More than the file holds is no figure to go on from.
        {"{\"header\": \"Success=1001,0,0\"}",
         "Error: invalid result header in server response (offset beyond file length)"},
    };
    const std::string name = Name("d1");
    PutFile(name, Content(1000));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.answer);
        relay->SetUploads("\"answer\": " + row.answer);
        auto manager = MakeManager();
        Step(*manager);
        Step(*manager);
        std::string expected = row.progress;
        if (expected.rfind("NAME", 0) == 0) expected.replace(0, 4, name);
        EXPECT_EQ(std::string(manager->GetUploadProgress()), expected);
        EXPECT_EQ(Queries().back(), Range(name, "0,199,1000"));
        EXPECT_TRUE(PathExists(BufferPath(name)));
    }
}

TEST_F(UploadManagerTest, TransportFailureIsReportedWithItsCode) {
    const std::string name = Name("d2");
    PutFile(name, Content(10));
    auto manager = MakeManager();
    // Nothing listens on port 1 of the loopback address.
    manager->SetParentRelay("http://127.0.0.1:1");
    Step(*manager);
    EXPECT_EQ(Step(*manager), 1000u);
    EXPECT_EQ(std::string(manager->GetUploadProgress()),
              "Error: PostHttp function returned error code " + std::to_string(cHttpConnectFailed));
}

TEST_F(UploadManagerTest, FailedPostsBackOffAndOnlyRealProgressEndsIt) {
    const std::string first = Name("e1");
    const std::string second = Name("e2");
    PutFile(first, Content(1000), 1600000000);
    PutFile(second, Content(1000), 1600000001);
    auto manager = MakeManager();
    Step(*manager);
    relay->SetUploads("\"answer\": {\"status\": 500}");
    for (uint32_t expected : {1000u, 2000u, 4000u}) EXPECT_EQ(Step(*manager), expected);

    // The first piece after the failures is answered, but it does not end
    // the back-off: the next failure waits twice as long again.
    relay->SetUploads("\"answer\": null");
    EXPECT_EQ(Step(*manager), 100u);
    relay->SetUploads("\"answer\": {\"status\": 500}");
    EXPECT_EQ(Step(*manager), 8000u);
    for (uint32_t expected : {16000u, 30000u, 30000u}) EXPECT_EQ(Step(*manager), expected);

    // Real progress ends it: the relay's 200 bytes, then the rest.
    relay->SetUploads("\"answer\": null");
    EXPECT_EQ(Step(*manager), 100u);
    EXPECT_EQ(Step(*manager), 100u);
    EXPECT_FALSE(PathExists(BufferPath(first)));
    relay->SetUploads("\"answer\": {\"status\": 500}");
    EXPECT_EQ(Step(*manager), 1000u);
    EXPECT_EQ(Queries().back(), Range(second, "0,199,1000"));
    // Every failure started the file again with a first piece: the refused
    // rest after the relay's 200 bytes too.
    std::vector<std::string> queries = Queries();
    EXPECT_EQ(std::count(queries.begin(), queries.end(), Range(first, "0,199,1000")), 8);
    EXPECT_EQ(std::count(queries.begin(), queries.end(), Range(first, "200,999,1000")), 2);
}

TEST_F(UploadManagerTest, ThrottleAveragesOverTheFile) {
    struct Row {
        uint64_t throttle;
        uint64_t serverRate;
        uint32_t serverLimit;
        int64_t elapsedSeconds;  // on the file stopwatch before the second piece
        uint32_t firstWait;
        uint32_t secondWait;
        std::string secondRange;
    } const rows[] = {
        // No throttle: the server's rate does not count.
        {0, 1000, 0, 0, 100, 100, "200,9999,10000"},
        // 1 KiB/s: 200 bytes take 195 ms, 10000 bytes 9765 ms.
        {1, 0, 0, 0, 195, 9765, "200,9999,10000"},
        {1, 0, 0, 5, 195, 4765, "200,9999,10000"},
        {1, 0, 0, 10, 195, 100, "200,9999,10000"},
        // A slower server rate wins; a faster one does not.
        {1, 100, 0, 0, 2000, 100000, "200,9999,10000"},
        {1, 1000000, 0, 0, 195, 9765, "200,9999,10000"},
        // The server's largest piece bounds the pieces.
        {0, 0, 1000, 0, 100, 100, "200,1199,10000"},
        {0, 0, 150, 0, 100, 100, "200,349,10000"},
    };
    unsigned tag = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.throttle) + " KiB/s, server " + std::to_string(row.serverRate) + ", limit " +
                     std::to_string(row.serverLimit) + ", " + std::to_string(row.elapsedSeconds) + " s");
        const std::string name = Name("f" + std::to_string(++tag));
        PutFile(name, Content(10000));
        relay->SetUploads("\"rate\": " + std::to_string(row.serverRate) + ", \"limit\": " +
                          std::to_string(row.serverLimit));
        auto manager = MakeManager();
        manager->SetThrottleKBPS(row.throttle);
        Step(*manager);
        EXPECT_EQ(Step(*manager), row.firstWait);
        AdvanceMarks(row.elapsedSeconds);
        EXPECT_EQ(Step(*manager), row.secondWait);
        EXPECT_EQ(Queries().back(), Range(name, row.secondRange));
        std::filesystem::remove(BufferPath(name));
    }
}

TEST_F(UploadManagerTest, UnderscoreFilesAreNeverSentAndGoAfterTheCleanupAge) {
    const int64_t now = 1700000000;
    uploadtesting::gClock.SetNow(Instant(now * 1000000));
    PutFile("_exactly", "a", now - 3600);
    PutFile("_older", "b", now - 3601);
    PutFile("_young", "c", now);
    PutFile(Name("a9"), "ready", now - 7200);
    auto manager = MakeManager();
    manager->SetCleanupHours(1);
    EXPECT_EQ(manager->GetCleanupInterval().Microseconds(), int64_t{3600} * 1000000);
    Step(*manager);
    EXPECT_TRUE(PathExists(BufferPath("_exactly")));
    EXPECT_FALSE(PathExists(BufferPath("_older")));
    EXPECT_TRUE(PathExists(BufferPath("_young")));

    // A second later the one of exactly the age is older than it.
    uploadtesting::gClock.Advance(TimeInterval::Seconds(1));
    Step(*manager);  // uploads the one ready file
    EXPECT_FALSE(PathExists(BufferPath(Name("a9"))));
    Step(*manager);
    EXPECT_FALSE(PathExists(BufferPath("_exactly")));
    EXPECT_TRUE(PathExists(BufferPath("_young")));
    EXPECT_EQ(Queries(), std::vector<std::string>{Range(Name("a9"), "0,4,5")});
}

TEST_F(UploadManagerTest, FilesGoOldestFirstAndEachIsDeletedWhenComplete) {
    const std::vector<std::pair<std::string, int64_t>> files = {
        {Name("1a"), 1600000300}, {Name("1b"), 1600000100}, {Name("1c"), 1600000200}};
    for (size_t i = 0; i < files.size(); ++i) PutFile(files[i].first, Content(300, static_cast<unsigned>(i)), files[i].second);
    // A folder and a symbolic link are not regular files of the buffer.
    std::filesystem::create_directory(BufferPath(Name("1d")));
    testsupport::WriteWholeFile(storage / "outside", "not to be sent");
    std::filesystem::create_symlink(storage / "outside", BufferPath(Name("1e")));
    auto manager = MakeManager();
    Step(*manager);
    for (int step = 0; step < 6; ++step) Step(*manager);
    EXPECT_EQ(Queries(), (std::vector<std::string>{
                             Range(Name("1b"), "0,199,300"), Range(Name("1b"), "200,299,300"),
                             Range(Name("1c"), "0,199,300"), Range(Name("1c"), "200,299,300"),
                             Range(Name("1a"), "0,199,300"), Range(Name("1a"), "200,299,300")}));
    for (size_t i = 0; i < files.size(); ++i) {
        EXPECT_FALSE(PathExists(BufferPath(files[i].first)));
        EXPECT_EQ(Uploaded(files[i].first), Content(300, static_cast<unsigned>(i)));
    }
    EXPECT_TRUE(PathExists(storage / "outside"));
    EXPECT_EQ(Step(*manager), 1000u);
    EXPECT_EQ(Queries().size(), 6u);
}

TEST_F(UploadManagerTest, ScanWaitGrowsWithItsDuration) {
    struct Row {
        int64_t scanMicroseconds;
        uint32_t wait;
    } const rows[] = {{0, 1000}, {9000, 1000}, {20000, 2000}, {999000, 99900}, {5000000, 100000}};
    auto manager = MakeManager();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.scanMicroseconds);
        // The scan's stopwatch reads the clock twice: one step apart.
        uploadtesting::gClock.SetElapsedStep(TimeInterval(row.scanMicroseconds));
        EXPECT_EQ(manager->DoWork(), row.wait);
    }
}

TEST_F(UploadManagerTest, FileTooLargeForTheRangeFieldsIsSkipped) {
    const std::string large = Name("7a");
    const std::string largest = Name("7b");
    PutFile(large, "", 1600000000);
    PutFile(largest, "", 1600000001);
    for (const auto& [name, length] : {std::pair{large, uint64_t{1} << 31}, std::pair{largest, (uint64_t{1} << 31) - 1}}) {
        FileWritingPath path(FileLocation(BufferPath(name).c_str()), FileWritingPath::OpenExistingFile());
        path.SetLength(length);
    }
    auto manager = MakeManager();
    Step(*manager);
    EXPECT_EQ(Step(*manager), 100u);
    EXPECT_EQ(std::string(manager->GetUploadProgress()),
              "Error: " + large + " is too large to upload (2147483648 bytes)");
    EXPECT_TRUE(Queries().empty());
    EXPECT_TRUE(PathExists(BufferPath(large)));
    // One byte less still fits.
    Step(*manager);
    EXPECT_EQ(Queries(), std::vector<std::string>{Range(largest, "0,199,2147483647")});
    EXPECT_EQ(std::string(manager->GetUploadProgress()), largest + ": 200 of 2147483647 bytes in 0 seconds");
}

TEST_F(UploadManagerTest, UnreadableFilesAreSkippedAfterTheWorkBackOff) {
    const std::vector<std::string> gone = {Name("8a"), Name("8b")};
    const std::string next = Name("8c");
    PutFile(gone[0], "x", 1600000000);
    PutFile(gone[1], "x", 1600000001);
    PutFile(next, "y", 1600000002);
    auto manager = MakeManager();
    Step(*manager);
    for (const std::string& name : gone) std::filesystem::remove(BufferPath(name));
    EXPECT_EQ(Step(*manager), 1000u);
    EXPECT_EQ(Step(*manager), 2000u);
    EXPECT_EQ(Step(*manager), 100u);
    EXPECT_EQ(Queries(), std::vector<std::string>{Range(next, "0,0,1")});
    // A piece that went through ended the back-off.
    PutFile(gone[0], "x");
    Step(*manager);
    std::filesystem::remove(BufferPath(gone[0]));
    EXPECT_EQ(Step(*manager), 1000u);
}

TEST_F(UploadManagerTest, ParentURLAndRelayMakeThePostsURL) {
    const std::string name = Name("9a");
    PutFile(name, "abc");
    auto manager = MakeManager();
    // An absolute URL stands on its own.
    manager->SetParentRelay("http://127.0.0.1:1");
    manager->SetParentURL(relay->URL("/cgi-bin/quellport/postfile.exe").c_str());
    Step(*manager);
    Step(*manager);
    EXPECT_EQ(Queries(), std::vector<std::string>{Range(name, "0,2,3")});

    // Without a relay nothing is scanned or sent.
    PutFile(Name("9b"), "abc");
    manager->SetParentRelay("");
    EXPECT_EQ(manager->DoWork(), 1000u);
    EXPECT_EQ(manager->DoWork(), 1000u);
    EXPECT_EQ(Queries().size(), 1u);
}

TEST_F(UploadManagerTest, NamesAreEscapedInTheQuery) {
    const std::string name = "odd name&x=1";
    PutFile(name, "abc");
    auto manager = MakeManager();
    Step(*manager);
    Step(*manager);
    EXPECT_EQ(Queries(), std::vector<std::string>{"sha1=odd%20name%26x%3d1&range=0,2,3"});
    EXPECT_EQ(Uploaded(name), "abc");
}

TEST_F(UploadManagerTest, SettersAndCredentialsWhilePaused) {
    auto manager = MakeManager();
    EXPECT_EQ(std::string(manager->ParentURL()), "/cgi-bin/quellport/postfile.exe");
    EXPECT_EQ(manager->ChunkSize(), 131072u);
    EXPECT_EQ(manager->ThrottleKBPS(), 0u);
    EXPECT_EQ(manager->CleanupHours(), 72u);
    EXPECT_EQ(manager->GetCleanupInterval().Microseconds(), int64_t{72} * 3600 * 1000000);
    manager->SetParentURL("/up");
    manager->SetChunkSize(4096);
    manager->SetThrottleKBPS(uint64_t{1} << 40);
    manager->SetCleanupHours(5);
    EXPECT_EQ(std::string(manager->ParentURL()), "/up");
    EXPECT_EQ(manager->ChunkSize(), 4096u);
    EXPECT_EQ(manager->ThrottleKBPS(), uint64_t{1} << 40);
    EXPECT_EQ(manager->CleanupHours(), 5u);

    manager->SetAuthHandler("puser", "ppass", "suser", "spass", "proxy.example", 3128);
    const AuthenticationHandler& auth = manager->Authentication();
    EXPECT_EQ(std::string(auth.proxyUser), "puser");
    EXPECT_EQ(std::string(auth.proxyPassword), "ppass");
    EXPECT_EQ(std::string(auth.proxyServer), "proxy.example");
    EXPECT_EQ(auth.proxyPort, 3128);
    // Uploads carry no server credentials.
    EXPECT_EQ(std::string(auth.serverUser), "");
    EXPECT_EQ(std::string(auth.serverPassword), "");
}

TEST_F(UploadManagerTest, CurrentManagerIsTheLatestAlive) {
    EXPECT_FALSE(UploadManager::IsUploadManagerInstalled());
    {
        auto outer = MakeManager();
        EXPECT_EQ(UploadManager::GetUploadManager(), outer.get());
        {
            auto inner = MakeManager();
            EXPECT_EQ(UploadManager::GetUploadManager(), inner.get());
        }
        EXPECT_EQ(UploadManager::GetUploadManager(), outer.get());
        EXPECT_TRUE(UploadManager::IsUploadManagerInstalled());
    }
    EXPECT_FALSE(UploadManager::IsUploadManagerInstalled());
    EXPECT_EQ(UploadManager::GetUploadManager(), nullptr);
}

TEST_F(UploadManagerTest, WithoutAChunkFileATemporaryOneIsUsed) {
    const std::string name = Name("aa");
    PutFile(name, Content(300));
    UploadManager manager(true, FileLocation(), uploadtesting::FastPacing());
    manager.SetParentRelay(relay->URL().c_str());
    manager.DoWork();
    manager.DoWork();
    manager.DoWork();
    EXPECT_EQ(Uploaded(name), Content(300));
    // Nothing of the posts is left in the data folder.
    for (const auto& entry : std::filesystem::directory_iterator(storage / "__ZIVData")) {
        EXPECT_TRUE(entry.is_directory()) << entry.path();
    }
}

}  // namespace
