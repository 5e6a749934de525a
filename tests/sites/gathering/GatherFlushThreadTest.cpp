// The flushes of a full archive's staged files against the test relay: they
// run on a thread of their own while the archive is still being unpacked,
// every one of them has returned before the first staged file is renamed
// into the site, and one that fails, among many, ends the merge before any
// rename with the old site kept and the staged files left for the next
// gather. Every flush, creation and rename is watched through the file
// layer's call table.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "crypto/masthead/TavrelCertificate.h"
#include "crypto/openssl/OpenSSLSetup.h"
#include "crypto/openssl/certificates/X509Files.h"
#include "evaluation/content/AdviceList.h"
#include "runtime/files/FileSystemCalls.h"
#include "sites/Site.h"
#include "sites/SiteMapHolder.h"
#include "sites/gathering/Gather.h"
#include "support/InstalledSiteHooks.h"
#include "support/RuntimeStateOverrides.h"
#include "support/TestRelay.h"
#include "support/TestSupport.h"
#include "transport/http/messages/AuthenticationHandler.h"

namespace {

using testsupport::PathExists;
using testsupport::ReadWholeFile;
using testsupport::RelaySite;
using testsupport::RelayVersion;
using testsupport::TempDir;

class OpenSSLEnvironment : public ::testing::Environment {
public:
    void SetUp() override { InitializeOpenSSL(false); }
};
const ::testing::Environment* const cOpenSSL = ::testing::AddGlobalTestEnvironment(new OpenSSLEnvironment);

constexpr const char cAgent[] = "Tavrel ZIVClient";
// Enough files that a flush on its own thread can be seen beside the
// unpacking, few enough for a quick test; the full archive is cheaper than
// fetching them one by one.
constexpr uint32_t cFiles = 16;
// How long the unpacking of the last entry waits, at most, for a flush of
// an earlier one: only a gather that flushes nothing before the merge waits
// this long.
constexpr auto cOverlapWait = std::chrono::seconds(10);

// Pseudo-random bytes that do not compress.
std::string Noise(size_t size, uint32_t seed) {
    std::string out(size, '\0');
    for (char& c : out) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 16);
    }
    return out;
}

std::string FileName(uint32_t i) { return "m" + std::to_string(i) + ".bin"; }
std::string Content(uint32_t version, uint32_t i) { return Noise(3000, version * 1000 + i); }

RelaySite ManySite() {
    RelaySite site;
    site.name = "Many Site";
    site.path = "many";
    for (uint32_t version = 1; version <= 2; ++version) {
        RelayVersion files{version, {version}, {}, ""};
        for (uint32_t i = 0; i < cFiles; ++i) files.files.push_back({FileName(i), Content(version, i)});
        site.versions.push_back(files);
    }
    site.current = 1;
    return site;
}

bool IsStaged(const std::string& path) {
    return path.find("/__Local/Get/") != std::string::npos && path.find("__TempUpdateFilename") == std::string::npos;
}
bool IsStagedRename(const char* from, const char* to) {
    return IsStaged(from) && std::string(to).find("/__Local/") == std::string::npos;
}
std::string PathOf(int fd) {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error).string();
}

// What the seam saw, in order, from every thread.
struct Seen {
    std::mutex lock;
    std::condition_variable flushed;
    std::vector<std::string> calls;
    std::map<std::string, std::thread::id> flushThreads;
    uint32_t created = 0;
    bool flushedBeforeLastCreated = false;
    std::string failing;
};
Seen* gSeen = nullptr;

int WatchedOpen(const char* path, int flags, mode_t mode) {
    if ((flags & O_CREAT) && IsStaged(path)) {
        std::unique_lock<std::mutex> lock(gSeen->lock);
        // The last entry waits until an earlier one has been flushed: the
        // flushes run beside the unpacking, not after it.
        if (++gSeen->created == cFiles) {
            gSeen->flushedBeforeLastCreated =
                gSeen->flushed.wait_for(lock, cOverlapWait, [] { return !gSeen->flushThreads.empty(); });
        }
    }
    return FileSystemCalls::Real().Open(path, flags, mode);
}

int WatchedFDataSync(int fd) {
    const std::string path = PathOf(fd);
    if (!IsStaged(path)) return FileSystemCalls::Real().FDataSync(fd);
    if (path == gSeen->failing) {
        std::lock_guard<std::mutex> lock(gSeen->lock);
        gSeen->calls.push_back("failed " + path);
        errno = EIO;
        return -1;
    }
    const int result = FileSystemCalls::Real().FDataSync(fd);
    {
        std::lock_guard<std::mutex> lock(gSeen->lock);
        gSeen->calls.push_back("flushed " + path);
        gSeen->flushThreads[path] = std::this_thread::get_id();
    }
    gSeen->flushed.notify_all();
    return result;
}

int WatchedRename(const char* from, const char* to) {
    if (IsStagedRename(from, to)) {
        std::lock_guard<std::mutex> lock(gSeen->lock);
        gSeen->calls.push_back(std::string("rename ") + from);
    }
    return FileSystemCalls::Real().Rename(from, to);
}

class GatherFlushTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { relay = new testsupport::TestRelay({ManySite()}); }
    static void TearDownTestSuite() {
        delete relay;
        relay = nullptr;
    }

    void SetUp() override {
        root = ReadX509File(FileLocation(relay->RootCertificate().c_str()));
        anchor = std::make_unique<TrustAnchorOverride>(root);
        relay->SetCurrent("Many Site", 1);
        gSeen = &seen;
        seam.Calls().Open = WatchedOpen;
        seam.Calls().FDataSync = WatchedFDataSync;
        seam.Calls().Rename = WatchedRename;
    }
    void TearDown() override {
        delete site;
        AdviceList::ReleaseAll();
        SiteMapHolder::ReleaseAll();
    }

    TransportStatus Sync() {
        Gather gather(*site);
        AuthenticationHandler credentials;
        const std::string masthead = relay->MastheadFile("Many Site");
        return gather.SyncSite(nullptr, cAgent, nullptr, FileLocation(masthead.c_str()),
                               relay->GatherURL("Many Site").c_str(), false, credentials);
    }
    // The site at version 1, then version 2 published. Its stored list is
    // dropped, so the next gather knows no version to take a difference
    // from and fetches the full archive (as a new site would) over the old
    // site's files.
    void GatherVersion1ThenPublish2() {
        site = new Site("Many Site", URL(ConstData(relay->SiteURL("Many Site").c_str())), SiteType(), "");
        ASSERT_TRUE(Sync().GetSuccess());
        std::filesystem::remove(std::string(site->LocalDirectory().FullPathName()) + "/FileList");
        relay->SetCurrent("Many Site", 2);
        std::lock_guard<std::mutex> lock(seen.lock);
        seen.calls.clear();
        seen.flushThreads.clear();
        seen.created = 0;
        mark = relay->Log().size();
    }
    bool TookTheFullArchive() const {
        const std::vector<testsupport::RelayLogEntry> log = relay->Log();
        for (size_t i = mark; i < log.size(); ++i)
            if (log[i].path.find("/fullsite/2") != std::string::npos) return true;
        return false;
    }
    std::string SiteFile(uint32_t i) const {
        return std::string(site->SiteDirectory().FullPathName()) + "/" + FileName(i);
    }
    std::string Staged(uint32_t i) const {
        return std::string(site->GatherDirectory().FullPathName()) + "/" + FileName(i);
    }
    std::string ClientLog() {
        std::string text;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(dir / "__ZIVData/__Global/Logs", error))
            text += ReadWholeFile(entry.path());
        return text;
    }

    static testsupport::TestRelay* relay;
    testsupport::InstalledSiteHooks siteHooks;
    TempDir dir;
    testsupport::StoragePathOverride storage{dir.Path()};
    testsupport::LogOverride log;
    testsupport::EMsgOverride events{10, dir / "events.txt"};
    AutoX509 root;
    std::unique_ptr<TrustAnchorOverride> anchor;
    Seen seen;
    FileSystemCallsOverride seam;
    Site* site = nullptr;
    size_t mark = 0;
};

testsupport::TestRelay* GatherFlushTest::relay = nullptr;

TEST_F(GatherFlushTest, EveryStagedFileIsFlushedBesideTheUnpackingAndBeforeTheFirstRename) {
    GatherVersion1ThenPublish2();
    const TransportStatus status = Sync();
    ASSERT_TRUE(status.GetSuccess()) << status.GetText().CString();
    EXPECT_TRUE(TookTheFullArchive());
    std::lock_guard<std::mutex> lock(seen.lock);
    EXPECT_TRUE(seen.flushedBeforeLastCreated) << "no staged file was flushed while the archive was unpacked";
    const auto first = std::find_if(seen.calls.begin(), seen.calls.end(),
                                    [](const std::string& call) { return call.rfind("rename ", 0) == 0; });
    ASSERT_NE(first, seen.calls.end());
    for (uint32_t i = 0; i < cFiles; ++i) {
        SCOPED_TRACE(FileName(i));
        EXPECT_NE(std::find(seen.calls.begin(), first, "flushed " + Staged(i)), first)
            << "not flushed before the first rename";
        EXPECT_NE(std::find(first, seen.calls.end(), "rename " + Staged(i)), seen.calls.end());
        EXPECT_NE(seen.flushThreads[Staged(i)], std::this_thread::get_id()) << "flushed by the merge itself";
        EXPECT_TRUE(ReadWholeFile(SiteFile(i)) == Content(2, i)) << "not the new content";
    }
    EXPECT_EQ(std::count_if(first, seen.calls.end(), [](const std::string& call) { return call.rfind("flushed ", 0) == 0; }), 0)
        << "a flush between the renames";
    EXPECT_TRUE(std::filesystem::is_empty(site->GatherDirectory().FullPathName()));
}

TEST_F(GatherFlushTest, AFailedFlushOfOneOfManyStagedFilesLeavesTheOldSite) {
    for (uint32_t failing : {0u, cFiles / 2, cFiles - 1}) {
        SCOPED_TRACE(failing);
        GatherVersion1ThenPublish2();
        {
            std::lock_guard<std::mutex> lock(seen.lock);
            seen.failing = Staged(failing);
        }
        const TransportStatus status = Sync();
        EXPECT_EQ(status.Code(), cTransportLocalFileError) << status.GetText().CString();
        EXPECT_TRUE(TookTheFullArchive());
        {
            std::lock_guard<std::mutex> lock(seen.lock);
            seen.failing.clear();
            EXPECT_EQ(std::count_if(seen.calls.begin(), seen.calls.end(),
                                    [](const std::string& call) { return call.rfind("rename ", 0) == 0; }),
                      0);
            EXPECT_NE(std::find(seen.calls.begin(), seen.calls.end(), "failed " + Staged(failing)), seen.calls.end());
        }
        EXPECT_NE(ClientLog().find("Gather::SyncSiteByFile caught FileIOError 5 "), std::string::npos);
        EXPECT_EQ(site->GetVersion(), 1u);
        for (uint32_t i = 0; i < cFiles; ++i) {
            SCOPED_TRACE(FileName(i));
            EXPECT_TRUE(ReadWholeFile(SiteFile(i)) == Content(1, i)) << "not the old content";
            EXPECT_TRUE(PathExists(Staged(i))) << "a staged file lost";
        }
        // The next gather merges the staged files.
        const TransportStatus again = Sync();
        ASSERT_TRUE(again.GetSuccess()) << again.GetText().CString();
        for (uint32_t i = 0; i < cFiles; ++i) EXPECT_TRUE(ReadWholeFile(SiteFile(i)) == Content(2, i)) << FileName(i);
        EXPECT_EQ(site->GetVersion(), 2u);
        EXPECT_TRUE(std::filesystem::is_empty(site->GatherDirectory().FullPathName()));
        delete site;
        site = nullptr;
        AdviceList::ReleaseAll();
        SiteMapHolder::ReleaseAll();
        testsupport::RunCommand("rm -rf '" + dir / "__ZIVData/Many Site" + "'");
        relay->SetCurrent("Many Site", 1);
    }
}

}  // namespace
