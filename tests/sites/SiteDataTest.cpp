// Site data files: the agent's own writing read back, files of every older
// version written by an independent Python writer (oracles/site_data.py),
// the failures that delete a site and the system errors that must not.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "evaluation/content/AdviceList.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/notations/NotationFile.h"
#include "foundation/languages/ManyVersionToText.h"
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileSystemCalls.h"
#include "runtime/storage/StoragePath.h"
#include "sites/Site.h"
#include "sites/SiteContentHooks.h"
#include "sites/SiteMapHolder.h"
#include "support/InstalledSiteHooks.h"
#include "support/RuntimeStateOverrides.h"
#include "support/SimulatedClock.h"
#include "support/TestSupport.h"

namespace {

using testsupport::PathExists;
using testsupport::ReadWholeFile;
using testsupport::TempDir;

// The clock every site of these tests reads.
constexpr Instant cNow(1700000500LL * 1000000 + 250000);

constexpr char cUrl[] = "http://relay.example:52311/cgi-bin/ZIVGatherMirror.exe?url=patches";

class SiteData : public testing::Test {
protected:
    SimulatedClockOverride m_clock{cNow};
    void SetUp() override {
        SiteMapHolder::ReleaseAll();
        m_masthead.Hooks().ReadMasthead = SiteContentHooks::Defaults().ReadMasthead;
    }
    void TearDown() override {
        Site::ReleaseAll();
        AdviceList::ReleaseAll();
        SiteMapHolder::ReleaseAll();
    }

    std::string SiteDir(const std::string& name) const { return dir / ("__ZIVData/" + name); }
    std::string DataFile(const std::string& name) const { return SiteDir(name) + "/__Local/SiteData"; }

    // Writes name's data file with the Python writer from a JSON object;
    // returns the offset of the content-file block.
    int WriteFixture(const std::string& name, const std::string& json) {
        testsupport::RunCommand("mkdir -p '" + SiteDir(name) + "/__Local'");
        testsupport::ProcessResult result = testsupport::RunPython("oracles/site_data.py", {DataFile(name)}, json);
        EXPECT_EQ(result.exitCode, 0) << json;
        return std::atoi(result.output.c_str());
    }

    testsupport::InstalledSiteHooks siteHooks;
    HookOverride<SiteContentHooks> m_masthead;
    TempDir dir;
    testsupport::StoragePathOverride storage{dir.Path()};
    testsupport::LogOverride log;
};

std::string Text(const Stringy& s) { return s.CString(); }
std::string Text(const URL& url) {
    ConstData t = url.TextWithFragment();
    return std::string(t.Chars(), t.Length());
}

TEST_F(SiteData, Version112ReadsBackEqualAndResavesByteIdentical) {
    Site* site = new Site("Patches", URL(ConstData(cUrl)), SiteType(), "Vendor <v@example.com>");
    site->SetVersionInfo(417, TextToManyVersion("3,0,12,0,7"));
    site->SetPublisherRepeat(3600);
    site->SetUserRepeat(604800);
    site->SetScheduleOption(2);
    site->FinishedSync(false);
    site->FinishedSync(false);
    site->SetLastScheduled(Instant(1700000000LL * 1000000));
    site->AddProcessingTime(TimeInterval(0x123456789LL));
    site->FinishedSiteEvaluation();
    site->FinishedSiteEvaluation();
    site->SetLastCounted(Instant(1711111111LL * 1000000 + 654321));
    site->Save(9);
    EXPECT_FALSE(site->Changed());
    EXPECT_FALSE(PathExists(SiteDir("Patches") + "/__Local/SiteTemp"));
    const std::string written = ReadWholeFile(DataFile("Patches"));
    const Instant start = site->Statistics().startDate;
    delete site;
    SiteMapHolder::ReleaseAll();

    ASSERT_TRUE(SiteMapHolder::FindAll(true));
    const SiteMap* record = SiteMapHolder::SearchForSiteName("patches");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->OrderKey(), 9u);
    EXPECT_EQ(record->SiteVersion(), 417u);
    EXPECT_EQ(record->PublisherRepeat(), 3600u);
    EXPECT_EQ(record->UserRepeat(), 604800u);
    EXPECT_EQ(record->GetScheduleOption(), 2u);

    Site* loaded = Site::Load("Patches", nullptr);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(Text(loaded->SiteLocator()), cUrl);
    EXPECT_TRUE(loaded->GetSiteType() == SiteType());
    EXPECT_EQ(Text(loaded->FromText()), "Vendor <v@example.com>");
    EXPECT_EQ(loaded->GetVersion(), 417u);
    EXPECT_EQ(Text(Stringy(ManyVersionToText(loaded->GetManyVersion()).Text())), "3,0,12,0,7");
    const SiteStatistics& stats = loaded->Statistics();
    EXPECT_EQ(start, cNow);
    EXPECT_EQ(stats.startDate.Microseconds(), 1700000500LL * 1000000);  // whole seconds are kept
    EXPECT_EQ(stats.lastGather, Instant());
    EXPECT_EQ(stats.lastScheduled.Microseconds(), 1700000000LL * 1000000);
    EXPECT_EQ(stats.processingTime.Microseconds(), 0x123456789LL);
    EXPECT_EQ(stats.passCount, 2u);
    EXPECT_FALSE(stats.lastSyncSucceeded);
    EXPECT_EQ(stats.failedSyncs, 2u);
    EXPECT_TRUE(loaded->Schedule() == (SiteSchedule{2, 604800, 3600}));
    EXPECT_EQ(loaded->LastCounted().Microseconds(), 1711111111LL * 1000000);
    EXPECT_TRUE(loaded->Changed());  // a loaded site is always written back
    loaded->Save();
    EXPECT_EQ(ReadWholeFile(DataFile("Patches")), written);
}

TEST_F(SiteData, PythonWrittenFileOfTheCurrentVersionResavesIdentically) {
    WriteFixture("Updates", R"({"version": "1.1.2", "type": ">Operator Action Site:12:ops", "url": "http://r/u",
        "order_key": 4, "from": "f", "start": 1600000000, "last_gather": 1600000100, "last_scheduled": 1600000200,
        "option": 1, "user_repeat": 900, "publisher_repeat": 1800, "site_version": 77, "many_version": "1,2",
        "processing": -5, "passes": 3, "last_sync": 0, "reserved": 9, "failures": 4, "back_off": 6,
        "last_counted": 1600000300})");
    const std::string written = ReadWholeFile(DataFile("Updates"));
    ASSERT_TRUE(SiteMapHolder::FindAll(true));
    Site action("action", "http://r/a", true);
    Site* site = Site::Load("Updates", &action);
    ASSERT_NE(site, nullptr);
    EXPECT_TRUE(site->IsOperatorSite());
    EXPECT_EQ(site->GetOperatorSequenceNumber(), 12u);
    EXPECT_EQ(Text(site->GetOperatorName()), "ops");
    EXPECT_EQ(site->Statistics().backOffCount, 6u);
    EXPECT_EQ(site->Statistics().processingTime.Microseconds(), -5);
    site->Save();
    EXPECT_EQ(ReadWholeFile(DataFile("Updates")), written);
}

TEST_F(SiteData, EveryOlderVersionLoadsWithItsOwnLayout) {
    // Each file lists two content files that are not on disk: their notation
    // blocks must be skipped in the version's record layout for the tail to
    // be found.
    const char* versions[] = {"1.0.5", "1.0.6", "1.0.7", "1.0.8", "1.0.9", "1.1.0", "1.1.1", "1.1.2"};
    for (const char* version : versions) {
        SCOPED_TRACE(version);
        const std::string name = std::string("v") + version;
        WriteFixture(name, std::string(R"({"version": ")") + version + R"(", "url": "http://r/)" + name +
                               R"(", "site_version": 5, "many_version": "2,0,1", "start": 1000,
            "files": [{"name": "a.zkm", "ids": [11, 12, 13]},
                      {"name": "b.zkm", "flags": 3, "fingerprints": [[1, 2, 3, 4], [5, 6, 7, 8]]},
                      {"name": "c.zkm", "ids": [14]}],
            "last_counted": 123456})");
        Site* site = Site::Load(Stringy(name.c_str()), nullptr);
        ASSERT_NE(site, nullptr);
        EXPECT_EQ(site->GetVersion(), 5u);
        const bool many = std::string(version) >= "1.1.0";
        EXPECT_EQ(Text(Stringy(ManyVersionToText(site->GetManyVersion()).Text())), many ? "2,0,1" : "");
        EXPECT_EQ(site->LastCounted().Microseconds(), 123456LL * 1000000);
        EXPECT_EQ(site->MessageFileCount(), 0u);
        // Saved back in the current layout.
        site->Save();
        const std::string saved = ReadWholeFile(DataFile(name));
        EXPECT_NE(saved.find(">Version 1.1.2"), std::string::npos);
    }
}

TEST_F(SiteData, TailsStartDatesAndEmptyRecords) {
    // ">End" right after the content-file block: no last counted time.
    WriteFixture("ended", R"({"version": "1.1.2", "url": "http://r/e", "start": 50, "tail": "end"})");
    Site* ended = Site::Load("ended", nullptr);
    ASSERT_NE(ended, nullptr);
    EXPECT_EQ(ended->LastCounted(), Instant());
    EXPECT_EQ(ended->Statistics().startDate.Microseconds(), 50 * 1000000LL);

    // A start date of 0 was never recorded: it becomes now.
    WriteFixture("fresh", R"({"version": "1.0.9", "url": "http://r/f"})");
    ASSERT_TRUE(SiteMapHolder::FindAll(false));
    Site* fresh = Site::Load("fresh", nullptr);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->Statistics().startDate, cNow);
    EXPECT_EQ(SiteMapHolder::SearchForSiteName("fresh")->StartDate(), fresh->Statistics().startDate);
    EXPECT_TRUE(fresh->Changed());
}

TEST_F(SiteData, AStringRecordOfLengthZeroIsEmptyAndTakesNoByte) {
    // The from text written as "[", n = 0, "]" and nothing else.
    WriteFixture("zero", R"({"version": "1.1.2", "url": "http://r/z", "from": "X"})");
    std::string bytes = ReadWholeFile(DataFile("zero"));
    const std::string fromRecord = std::string("[\0\0\0\x02]X\0", 8);
    const size_t at = bytes.find(fromRecord);
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, fromRecord.size(), std::string("[\0\0\0\0]", 6));
    testsupport::WriteWholeFile(DataFile("zero"), bytes);
    Site* site = Site::Load("zero", nullptr);
    ASSERT_NE(site, nullptr);
    EXPECT_TRUE(site->FromText().IsEmpty());
}

TEST_F(SiteData, MalformedFilesThrowAndDeleteTheSite) {
    struct Row {
        const char* json;
        const char* what;
    };
    const Row rows[] = {
        {R"({"version": "1.1.2", "header": ">VornixClient Site Data File "})", "FormatError"},
        {R"({"version": "1.1.3"})", "FormatError"},
        {R"({"version": "1.1.2", "tail": "none"})", "EndOfFileError"},
        {R"({"version": "1.1.2", "type": ">Custom Site:tag"})", "FormatError"},  // no action site given
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.json);
        WriteFixture("bad", row.json);
        SiteMapHolder::FindAll(false);
        try {
            Site::Load("bad", nullptr);
            ADD_FAILURE() << "loaded";
        } catch (const DebuggableException& e) {
            EXPECT_STREQ(e.what(), row.what);
        }
        EXPECT_FALSE(PathExists(SiteDir("bad")));
        EXPECT_EQ(Site::FindSiteByName("bad"), nullptr);
        EXPECT_EQ(SiteMapHolder::SearchForSiteName("bad"), nullptr);
    }
    // A long record length is refused before anything is read.
    WriteFixture("long", R"({"version": "1.1.2"})");
    std::string bytes = ReadWholeFile(DataFile("long"));
    bytes[1] = 0, bytes[2] = 0, bytes[3] = 0x04, bytes[4] = 0x00;  // n = 1024
    testsupport::WriteWholeFile(DataFile("long"), bytes);
    EXPECT_THROW(Site::Load("long", nullptr), FormatError);
    EXPECT_FALSE(PathExists(SiteDir("long")));
}

TEST_F(SiteData, ALoadedNameIsNotLoadedTwiceAndItsFilesStay) {
    WriteFixture("twice", R"({"version": "1.1.2", "url": "http://r/t"})");
    Site* first = Site::Load("twice", nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_THROW(Site::Load("TWICE", nullptr), FormatError);
    EXPECT_TRUE(PathExists(DataFile("twice")));
    EXPECT_EQ(Site::FindSiteByName("twice"), first);
}

// A content file on disk with a known length and modification time.
void MakeContentFile(const std::string& path, size_t length) {
    testsupport::WriteWholeFile(path, std::string(length, 'c'));
    testsupport::RunCommand("touch -d @1600000000 '" + path + "'");
}

std::vector<uint64_t> StoredIds(MessageFile& file) {
    std::vector<uint64_t> ids;
    NotationFile& notations = file.GetNotationFile();
    for (uint32_t i = 0; i < notations.RecordCount(); ++i) {
        Notation notation;
        notations.Read(notation, i);
        ids.push_back(notation.Id());
    }
    return ids;
}

TEST_F(SiteData, ContentFilesOfEveryVersionRestoreTheirNotations) {
    const char* versions[] = {"1.0.5", "1.0.6", "1.0.7", "1.0.8", "1.0.9", "1.1.0", "1.1.1", "1.1.2"};
    for (const char* version : versions) {
        SCOPED_TRACE(version);
        const std::string name = std::string("c") + version;
        testsupport::RunCommand("mkdir -p '" + SiteDir(name) + "'");
        MakeContentFile(SiteDir(name) + "/a.zkm", 700);
        MakeContentFile(SiteDir(name) + "/s.zkm", 10);
        // Items flagged 0x20 with stale action-state bits: cleared after 1.0.5
        // and 1.0.6 only.
        WriteFixture(name, std::string(R"({"version": ")") + version + R"(", "url": "http://r/)" + name + R"(",
            "files": [{"name": "a.zkm", "length": 700, "mtime": 1600000000, "flags": 1,
                       "ids": [4294967295, 7, 8], "item_flags": 48, "action": 249},
                      {"name": "s.zkm", "length": 10, "mtime": 1600000000, "flags": 2,
                       "fingerprints": [[1, 2, 3, 4], [5, 6, 7, 4294967295]]},
                      {"name": "gone.zkm", "ids": [9]},
                      {"name": "../outside.zkm", "ids": [10]},
                      {"name": "..", "ids": [11]}]})");
        testsupport::WriteWholeFile(dir / "__ZIVData/outside.zkm", "x");
        Site* site = Site::Load(Stringy(name.c_str()), nullptr);
        ASSERT_NE(site, nullptr);
        ASSERT_EQ(site->MessageFileCount(), 2u);
        // Pushed at the head: the chain is in reverse file order.
        MessageFile* sideLined = site->FirstMessageFile();
        MessageFile* items = sideLined->Next();
        EXPECT_STREQ(items->Location().Name(), "a.zkm");
        EXPECT_EQ(items->Length(), 700u);
        EXPECT_TRUE(items->StoredFlag());
        EXPECT_FALSE(items->FileMissing());
        EXPECT_EQ(StoredIds(*items), (std::vector<uint64_t>{4294967295u, 7, 8}));
        Notation first;
        AdviceList::TheAdviceList().FlushDirty(*site);
        items->GetNotationFile().Read(first, 0);
        const bool cleared = std::string(version) <= "1.0.6";
        EXPECT_EQ(first.ActionState().flagWord, cleared ? 0x01 : 0xF9);

        EXPECT_STREQ(sideLined->Location().Name(), "s.zkm");
        EXPECT_TRUE(sideLined->SideLined());
        EXPECT_TRUE(sideLined->FileMissing());  // parsed again at the next walk
        EXPECT_FALSE(sideLined->StoredFlag());
        ASSERT_EQ(sideLined->GetSideLinedState().count, 2u);
        EXPECT_TRUE(sideLined->GetSideLinedState().fingerprints[1] ==
                    (InspectionFingerprint{{5, 6, 7, 4294967295u}}));
        EXPECT_EQ(site->FileMissingCount(), 0u);
        delete site;
    }
}

TEST_F(SiteData, AContentFileResavesByteIdentically) {
    testsupport::RunCommand("mkdir -p '" + SiteDir("one") + "'");
    MakeContentFile(SiteDir("one") + "/a.zkm", 300);
    WriteFixture("one", R"({"version": "1.1.2", "url": "http://r/one", "start": 1,
        "files": [{"name": "a.zkm", "length": 300, "mtime": 1600000000, "ids": [1, 2, 3, 4, 5]}]})");
    const std::string written = ReadWholeFile(DataFile("one"));
    Site* site = Site::Load("one", nullptr);
    ASSERT_NE(site, nullptr);
    site->Save();
    EXPECT_EQ(ReadWholeFile(DataFile("one")), written);

    // More fingerprints than a file keeps: read past, the file not side-lined.
    MakeContentFile(SiteDir("one") + "/b.zkm", 10);
    WriteFixture("one", R"({"version": "1.1.2", "url": "http://r/one", "start": 1,
        "files": [{"name": "b.zkm", "length": 10, "mtime": 1600000000, "flags": 2,
                   "fingerprints": [[1, 1, 1, 1], [2, 2, 2, 2], [3, 3, 3, 3], [4, 4, 4, 4]]}],
        "last_counted": 77})");
    delete site;
    site = Site::Load("one", nullptr);
    ASSERT_NE(site, nullptr);
    EXPECT_FALSE(site->FirstMessageFile()->SideLined());
    EXPECT_TRUE(site->FirstMessageFile()->FileMissing());
    EXPECT_EQ(site->FileMissingCount(), 1u);
    EXPECT_EQ(site->LastCounted().Microseconds(), 77 * 1000000LL);
}

// ---- system errors keep the site ----------------------------------------------

TEST_F(SiteData, TransientErrorsWhileLoadingKeepTheSiteForTheNextPass) {
    WriteFixture("kept", R"({"version": "1.1.2", "url": "http://r/k", "site_version": 3})");
    const std::string before = ReadWholeFile(DataFile("kept"));
    static int s_error;
    for (int error : {EIO, EMFILE, ENOSPC, ENFILE, ENOMEM}) {
        SCOPED_TRACE(error);
        s_error = error;
        {
            FileSystemCallsOverride calls;
            // The read fails in the middle of the file.
            calls.Calls().PRead = [](int fd, void* buffer, size_t count, off_t offset) -> ssize_t {
                if (offset > 40) {
                    errno = s_error;
                    return -1;
                }
                return FileSystemCalls::Real().PRead(fd, buffer, count, offset);
            };
            EXPECT_THROW(Site::Load("kept", nullptr), FileIOError);
        }
        EXPECT_EQ(ReadWholeFile(DataFile("kept")), before);
        EXPECT_EQ(Site::FindSiteByName("kept"), nullptr);
        EXPECT_EQ(SiteMapHolder::SearchForSiteName("kept"), nullptr);
        {
            FileSystemCallsOverride calls;
            calls.Calls().Open = [](const char*, int, mode_t) -> int {
                errno = s_error;
                return -1;
            };
            EXPECT_THROW(Site::Load("kept", nullptr), FileIOError);
            // The registry keeps the site unregistered but on disk, and says so.
            EXPECT_FALSE(SiteMapHolder::FindAll(true));
        }
        EXPECT_TRUE(PathExists(DataFile("kept")));
        EXPECT_EQ(SiteMapHolder::SearchForSiteName("kept"), nullptr);
    }
    // Each was told in the client log.
    const std::string logged = testsupport::RunCommand("cat '" + (dir / "__ZIVData/__Global/Logs") + "'/*.log").output;
    EXPECT_NE(logged.find("Site data could not be read, kept for the next pass: kept"), std::string::npos);
    EXPECT_NE(logged.find("Site data file could not be read, kept for the next pass: kept"), std::string::npos);
    // The next pass reads it.
    EXPECT_TRUE(SiteMapHolder::FindAll(true));
    Site* site = Site::Load("kept", nullptr);
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(site->GetVersion(), 3u);
}

// ---- the masthead's word on the site ------------------------------------------

SiteMastheadFacts gFacts;
std::string gAskedFor;
bool FakeMasthead(const FileLocation& file, SiteMastheadFacts& facts) {
    gAskedFor = file.FullPathName();
    facts = gFacts;
    return true;
}

TEST_F(SiteData, TheMastheadDecidesWhetherTheStoredURLStands) {
    m_masthead.Hooks().ReadMasthead = &FakeMasthead;
    gFacts = SiteMastheadFacts{};
    gFacts.gatherURL = URL(ConstData("http://r/m"));
    gFacts.organization = "Example Corp, Inc.";
    gFacts.type = 1;
    WriteFixture("m", R"({"version": "1.1.2", "url": "http://r/m"})");
    Site* site = Site::Load("m", nullptr);
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(gAskedFor, SiteDir("m") + "/__Local/Masthead");
    EXPECT_EQ(Text(site->OrganizationText()), "Example Corp");
    EXPECT_EQ(site->GetMastheadType(), 1u);
    // An operator site takes the action site's.
    WriteFixture("op", R"({"version": "1.1.2", "url": "http://r/op", "type": ">Operator Action Site:1:x"})");
    Site* op = Site::Load("op", site);
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(Text(op->OrganizationText()), "Example Corp");
    gFacts.organizationCommonName = "Example";
    delete site;
    site = Site::Load("m", nullptr);
    EXPECT_EQ(Text(site->OrganizationText()), "Example");

    // The masthead now names another URL: the site goes, files and all.
    gFacts.gatherURL = URL(ConstData("http://r/other"));
    delete site;
    EXPECT_EQ(Site::Load("m", nullptr), nullptr);
    EXPECT_FALSE(PathExists(SiteDir("m")));
    EXPECT_EQ(SiteMapHolder::SearchForSiteName("m"), nullptr);

    // Not relevant here: the object and record go, the files stay.
    WriteFixture("nr", R"({"version": "1.1.2", "url": "http://r/nr"})");
    gFacts.relevant = false;
    EXPECT_THROW(Site::Load("nr", nullptr), MastheadNotRelevant);
    EXPECT_TRUE(PathExists(DataFile("nr")));
    EXPECT_EQ(Site::FindSiteByName("nr"), nullptr);
    EXPECT_EQ(SiteMapHolder::SearchForSiteName("nr"), nullptr);

    // A masthead without a gather URL is malformed.
    gFacts.relevant = true;
    gFacts.gatherURL = URL();
    EXPECT_THROW(Site::Load("nr", nullptr), FormatError);
    EXPECT_FALSE(PathExists(SiteDir("nr")));
}

// ---- saving -------------------------------------------------------------------

TEST_F(SiteData, AFailedSaveLeavesTheOldFileAndTheChangedFlag) {
    Site site("Patches", URL(ConstData(cUrl)), SiteType(true, 0, nullptr, nullptr), "");
    site.Save();
    const std::string before = ReadWholeFile(DataFile("Patches"));
    EXPECT_NE(before.find(">Master Action Site"), std::string::npos);
    site.SetVersionInfo(2, ConstManyVersionRef());
    static int s_error;
    for (int error : {EIO, ENOSPC}) {
        SCOPED_TRACE(error);
        s_error = error;
        FileSystemCallsOverride calls;
        calls.Calls().FSync = [](int) -> int {
            errno = s_error;
            return -1;
        };
        EXPECT_THROW(site.Save(), FileIOError);
        EXPECT_TRUE(site.Changed());
        EXPECT_EQ(ReadWholeFile(DataFile("Patches")), before);
        EXPECT_FALSE(PathExists(SiteDir("Patches") + "/__Local/SiteTemp"));
    }
    // A text too long for its record.
    site.SetSiteLocator(URL(ConstData(std::string(1023, 'u').c_str())));
    EXPECT_THROW(site.Save(), FormatError);
    EXPECT_EQ(ReadWholeFile(DataFile("Patches")), before);
    site.SetSiteLocator(URL(ConstData(std::string(1022, 'u').c_str())));
    site.Save();
    EXPECT_FALSE(site.Changed());
}

TEST_F(SiteData, NewSitesMakeTheirDirectoriesAndRegister) {
    ASSERT_TRUE(Site::SiteNameAvailable("New"));
    Site* site = Site::CreateSite(SiteType(), URL(ConstData("http://r/new")), "New", "from");
    ASSERT_NE(site, nullptr);
    for (const char* sub : {"", "/__Local", "/__Local/Tmp", "/__Local/Get", "/__Download"}) {
        SCOPED_TRACE(sub);
        EXPECT_TRUE(PathExists(SiteDir("New") + sub));
    }
    EXPECT_EQ(SiteMapHolder::SearchForSiteName("new"), site->GetSiteMap());
    EXPECT_EQ(Site::CreateSite(SiteType(), URL(ConstData("http://r/x")), "NEW", ""), nullptr);
    EXPECT_FALSE(Site::SiteNameAvailable(""));
    EXPECT_FALSE(Site::SiteNameAvailable(nullptr));
    EXPECT_EQ(Site::FindSite(URL(ConstData("http://r/new"))), site);
    EXPECT_EQ(site->SiteTag(), "new");
    site->SetVersionInfo(8, TextToManyVersion("1,5"));
    EXPECT_EQ(site->GetSiteMap()->SiteVersion(), 8u);
    EXPECT_EQ(site->Statistics().startDate, cNow);
    site->SetRequiredVersion(9, true);
    site->FinishedSync(false);
    EXPECT_EQ(site->Statistics().failedSyncs, 1u);
    EXPECT_TRUE(site->HasRequiredVersion());
    site->FinishedSync(true);
    EXPECT_EQ(site->GetSiteMap()->LastGather(), cNow);
    EXPECT_EQ(site->Statistics().failedSyncs, 0u);
    EXPECT_FALSE(site->HasRequiredVersion());
    site->MarkForAutomaticGather();
    EXPECT_EQ(site->GetSiteMap()->LastGather(), Instant());
    EXPECT_EQ(site->MarkedForGatherTime(), cNow);
    site->SetSiteLocator(URL(ConstData("http://r/moved%20here")));
    EXPECT_EQ(Text(site->GetSiteMap()->SiteLocatorDecoded()), "http://r/moved here");
    // Destroying keeps the files; DeleteSite removes them and the record.
    testsupport::WriteWholeFile(SiteDir("New") + "/__Local/Tmp/a.dat", "x");
    Site::DeleteSite(*site);
    EXPECT_FALSE(PathExists(SiteDir("New")));
    EXPECT_EQ(SiteMapHolder::SearchForSiteName("new"), nullptr);

    Site* kept = Site::CreateSite(SiteType(), URL(ConstData("http://r/kept")), "Kept", "");
    kept->Save();
    testsupport::WriteWholeFile(SiteDir("Kept") + "/__Local/Tmp/a.dat", "x");
    testsupport::WriteWholeFile(SiteDir("Kept") + "/__page.htm", "x");
    testsupport::WriteWholeFile(SiteDir("Kept") + "/page.htm", "x");
    delete kept;
    EXPECT_TRUE(PathExists(DataFile("Kept")));
    EXPECT_FALSE(PathExists(SiteDir("Kept") + "/__Local/Tmp"));
    EXPECT_FALSE(PathExists(SiteDir("Kept") + "/__Download"));
    EXPECT_FALSE(PathExists(SiteDir("Kept") + "/__page.htm"));
    EXPECT_TRUE(PathExists(SiteDir("Kept") + "/page.htm"));
}

}  // namespace
