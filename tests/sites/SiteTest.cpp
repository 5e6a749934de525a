/*
 * Checks live site objects, the file they save and the gather manager that looks through them.
 * Constructing a site links it into a global list in name order and destroying it unlinks it, so
 * the tests build sites as locals and let scope clean up. The save tests compare the written bytes
 * with an expected layout built by small helpers, then make the rename fail. The manager tests
 * rely on the same global list, so the sites alive in the test are the ones it sees.
 */
#include "sites/Site.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "foundation/streams/ChecksumReceiver.h"
#include "foundation/languages/ManyVersionToText.h"
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileSystemCalls.h"
#include "runtime/storage/StoragePath.h"
#include "sites/GatherManager.h"
#include "support/RuntimeStateOverrides.h"
#include "support/TestSupport.h"

namespace {

using testsupport::PathExists;
using testsupport::ReadWholeFile;
using testsupport::TempDir;

std::vector<std::string> ListedNames() {
    std::vector<std::string> names;
    for (Site* site = Site::list; site; site = site->Next()) names.push_back(site->Name().CString());
    return names;
}

TEST(Site, TheListStaysInNameOrder) {
    Site b("beta", "");
    Site d("delta", "");
    {
        // These three leave the list when the block ends, from its front, middle and end, and the
        // remaining links must still join up.
        Site a("alpha", "");
        Site c("gamma", "");
        Site B("Beta", "");  // byte order: upper case first
        EXPECT_EQ(ListedNames(), (std::vector<std::string>{"Beta", "alpha", "beta", "delta", "gamma"}));
    }
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"beta", "delta"}));
}

TEST(Site, TheDecodedLocatorUndoesEscapes) {
    Site site("s", "http://relay.example:52311/cgi-bin/gather%3Fsite%3DPatches%25");
    // Decoding runs once: the final %25 becomes a plain percent sign. UrlText keeps the escapes as
    // they were given.
    EXPECT_EQ(site.SiteLocatorDecoded(), "http://relay.example:52311/cgi-bin/gather?site=Patches%");
    EXPECT_EQ(site.UrlText(), "http://relay.example:52311/cgi-bin/gather%3Fsite%3DPatches%25");
    Site empty("e", "");
    EXPECT_TRUE(empty.SiteLocatorDecoded().IsEmpty());
}

class SiteFiles : public testing::Test {
protected:
    TempDir dir;
    testsupport::StoragePathOverride storage{dir.Path()};
};

// Builds a text record: "[", a four-byte length with the high byte first, "]", the text and a NUL.
// The length counts the NUL, so ">End" gives 5 and takes 11 bytes in total.
std::string Record(const std::string& text) {
    uint32_t n = static_cast<uint32_t>(text.size()) + 1;
    std::string out = "[";
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(n >> shift);
    return out + "]" + text + std::string(1, '\0');
}

std::string Word(uint32_t v) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(v >> shift);
    return out;
}

TEST_F(SiteFiles, SaveWritesTheSiteDataFileAndClearsChanged) {
    Site site("Patches", "http://relay/patches", false);
    site.SetVersionInfo(17, TextToManyVersion("3,0,12"));
    ASSERT_TRUE(site.Changed());
    site.Save();
    EXPECT_FALSE(site.Changed());
    std::string path = dir / "__ZIVData/Patches/__Local/SiteData";
    ASSERT_TRUE(PathExists(path));
    // The temporary file must be gone after a successful save, leaving just SiteData.
    EXPECT_FALSE(PathExists(dir / "__ZIVData/Patches/__Local/SiteTemp"));
    std::string data = ReadWholeFile(path);
    std::string start = Record(">VornixClient Site Data File") + Record(">Version 1.1.2") +
                        Record(">Kestle Remote Site") + Record("http://relay/patches") + Word(0) + Record("");
    // Guards the substr calls below, which need the data to be longer than the expected start.
    ASSERT_GT(data.size(), start.size());
    EXPECT_EQ(data.substr(0, start.size()), start);
    // After the three times and the schedule: the version and the many-part version.
    std::string afterTimes = data.substr(start.size() + 12);
    // The schedule is three words: option 0, then two repeats of 86400. The version follows at
    // offset 12 and the text record at 16.
    EXPECT_EQ(afterTimes.substr(0, 12), Word(0) + Word(86400) + Word(86400));
    EXPECT_EQ(afterTimes.substr(12, 4), Word(17));
    EXPECT_EQ(afterTimes.substr(16, Record("3,0,12").size()), Record("3,0,12"));
    std::string end = Record(">LastCountedtag") + Word(0) + Record(">End");
    EXPECT_EQ(data.substr(data.size() - end.size()), end);
}

TEST_F(SiteFiles, AFailedSaveKeepsTheOldFileAndTheChangedFlag) {
    Site site("Patches", "http://relay/patches", true);
    site.Save();
    std::string path = dir / "__ZIVData/Patches/__Local/SiteData";
    std::string before = ReadWholeFile(path);
    EXPECT_NE(before.find(">Master Action Site"), std::string::npos);
    site.SetVersionInfo(2, ConstManyVersionRef());
    FileSystemCallsOverride calls;
    // Just the rename fails, so the new data has been written elsewhere by then and the old file
    // is still in place.
    calls.Calls().Rename = [](const char*, const char*) -> int {
        errno = EIO;
        return -1;
    };
    EXPECT_THROW(site.Save(), FileIOError);
    // The flag has to survive the failure, or a later save could take the site as already stored.
    EXPECT_TRUE(site.Changed());
    EXPECT_EQ(ReadWholeFile(path), before);
}

uint32_t Checksum(const Stringy& text) {
    ChecksumReceiver checksum;
    checksum.Start();
    checksum.Receive(text.AsConstData());
    return checksum.Checksum();
}

TEST(GatherManager, WouldGatherMatchingSitesComparesVersionsOfMatchingSites) {
    Site one("one", "http://relay/one");
    Site twin("twin", "http://relay/one");  // the same URL twice
    Site other("other", "http://relay/other");
    one.SetVersionInfo(5, TextToManyVersion("1,2"));
    twin.SetVersionInfo(6, TextToManyVersion("1,2,0"));
    other.SetVersionInfo(5, ConstManyVersionRef());
    const uint32_t url = Checksum("http://relay/one");
    // Trailing zero parts are cut before the checksum, so "1,2" and "1,2,0" give the same value
    // and both sites match it.
    const uint32_t mv = CRC(WithoutTrailingZeroes(one.GetManyVersion()));

    struct Row {
        uint32_t version;
        bool multiVersion;
        uint32_t checksum;
        bool gather;
        bool found;
    };
    // `found` means that some site with this URL has the version; `gather` means that some site
    // with this URL lacks it. For version 5, `one` matches and `twin` has 6, so both are true.
    // `other` also has 5 but never counts, as its URL differs.
    const Row rows[] = {
        {5, false, url, true, true},     // one is current, twin is not
        {7, false, url, true, false},
        {mv, true, url, false, true},    // trailing zero parts do not count
        {mv + 1, true, url, true, false},
        {5, false, ~url, false, false},  // no site has that URL
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.version);
        // Starts with the opposite of the expected value, so the call must really write its
        // output.
        bool found = !row.found;
        EXPECT_EQ(GatherManager::The().WouldGatherMatchingSites(found, row.version, row.multiVersion, row.checksum),
                  row.gather);
        EXPECT_EQ(found, row.found);
    }
}

TEST(GatherManager, ANonTimerRetryMarksEverySite) {
    Site one("one", "");
    Site two("two", "");
    // The manager is shared by the whole process, so a retry left by earlier work is cleared
    // first.
    GatherManager::The().ClearNonTimerRetry();
    GatherManager::The().TriggerNonTimerRetry();
    EXPECT_TRUE(GatherManager::The().NonTimerRetryDue());
    EXPECT_TRUE(one.NonTimerGather());
    EXPECT_TRUE(two.NonTimerGather());
}

}  // namespace
