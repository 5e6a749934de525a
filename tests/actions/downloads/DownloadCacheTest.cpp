#include "actions/downloads/DownloadCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "crypto/openssl/OpenSSLSetup.h"
#include "foundation/time/Instant.h"
#include "runtime/TestConfigFile.h"
#include "support/ClientLogEntries.h"
#include "support/RuntimeStateOverrides.h"
#include "support/SimulatedClock.h"
#include "support/TestSupport.h"

namespace {

using testsupport::ReadWholeFile;
using testsupport::WriteWholeFile;

constexpr int64_t cDay = 86400;
constexpr int64_t cHour = 3600;
constexpr uint64_t cMiB = 1048576;

// The injected "now" of the cache under test: a fixed moment well after
// 1970, moved by the tests.
SimulatedClock gClock{Instant(int64_t{1800000000} * 1000000)};

using testsupport::Sha1sum;

int64_t ModificationSeconds(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    return status.st_mtim.tv_sec;
}

void SetModificationSeconds(const std::string& path, int64_t seconds) {
    timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// A sparse file of length bytes last used at the given moment.
void MakeSparse(const std::string& path, uint64_t length, int64_t usedSeconds) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(length)), 0);
    close(fd);
    SetModificationSeconds(path, usedSeconds);
}

std::set<std::string> Names(const std::string& directory) {
    testsupport::ProcessResult result = testsupport::RunCommand("ls -A " + testsupport::ShellQuote(directory));
    std::set<std::string> names;
    size_t start = 0;
    for (size_t end; (end = result.output.find('\n', start)) != std::string::npos; start = end + 1)
        names.insert(result.output.substr(start, end - start));
    return names;
}

class DownloadCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitializeOpenSSL(false);
        gClock.SetNow(Instant(int64_t{1800000000} * 1000000));
        m_cache.SetCacheLoc(FileLocation(m_root.c_str()));
    }

    void SetLimits(const std::string& utilitiesMB, const std::string& downloadsMB) {
        m_config.SetSetting("_ZIVClient_Download_UtilitiesCacheLimitMB", utilitiesMB);
        m_config.SetSetting("_ZIVClient_Download_DownloadsCacheLimitMB", downloadsMB);
        m_config.Write();
    }

    std::string Utilities() const { return m_root + "/Utilities"; }
    std::string Downloads() const { return m_root + "/Downloads"; }

    // A source file with the given bytes, outside the cache, and its digest.
    std::string Source(const std::string& name, const std::string& bytes) {
        const std::string path = m_dir / name;
        WriteWholeFile(path, bytes);
        return path;
    }

    testsupport::TempDir m_dir;
    testconfig::TestConfigFile m_config;
    testsupport::StoragePathOverride m_storage{m_dir.Path()};
    ClockOverride m_clock{gClock};
    testsupport::LogOverride m_log;
    // Below folders that do not exist yet: SetCacheLoc makes the parents.
    std::string m_root = m_dir / "__ZIVData/__Global/__Cache";
    DownloadCache m_cache;
};

TEST_F(DownloadCacheTest, SetCacheLocMakesBothAreasWithTheirParents) {
    EXPECT_EQ(Names(m_root), (std::set<std::string>{"Downloads", "Utilities"}));
    EXPECT_STREQ(m_cache.GetUtilitiesCache().FullPathName(), Utilities().c_str());
    EXPECT_STREQ(m_cache.GetDownloadsCache().FullPathName(), Downloads().c_str());
}

struct CachedFile {
    const char* name;
    uint64_t length;
    int64_t usedAgo;  // seconds before now
};

struct CleanUpRow {
    const char* what;
    const char* limitMB;
    std::vector<CachedFile> files;
    std::set<std::string> kept;
};

TEST_F(DownloadCacheTest, CleanUpRemovesTheLeastRecentlyUsedWithinItsLimits) {
    const std::vector<CleanUpRow> rows = {
        {"three of 15 MiB above 20 MiB keep the newest",
         "20",
         {{"a", 15 * cMiB, 3 * cDay}, {"b", 15 * cMiB, 2 * cDay}, {"c", 15 * cMiB, cDay + 1}},
         {"c"}},
        {"a limit of 0 keeps one file",
         "0",
         {{"a", 10, 5 * cDay}, {"b", 0, 4 * cDay}, {"c", 10, 3 * cDay}},
         {"c"}},
        {"the oldest used an hour ago stops the clean-up",
         "1",
         {{"a", 15 * cMiB, cHour}, {"b", 15 * cMiB, cHour / 2}, {"c", 15 * cMiB, 60}},
         {"a", "b", "c"}},
        {"a file used exactly a day ago counts as recent",
         "1",
         {{"a", 15 * cMiB, cDay}, {"b", 15 * cMiB, 60}},
         {"a", "b"}},
        {"old files go until a recent one is reached",
         "1",
         {{"a", 15 * cMiB, 9 * cDay}, {"b", 15 * cMiB, 8 * cDay}, {"c", 15 * cMiB, cHour}, {"d", 15 * cMiB, 60}},
         {"c", "d"}},
        {"the walk stops once the total is below the limit",
         "20",
         {{"a", 15 * cMiB, 9 * cDay}, {"b", 5 * cMiB, 8 * cDay}, {"c", 5 * cMiB, 7 * cDay}},
         {"b", "c"}},
        {"a total just below the limit is left alone",
         "20",
         {{"a", 10 * cMiB, 9 * cDay}, {"b", 10 * cMiB - 1, 8 * cDay}},
         {"a", "b"}},
        {"a total exactly at the limit is cleaned",
         "20",
         {{"a", 10 * cMiB, 9 * cDay}, {"b", 10 * cMiB, 8 * cDay}},
         {"b"}},
    };
    for (bool utility : {false, true}) {
        for (const CleanUpRow& row : rows) {
            SCOPED_TRACE(std::string(utility ? "Utilities: " : "Downloads: ") + row.what);
            const std::string area = utility ? Utilities() : Downloads();
            const std::string other = utility ? Downloads() : Utilities();
            // The other area is far above its own (default) limit with old
            // files; each area is cleaned by its own setting only.
            SetLimits(utility ? row.limitMB : "4294967295", utility ? "4294967295" : row.limitMB);
            for (const CachedFile& file : row.files)
                MakeSparse(area + "/" + file.name, file.length, gClock.Now().WholeSeconds() - file.usedAgo);
            MakeSparse(other + "/x", 64 * cMiB, gClock.Now().WholeSeconds() - 9 * cDay);
            MakeSparse(other + "/y", 64 * cMiB, gClock.Now().WholeSeconds() - 9 * cDay);
            ASSERT_EQ(mkdir((area + "/folder").c_str(), 0755), 0);

            m_cache.CleanUpOldCacheFiles();

            std::set<std::string> kept = row.kept;
            kept.insert("folder");
            EXPECT_EQ(Names(area), kept);
            EXPECT_EQ(Names(other), (std::set<std::string>{"x", "y"}));
            testsupport::RunCommand("rm -rf " + area + "/* " + other + "/*");
        }
    }
}

TEST_F(DownloadCacheTest, CleanUpRunsAtMostOnceAnHourAndWhenTheClockGoesBack) {
    SetLimits("0", "0");
    EXPECT_TRUE(m_cache.CleanUpIfDue()) << "the first call always cleans";
    const int64_t first = gClock.Now().WholeSeconds();
    gClock.SetNow(Instant((first + cHour - 1) * 1000000));
    EXPECT_FALSE(m_cache.CleanUpIfDue());
    gClock.SetNow(Instant((first + cHour) * 1000000));
    EXPECT_TRUE(m_cache.CleanUpIfDue());
    gClock.SetNow(Instant((first + cHour + 10) * 1000000));
    EXPECT_FALSE(m_cache.CleanUpIfDue());
    gClock.SetNow(Instant(first * 1000000));
    EXPECT_TRUE(m_cache.CleanUpIfDue()) << "the clock went back";
    EXPECT_TRUE(m_cache.CleanUpIfDue()) << "now at the last clean-up";

    // A due call really cleans.
    MakeSparse(Downloads() + "/a", 10, gClock.Now().WholeSeconds() - 3 * cDay);
    MakeSparse(Downloads() + "/b", 10, gClock.Now().WholeSeconds() - 2 * cDay);
    gClock.Advance(TimeInterval::Seconds(cHour));
    EXPECT_TRUE(m_cache.CleanUpIfDue());
    EXPECT_EQ(Names(Downloads()), (std::set<std::string>{"b"}));
}

TEST_F(DownloadCacheTest, AddOrTouchFileCopiesUnderTheLowerCasedDigestOrRefreshesTheUse) {
    const std::string source = Source("tool.bin", "a utility's bytes\n");
    SetModificationSeconds(source, gClock.Now().WholeSeconds() - 5 * cDay);
    const std::string digest = Sha1sum(source);
    std::string upper = digest;
    for (char& c : upper) c = static_cast<char>(toupper(c));

    m_cache.AddOrTouchFile(FileLocation(source.c_str()), true, Stringy(upper.c_str()), "SHA1");
    EXPECT_EQ(Names(Utilities()), (std::set<std::string>{digest}));
    EXPECT_TRUE(Names(Downloads()).empty());
    const std::string cached = Utilities() + "/" + digest;
    EXPECT_EQ(ReadWholeFile(cached), "a utility's bytes\n");
    EXPECT_EQ(ModificationSeconds(cached), gClock.Now().WholeSeconds() - 5 * cDay) << "the copy keeps the source's time";

    // Added again: the copy stays, its use time becomes now.
    WriteWholeFile(source, "other bytes");
    gClock.Advance(TimeInterval::Seconds(100));
    m_cache.AddOrTouchFile(FileLocation(source.c_str()), true, Stringy(digest.c_str()), "sha1");
    EXPECT_EQ(ReadWholeFile(cached), "a utility's bytes\n");
    EXPECT_EQ(ModificationSeconds(cached), gClock.Now().WholeSeconds());

    // Not a utility: the other area.
    m_cache.AddOrTouchFile(FileLocation(source.c_str()), false, Stringy(digest.c_str()), "sha1");
    EXPECT_EQ(Names(Downloads()), (std::set<std::string>{digest}));
}

TEST_F(DownloadCacheTest, AddOrTouchFileWithAnUnknownHashTypeLogsAndChangesNothing) {
    const std::string source = Source("file.bin", "bytes");
    m_cache.AddOrTouchFile(FileLocation(source.c_str()), false, "0123456789abcdef0123456789abcdef", "md5");
    EXPECT_TRUE(testsupport::ClientLogHas("ClientDownloadManager: attempt to add file (" + source +
                                          ") with unrecognized hash type (md5)"));
    EXPECT_TRUE(Names(Downloads()).empty());
    EXPECT_TRUE(Names(Utilities()).empty());
}

TEST_F(DownloadCacheTest, FindFileInCacheLooksAtUtilitiesFirstAndIgnoresCase) {
    const std::string digest = "00112233445566778899aabbccddeeff00112233";
    FileLocation found;
    EXPECT_FALSE(m_cache.FindFileInCache(digest.c_str(), found));

    WriteWholeFile(Downloads() + "/" + digest, "d");
    ASSERT_TRUE(m_cache.FindFileInCache("00112233445566778899AABBCCDDEEFF00112233", found));
    EXPECT_STREQ(found.FullPathName(), (Downloads() + "/" + digest).c_str());

    WriteWholeFile(Utilities() + "/" + digest, "u");
    ASSERT_TRUE(m_cache.FindFileInCache(digest.c_str(), found));
    EXPECT_STREQ(found.FullPathName(), (Utilities() + "/" + digest).c_str());

    // A folder of that name is no cached file.
    const std::string folderName = "ffffffffffffffffffffffffffffffffffffffff";
    ASSERT_EQ(mkdir((Downloads() + "/" + folderName).c_str(), 0755), 0);
    EXPECT_FALSE(m_cache.FindFileInCache(folderName.c_str(), found));
}

TEST_F(DownloadCacheTest, OnlyFortyHexadecimalDigitsEverBecomeACacheName) {
    // Files a digest text would reach if it became a name unchecked.
    WriteWholeFile(m_root + "/x", "outside the areas");
    WriteWholeFile(m_dir / "__ZIVData/__Global/x", "far outside");
    const std::string source = Source("file.bin", "bytes");
    const char* digests[] = {
        "../x",
        "../../x",
        "",
        "0011223344556677889900112233445566778899a",   // 41 digits
        "001122334455667788990011223344556677889",     // 39 digits
        "00112233445566778899001122334455667788 9",    // a space
        "g011223344556677889900112233445566778899",    // not hexadecimal
        "../00112233445566778899001122334455667",      // 40 characters with a path
    };
    for (const char* digest : digests) {
        SCOPED_TRACE(digest);
        EXPECT_FALSE(DownloadCache::IsCacheableDigest("sha1", digest));
        FileLocation found;
        EXPECT_FALSE(m_cache.FindFileInCache(digest, found));
        EXPECT_FALSE(m_cache.FindVerifiedFile("sha1", digest, found));
        m_cache.AddOrTouchFile(FileLocation(source.c_str()), false, digest, "sha1");
        m_cache.AddOrTouchFile(FileLocation(source.c_str()), true, digest, "sha1");
    }
    EXPECT_EQ(ReadWholeFile(m_root + "/x"), "outside the areas");
    EXPECT_EQ(ReadWholeFile(m_dir / "__ZIVData/__Global/x"), "far outside");
    EXPECT_TRUE(Names(Downloads()).empty());
    EXPECT_TRUE(Names(Utilities()).empty());
    EXPECT_TRUE(DownloadCache::IsCacheableDigest("SHA1", "ABCDEF0123456789ABCDEF0123456789abcdef01"));
    EXPECT_FALSE(DownloadCache::IsCacheableDigest("md5", "abcdef0123456789abcdef0123456789abcdef01"));
}

TEST_F(DownloadCacheTest, AVerifiedFileIsServedAndAChangedOneDeleted) {
    const std::string source = Source("payload.bin", std::string(100000, 'z') + "end");
    const std::string digest = Sha1sum(source);
    m_cache.AddOrTouchFile(FileLocation(source.c_str()), false, digest.c_str(), "sha1");
    const std::string cached = Downloads() + "/" + digest;
    SetModificationSeconds(cached, gClock.Now().WholeSeconds() - 3 * cDay);

    std::string upper = digest;
    for (char& c : upper) c = static_cast<char>(toupper(c));
    FileLocation found;
    ASSERT_TRUE(m_cache.FindVerifiedFile("SHA1", upper.c_str(), found));
    EXPECT_STREQ(found.FullPathName(), cached.c_str());
    const std::string target = m_dir / "1";
    WriteWholeFile(target, "an older partial file");
    m_cache.CopyOut(found, FileLocation(target.c_str()));
    EXPECT_EQ(Sha1sum(target), digest);
    EXPECT_EQ(ModificationSeconds(cached), gClock.Now().WholeSeconds()) << "serving is a use";

    // The cached copy changes behind the cache's back: it is no longer served
    // and goes away, so that the file is fetched again.
    WriteWholeFile(cached, std::string(100000, 'z') + "End");
    EXPECT_FALSE(m_cache.FindVerifiedFile("sha1", digest.c_str(), found));
    EXPECT_FALSE(testsupport::PathExists(cached));
}

}  // namespace
