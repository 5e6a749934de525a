/*
 * Checks how storage locations are derived from a root, which of them are created on disk and
 * when, and how site names are made fit to be directory names. Most tests set a root in a scratch
 * directory, ask StoragePath for locations, and compare them with paths spelled out by hand.
 * StoragePath keeps computed locations in process-wide state, so a new root shows in them only
 * after ReleaseHeldLocations. The later tests name sites against the real registry, which is
 * emptied around each test, or against fake and default hooks that show the layout code reaches
 * the registry only through them.
 */
#include "runtime/storage/StoragePath.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "agent/hooks/SiteNamingHooks.h"
#include "support/RuntimeStateOverrides.h"
#include "support/TestSupport.h"
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileType.h"
#include "runtime/storage/SiteNamingHooks.h"
#include "sites/SiteMapHolder.h"

using testsupport::PathExists;
using testsupport::TempDir;

namespace {

// Every test starts from the state of a fresh process and leaves it so.
class StoragePathTest : public ::testing::Test {
protected:
    // A storage root in the scratch directory.
    std::string UseStorageRoot() {
        // The scratch directory already exists, so the directory chain can be created below it.
        // The root comes back as plain text, which lets the tests build their expected paths by
        // concatenation and not with the code under test.
        StoragePath::SetStorageLocation(FileLocation(m_dir.Path().c_str()));
        return m_dir.Path();
    }

    // Declared before the override: members are destroyed in reverse order, so the storage
    // override ends while the scratch directory object is still alive.
    TempDir m_dir;
    // Built without a path, so a test starts with no storage root. UnsetRootsThrowTheMarker
    // depends on that, and the tests that need a root call UseStorageRoot themselves.
    testsupport::StoragePathOverride m_storage;
};

// Stricter than PathExists: a regular file at the path gives false, and so does a path that cannot
// be examined. stat follows symbolic links, so a link to a directory counts as one.
bool IsDirectory(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The expected texts are literals, so a changed constant fails here even when the code using it
// stays consistent with itself.
TEST_F(StoragePathTest, ReservedNamesAreExact) {
    struct Row {
        const char* constant;
        const char* expected;
    };
    // The comparison is by content and case-sensitive. That matters for the two masthead names,
    // "Masthead" and "masthead", which differ in the first letter alone and would otherwise pass
    // for each other.
    const Row rows[] = {
        {StoragePath::cRESERVED_DIRECTORY_DATA, "__ZIVData"},
        {StoragePath::cRESERVED_DIRECTORY_GLOBAL, "__Global"},
        {StoragePath::cRESERVED_DIRECTORY_LOGGING, "Logs"},
        {StoragePath::cRESERVED_DIRECTORY_ACTIONHISTORY, "ActionHistory.db"},
        {StoragePath::cRESERVED_USAGE_DIRECTORY_STATISTICS, "UsageData"},
        {StoragePath::cRESERVED_DIRECTORY_UISUPPORT, "__UISupport"},
        {StoragePath::cRESERVED_DIRECTORY_UICACHE, "__UICache"},
        {StoragePath::cRESERVED_DIRECTORY_UISESSION, "__UISession"},
        {StoragePath::cRESERVED_DIRECTORY_MODULE_STAGE, "__Stage"},
        {StoragePath::cRESERVED_DIRECTORY_LOCAL, "__Local"},
        {StoragePath::cRESERVED_DIRECTORY_NOTATIONS, "Tmp"},
        {StoragePath::cRESERVED_DIRECTORY_GATHERING, "Get"},
        {StoragePath::cRESERVED_DIRECTORY_DOWNLOAD, "__Download"},
        {StoragePath::cRESERVED_DIRECTORY_COMPLIANCE_DOCS, "__Compliance"},
        {StoragePath::cRESERVED_DIRECTORY_CACHE, "__Cache"},
        {StoragePath::cRESERVED_DIRECTORY_LIB, "ZIVLib"},
        {StoragePath::cRESERVED_DIRECTORY_VEXLIB, "VexLib"},
        {StoragePath::cRESERVED_DIRECTORY_INSPECT, "Inspectors"},
        {StoragePath::cRESERVED_DIRECTORY_NEW_INSPECT, "NewInspectors"},
        {StoragePath::cRESERVED_DIRECTORY_UIREFERENCE, "Reference"},
        {StoragePath::cRESERVED_FILENAME_ENGINE, "libEngine.so"},
        {StoragePath::cRESERVED_FILENAME_UIAPP, "XZIVClientUI"},
        {StoragePath::cRESERVED_FILENAME_REPORT, "__report"},
        {StoragePath::cRESERVED_FILENAME_ENCRYPTED_REPORT, "__encrypted_report"},
        {StoragePath::cRESERVED_FILENAME_GLOBAL_OPTIONS, "Options"},
        {StoragePath::cRESERVED_FILENAME_TEMPORARY_BITMAP, "addsite.bmp"},
        {StoragePath::cRESERVED_FILENAME_ACTION_MASTHEAD, "__action.zkt"},
        {StoragePath::cRESERVED_FILENAME_RELAYLIST, "Relays.dat"},
        {StoragePath::cRESERVED_FILENAME_REVOCATIONSTORE, "__revocations"},
        {StoragePath::cRESERVED_FILENAME_REVOCATIONLIST, "Revocations.crl"},
        {StoragePath::cRESERVED_FILENAME_REVOCATIONDAT, "Revocations.dat"},
        {StoragePath::cRESERVED_FILENAME_FULL_REPORT_NEEDED, "__fullReportNeeded"},
        {StoragePath::cRESERVED_FILENAME_REPORT_SEQUENCE_DATA, "ReportSequenceData"},
        {StoragePath::cRESERVED_CERTIFICATES_FILENAME, "CertStore.dat"},
        {StoragePath::cRESERVED_APPEND_FILENAME, "__appendfile"},
        {StoragePath::cRESERVED_CREATE_FILENAME, "__createfile"},
        {StoragePath::cRESERVED_UIIMAGE_FILENAME, "_clientui.ico"},
        {StoragePath::cRESERVED_TECH_SUPPRT_SITE_NAME, "Tavrel"},
        {StoragePath::cRESERVED_SITE_ICONFILENAME, "siteicon.bmp"},
        {StoragePath::cRESERVED_SITE_ICONFILENAME_SMALL, "siteicos.bmp"},
        {StoragePath::cRESERVED_SITE_ICONFILENAME_LARGE, "siteicol.bmp"},
        {StoragePath::cRESERVED_PROFILE_FILENAME, "Profile.htm"},
        {StoragePath::cRESERVED_PROFILE_TEMPNAME, "__ofile.htm"},
        {StoragePath::cRESERVED_SITE_FILELIST, "FileList"},
        {StoragePath::cRESERVED_SITE_FILELIST_NEW, "FileLNew"},
        {StoragePath::cRESERVED_SITE_MASTHEAD, "Masthead"},
        {StoragePath::cRESERVED_SITE_ALTERNATE_MASTHEAD, "masthead"},
        {StoragePath::cRESERVED_SITE_DELETED_STORE, "Deleted"},
        {StoragePath::cRESERVED_SITE_SITEDATA, "SiteData"},
        {StoragePath::cRESERVED_SITE_SITEDATATEMP, "SiteTemp"},
        {StoragePath::cRESERVED_SITE_PROFILE, "SiteVars"},
        {StoragePath::cRESERVED_MARKER, "__"},
        {StoragePath::cRESERVED_EXCEPTION_PREFIX, "__ok"},
        {StoragePath::cRESERVED_DELETE_PREFIX, "__del"},
        {StoragePath::cRESERVED_EXTENSION, ".htm"},
        {StoragePath::cRESERVED_EXTENSION_LONG, ".html"},
        {StoragePath::cRESERVED_FILE_EXTENSION_TEXT, ".txt"},
        {StoragePath::cRESERVED_FILE_EXTENSION_ADVICE_FILE, ".zkm"},
        {StoragePath::cRESERVED_FILE_EXTENSION_ADVICE_POOL, ".zkq"},
        {StoragePath::cRESERVED_FILE_EXTENSION_SITE_DEFINITION, ".zkt"},
        {StoragePath::cRESERVED_FILE_EXTENSION_QUZ_FILE, ".quz"},
        {StoragePath::cRESERVED_FILE_EXTENSION_SITE_LOG_FILE, ".log"},
        {StoragePath::cRESERVED_FILE_EXTENSION_SITE_BACKUP_LOG_FILE, ".bkg"},
        {StoragePath::cRESERVED_FILE_EXTENSION_NOTATION_TEMP, ".tmp"},
        {StoragePath::cRESERVED_FILE_EXTENSION_NOTATION, ".dat"},
        {StoragePath::cRESERVED_FILE_EXTENSION_DLL, ".so"},
        {StoragePath::cRESERVED_FILE_EXTENSION_SITE_DATA, ""},
        {StoragePath::cRESERVED_FILE_EXTENSION_PREFERENCES, ""},
        {StoragePath::cRESERVED_FILE_EXTENSION_PROFILE, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        EXPECT_STREQ(row.constant, row.expected);
    }
    // ConstData carries a length of its own. Building the string from both parts checks that
    // length as well, where a comparison up to the terminator would not.
    ConstData support = StoragePath::GetTechSupportSiteName();
    EXPECT_EQ(std::string(support.Chars(), support.Length()), "Tavrel");
}

// The file kinds are told by the same extensions the catalogue reserves.
TEST_F(StoragePathTest, ReservedExtensionsNameTheFileKinds) {
    struct Row {
        const char* extension;
        uint32_t type;
    };
    // Several extensions may share one kind: ".htm" and ".html" both give HTML. The extensions are
    // passed with their leading dot, as the constants hold them.
    const Row rows[] = {
        {StoragePath::cRESERVED_FILE_EXTENSION_SITE_DEFINITION, AdviceFileTypes::Masthead().value},
        {StoragePath::cRESERVED_FILE_EXTENSION_ADVICE_POOL, AdviceFileTypes::Pool().value},
        {StoragePath::cRESERVED_FILE_EXTENSION_ADVICE_FILE, AdviceFileTypes::Advice().value},
        {StoragePath::cRESERVED_EXTENSION, AdviceFileTypes::HTML().value},
        {StoragePath::cRESERVED_EXTENSION_LONG, AdviceFileTypes::HTML().value},
        {StoragePath::cRESERVED_FILE_EXTENSION_TEXT, AdviceFileTypes::Text().value},
        {StoragePath::cRESERVED_FILE_EXTENSION_SITE_LOG_FILE, AdviceFileTypes::Log().value},
        {StoragePath::cRESERVED_FILE_EXTENSION_SITE_BACKUP_LOG_FILE, AdviceFileTypes::BackLog().value},
        {StoragePath::cRESERVED_FILE_EXTENSION_DLL, AdviceFileTypes::Inspector().value},
        {StoragePath::cRESERVED_FILE_EXTENSION_NOTATION, AdviceFileTypes::Notation().value},
        {StoragePath::cRESERVED_FILE_EXTENSION_SITE_DATA, AdviceFileTypes::Site().value},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.extension);
        EXPECT_EQ(AdviceFileTypes::TypeOfExtension(row.extension).value, row.type);
    }
}

// No root is set here. The getters throw, because an empty or relative default would put files in
// an arbitrary place.
TEST_F(StoragePathTest, UnsetRootsThrowTheMarker) {
    EXPECT_THROW(StoragePath::GetStorageLocation(), UnsetStorageLocation);
    EXPECT_THROW(StoragePath::GetDataLocation(), UnsetStorageLocation);
    EXPECT_THROW(StoragePath::GetLogLocation(), UnsetStorageLocation);
    // The library root falls back to a directory below the storage root, so with neither set there
    // is nothing to derive it from.
    EXPECT_THROW(StoragePath::GetLibLocation(), UnsetStorageLocation);
    EXPECT_THROW(StoragePath::ExistsDataLocation(), UnsetStorageLocation);
    EXPECT_THROW(StoragePath::GetExecutableLocation(), UnsetStorageLocation);
    // The UI program is looked for beside the executable, so this one fails for want of the
    // executable's location and not of the storage root.
    EXPECT_THROW(StoragePath::GetUIAppLocation(), UnsetStorageLocation);
    // Create reports through its return value: the unset root that makes the getters throw becomes
    // false here.
    EXPECT_FALSE(StoragePath::Create());
}

// Three levels are made in one call: the data directory, the global directory in it, and the log
// directory in that.
TEST_F(StoragePathTest, CreateMakesTheChainOfDirectories) {
    std::string root = UseStorageRoot();
    EXPECT_FALSE(StoragePath::ExistsDataLocation());
    EXPECT_FALSE(PathExists(root + "/__ZIVData"));  // the question creates nothing

    ASSERT_TRUE(StoragePath::Create());
    EXPECT_TRUE(IsDirectory(root + "/__ZIVData"));
    EXPECT_TRUE(IsDirectory(root + "/__ZIVData/__Global"));
    EXPECT_TRUE(IsDirectory(root + "/__ZIVData/__Global/Logs"));
    EXPECT_TRUE(StoragePath::ExistsDataLocation());

    EXPECT_STREQ(StoragePath::GetDataLocation().FullPathName(), (root + "/__ZIVData").c_str());
    // Temporary files have no directory of their own; their location is the data directory itself.
    EXPECT_STREQ(StoragePath::GetTemporaryLocation().FullPathName(), (root + "/__ZIVData").c_str());
    EXPECT_STREQ(StoragePath::GetGlobalLocation().FullPathName(), (root + "/__ZIVData/__Global").c_str());
    EXPECT_STREQ(StoragePath::GetLogLocation().FullPathName(), (root + "/__ZIVData/__Global/Logs").c_str());
}

TEST_F(StoragePathTest, TheLogGetterAloneMakesEveryLevel) {
    std::string root = UseStorageRoot();
    // The result is dropped because the effect on disk is what counts: a single request for the
    // deepest level has to make both levels above it too, without a call to Create.
    StoragePath::GetLogLocation();
    EXPECT_TRUE(IsDirectory(root + "/__ZIVData/__Global/Logs"));
}

TEST_F(StoragePathTest, ExistsDataLocationSeesADirectoryMadeByAnother) {
    std::string root = UseStorageRoot();
    // Made with a plain mkdir, so StoragePath holds nothing yet and can answer only by looking at
    // the disk.
    ASSERT_EQ(mkdir((root + "/__ZIVData").c_str(), 0700), 0);
    EXPECT_TRUE(StoragePath::ExistsDataLocation());
    // The question must not complete the chain below a directory it finds.
    EXPECT_FALSE(PathExists(root + "/__ZIVData/__Global"));
}

// Once computed, the data directory counts as there without another look.
TEST_F(StoragePathTest, AHeldDataDirectoryCountsAsExisting) {
    std::string root = UseStorageRoot();
    // This call both creates the directory and makes StoragePath hold its location.
    StoragePath::GetDataLocation();
    // rmdir succeeds only on an empty directory, so this also shows that asking for the data
    // location makes no level below it.
    ASSERT_EQ(rmdir((root + "/__ZIVData").c_str()), 0);
    EXPECT_TRUE(StoragePath::ExistsDataLocation());
    // With the held location gone the answer comes from the disk again: the directory is missing,
    // and asking does not bring it back.
    StoragePath::ReleaseHeldLocations();
    EXPECT_FALSE(StoragePath::ExistsDataLocation());
    EXPECT_FALSE(PathExists(root + "/__ZIVData"));
}

// A root that does not exist yet: nothing is made above the data directory,
// nothing is held, and a later request succeeds once the root is there.
TEST_F(StoragePathTest, AFailedCreationHoldsNothing) {
    // Only the name is formed here; the directory is made further down, after the failures have
    // been seen.
    std::string root = m_dir / "later";
    StoragePath::SetStorageLocation(FileLocation(root.c_str()));
    // The same failure shows in two ways: Create returns false, while the getter lets the error
    // through, so a caller of the getter learns the cause.
    EXPECT_FALSE(StoragePath::Create());
    EXPECT_THROW(StoragePath::GetDataLocation(), FileNotFoundError);
    EXPECT_FALSE(PathExists(root));

    // Neither the root is set again nor the held locations released before the retry. It can
    // succeed only if the failed attempts left nothing behind in StoragePath.
    ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
    EXPECT_TRUE(StoragePath::Create());
}

TEST_F(StoragePathTest, AFileInTheWayFailsTheCreation) {
    std::string root = UseStorageRoot();
    // A regular file takes the name the data directory needs. An existing entry must therefore be
    // checked for being a directory, not merely for being there.
    testsupport::WriteWholeFile(root + "/__ZIVData", "x");
    EXPECT_FALSE(StoragePath::Create());
    // The error differs from the one for a missing root, which is FileNotFoundError, so callers
    // can tell the two cases apart.
    EXPECT_THROW(StoragePath::GetDataLocation(), DirectoryNotFoundError);
}

// Held locations keep what they were first computed from.
TEST_F(StoragePathTest, HeldLocationsStayUntilReleased) {
    std::string root = UseStorageRoot();
    // Copied into a string, so the later comparison does not depend on storage that belongs to the
    // held location.
    std::string data = StoragePath::GetDataLocation().FullPathName();

    std::string other = m_dir / "other";
    ASSERT_EQ(mkdir(other.c_str(), 0700), 0);
    StoragePath::SetStorageLocation(FileLocation(other.c_str()));
    // Setting a new root does not move a location already computed, and the new root stays
    // untouched. Code that changes the root must release the held locations, or it goes on working
    // in the old tree.
    EXPECT_EQ(StoragePath::GetDataLocation().FullPathName(), data);
    EXPECT_FALSE(PathExists(other + "/__ZIVData"));

    StoragePath::ReleaseHeldLocations();
    // The first request after the release computes the location afresh, now from the second root.
    EXPECT_EQ(std::string(StoragePath::GetDataLocation().FullPathName()), other + "/__ZIVData");
    EXPECT_EQ(std::string(StoragePath::GetStorageLocation().FullPathName()), other);
}

TEST_F(StoragePathTest, LocationsInTheTree) {
    std::string root = UseStorageRoot();
    // Needed for the UI program row: the last component is replaced, so ".../bin/ZIVClient" leads
    // to ".../bin/XZIVClientUI".
    StoragePath::SetExecutableLocation(FileLocation("/opt/ZIVClient/bin/ZIVClient"));
    const std::string data = root + "/__ZIVData";
    const std::string global = data + "/__Global";
    // No library root is set in this test, so the library locations are expected under the storage
    // root.
    const std::string lib = root + "/ZIVLib";
    struct Row {
        const char* what;
        // A reference, and the whole table is filled before the first check. The locations must
        // therefore stay distinct while others are requested; getters sharing one result object
        // would make rows show the same path.
        const FileLocation& location;
        std::string expected;
    };
    const Row rows[] = {
        {"action history", StoragePath::GetActionHistoryLocation(), global + "/ActionHistory.db"},
        {"options", StoragePath::GetGlobalOptionsFileLocation(), global + "/Options"},
        {"bitmap", StoragePath::GetTemporaryBitmapFileLocation(), global + "/addsite.bmp"},
        {"UI support", StoragePath::GetUISupportLocation(), data + "/__UISupport"},
        {"UI cache", StoragePath::GetUICacheLocation(), data + "/__UICache"},
        {"UI session", StoragePath::GetUISessionLocation(), data + "/__UISession"},
        {"stage", StoragePath::GetModuleStageLocation(), data + "/__Stage"},
        {"library", StoragePath::GetLibLocation(), lib},
        {"engine", StoragePath::GetEngineLocation(), lib + "/libEngine.so"},
        {"inspectors", StoragePath::GetInspectLocation(), lib + "/Inspectors"},
        {"new inspectors", StoragePath::GetNewInspectLocation(), lib + "/NewInspectors"},
        {"reference", StoragePath::GetUIReferenceLocation(), lib + "/Reference"},
        {"UI program", StoragePath::GetUIAppLocation(), "/opt/ZIVClient/bin/XZIVClientUI"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(std::string(row.location.FullPathName()), row.expected);
    }
    // Only the three created directories exist; the others are names.
    EXPECT_FALSE(PathExists(data + "/__UISupport"));
    // Asking for the engine or the inspectors must not create the library directory, even though
    // the data chain beside it is made on request.
    EXPECT_FALSE(PathExists(lib));
}

TEST_F(StoragePathTest, ASetLibraryRootIsUsed) {
    UseStorageRoot();
    // The storage root is set as well, so the fallback is available and has to give way to the
    // library root named here.
    StoragePath::SetLibLocation(FileLocation("/opt/ZIVClient/ZIVLib"));
    EXPECT_STREQ(StoragePath::GetEngineLocation().FullPathName(), "/opt/ZIVClient/ZIVLib/libEngine.so");
}

TEST_F(StoragePathTest, AProgramInTheRootKeepsItsUIProgramAbsolute) {
    // The directory part of "/ZIVClient" is the empty text, so a careless join would yield a
    // relative "XZIVClientUI", to be looked up in the current directory.
    StoragePath::SetExecutableLocation(FileLocation("/ZIVClient"));
    EXPECT_STREQ(StoragePath::GetUIAppLocation().FullPathName(), "/XZIVClientUI");
}

TEST_F(StoragePathTest, LocationsOfOneSite) {
    std::string root = UseStorageRoot();
    const std::string site = root + "/__ZIVData/actionsite";
    // The same directory that SiteAdviceLocation gives for the name. Functions taking a site name
    // start from the data directory; those taking a directory only append to what they are given.
    const FileLocation dir(site.c_str());
    struct Row {
        const char* what;
        FileLocation location;
        std::string expected;
    };
    // Similar names lead to different places: the masthead asked for by site name lies in __Local,
    // the one asked for by directory lies directly in the site directory. A notation keeps its
    // advice file's name with only the last extension replaced, so "Patches.v2.zkm" becomes
    // "Patches.v2.dat". A temporary name gets the reserved "__" in front.
    const Row rows[] = {
        {"advice", StoragePath::SiteAdviceLocation("actionsite"), site},
        {"site data", StoragePath::GetSiteDataFileLocation("actionsite"), site + "/__Local/SiteData"},
        {"site temp", StoragePath::GetSiteDataTempFileLocation("actionsite"), site + "/__Local/SiteTemp"},
        {"masthead", StoragePath::GetSiteMastheadLocation("actionsite"), site + "/__Local/Masthead"},
        {"deleted", StoragePath::GetSiteDeletedStoreLocation("actionsite"), site + "/__Local/Deleted"},
        {"UI image", StoragePath::GetUIImageLocation("actionsite"), site + "/_clientui.ico"},
        {"local", StoragePath::SiteDataLocation(dir), site + "/__Local"},
        {"notations", StoragePath::SiteNotationLocation(dir), site + "/Tmp"},
        {"gathering", StoragePath::SiteGatherLocation(dir), site + "/Get"},
        {"download", StoragePath::SiteDownloadLocation(dir), site + "/__Download"},
        {"file list", StoragePath::SiteFileList(dir), site + "/FileList"},
        {"new file list", StoragePath::SiteFileListNew(dir), site + "/FileLNew"},
        {"site masthead", StoragePath::SiteMastheadLocation(dir), site + "/Masthead"},
        {"alternate masthead", StoragePath::SiteAlternateMastheadLocation(dir), site + "/masthead"},
        {"profile", StoragePath::SiteProfileLocation(dir), site + "/__Local/SiteVars"},
        {"profile page", StoragePath::SiteProfileFileLocation(dir), site + "/Profile.htm"},
        {"temporary profile page", StoragePath::TempProfileFileLocation(dir), site + "/__ofile.htm"},
        {"icon", StoragePath::SiteIconLocation(dir), site + "/siteicon.bmp"},
        {"small icon", StoragePath::SiteSmallIconLocation(dir), site + "/siteicos.bmp"},
        {"large icon", StoragePath::SiteLargeIconLocation(dir), site + "/siteicol.bmp"},
        {"compliance", StoragePath::SiteComplianceDoc(dir, "doc1"), site + "/__Compliance/doc1"},
        {"stage", StoragePath::StageLocation(dir, "m.so"), site + "/m.so"},
        {"local file", StoragePath::LocalSiteFile(dir, "f"), site + "/f"},
        {"notation", StoragePath::GetNotationFileLocation(FileLocation((site + "/Tmp").c_str()),
                                                         FileLocation("/x/Patches.v2.zkm")),
         site + "/Tmp/Patches.v2.dat"},
        {"temporary notation", StoragePath::GetTempNotationFileLocation(FileLocation((site + "/Tmp").c_str()),
                                                                       FileLocation("/x/Patches.zkm")),
         site + "/Tmp/Patches.tmp"},
        {"temporary name", StoragePath::MakeTempFileLocation("/d", "x"), "/d/__x"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(std::string(row.location.FullPathName()), row.expected);
    }
    // These are names only; computing them makes no site directory.
    EXPECT_FALSE(PathExists(site));
}

// The empty name (what CreateSiteNameFromMasthead gives when every numbered
// name is taken) would make the data directory itself the site's directory,
// to be gathered into, cleaned and deleted as a site.
TEST_F(StoragePathTest, ASiteWithoutANameHasNoDirectory) {
    // With the root set, a throw can only be about the name. Without it the calls would fail with
    // UnsetStorageLocation before showing anything about empty names.
    UseStorageRoot();
    EXPECT_THROW(StoragePath::SiteAdviceLocation(""), BadFileNameError);
    // A null name counts as an empty one and must not be read through.
    EXPECT_THROW(StoragePath::SiteAdviceLocation(nullptr), BadFileNameError);
    EXPECT_THROW(StoragePath::GetSiteDataFileLocation(Stringy()), BadFileNameError);
    EXPECT_THROW(StoragePath::GetSiteDeletedStoreLocation(Stringy("")), BadFileNameError);
    EXPECT_THROW(StoragePath::GetUIImageLocation(Stringy()), BadFileNameError);
}

// One counter serves all directories: the numbers run 0, 1, 2 while the directory changes from /a
// to /b and back. The second argument, whether 7, left out or 0, has no effect on the name. The
// order of the calls matters, and the first must find the counter at 0.
TEST_F(StoragePathTest, TemporaryPagesAreNumberedAcrossSites) {
    EXPECT_STREQ(StoragePath::SiteTempHTMLFileLocation(FileLocation("/a"), 7).FullPathName(), "/a/__0.htm");
    EXPECT_STREQ(StoragePath::SiteTempHTMLFileLocation(FileLocation("/b")).FullPathName(), "/b/__1.htm");
    EXPECT_STREQ(StoragePath::SiteTempHTMLFileLocation(FileLocation("/a"), 0).FullPathName(), "/a/__2.htm");
}

TEST_F(StoragePathTest, DailyLogNames) {
    std::string root = UseStorageRoot();
    const std::string logs = root + "/__ZIVData/__Global/Logs/";
    struct Row {
        DateRecord date;
        const char* log;
        const char* backup;
    };
    // The year is padded to four digits but never cut: 987 gives "0987" and 12345 keeps all five
    // digits. Month and day take two digits each, so names with four-digit years sort by date.
    const Row rows[] = {
        {{5, Month::March, 2009}, "20090305.log", "20090305.bkg"},
        {{5, Month::March, 987}, "09870305.log", "09870305.bkg"},
        {{31, Month::December, 12345}, "123451231.log", "123451231.bkg"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.log);
        EXPECT_EQ(std::string(StoragePath::GetLogFileLocation(row.date).FullPathName()), logs + row.log);
        EXPECT_EQ(std::string(StoragePath::GetBackupLogFileLocation(row.date).FullPathName()), logs + row.backup);
    }
}

TEST_F(StoragePathTest, DateReadBackFromALogName) {
    struct Row {
        const char* path;
        uint32_t year, month, day;
    };
    // The leading number of the name is split from the right: the last two digits are the day, the
    // two before them the month, the rest the year. So 20090305 gives 2009, 3 and 5, and 305 gives
    // year 0, month 3, day 5. A name without a leading number gives three zeros, which is how a
    // caller recognizes a file that is no daily log.
    const Row rows[] = {
        {"/l/20090305.log", 2009, 3, 5},
        {"/l/09870305.bkg", 987, 3, 5},
        {"/l/notes.log", 0, 0, 0},
        {"/l/.log", 0, 0, 0},
        {"/l/ 20090305x", 2009, 3, 5},   // white space first, stops at the letter
        {"/l/+19991231.log", 1999, 12, 31},
        {"/l/305.log", 0, 3, 5},
        // Signed division: each part keeps the sign.
        {"/l/-20090305.log", static_cast<uint32_t>(-2009), static_cast<uint32_t>(-3), static_cast<uint32_t>(-5)},
        {"20090305.log", 2009, 3, 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        // Starting values that no row expects, so an output left unwritten shows up, above all in
        // the rows that expect zeros.
        uint32_t year = 99, month = 99, day = 99;
        StoragePath::GetDateFromNameInFileLocation(FileLocation(row.path), year, month, day);
        EXPECT_EQ(year, row.year);
        EXPECT_EQ(month, row.month);
        EXPECT_EQ(day, row.day);
    }
}

TEST_F(StoragePathTest, ReservedNames) {
    struct Row {
        const char* path;
        bool reserved;
    };
    // Only the last component counts. It is reserved when it begins with "__", unless "__ok"
    // begins it in any mix of cases. "/__o" is too short for that exception and stays reserved; an
    // empty last component is not reserved.
    const Row rows[] = {
        {"/s/__Local", true},   {"/s/__x", true},   {"/s/__", true},        {"/s/__Global", true},
        {"/s/__ok.txt", false}, {"/s/__OKAY", false}, {"/s/__Ok", false},   {"/s/_x", false},
        {"/s/x__", false},      {"/s/", false},      {"__Download", true}, {"/__o", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(StoragePath::IsReservedFileLocation(FileLocation(row.path)), row.reserved);
    }
}

TEST_F(StoragePathTest, SiteIconNames) {
    // The three icon names match in any letter case, but only as the whole name: something after
    // the extension or a missing "site" is enough to fail.
    EXPECT_TRUE(StoragePath::IsSiteIconFile(FileLocation("/s/siteicon.bmp")));
    EXPECT_TRUE(StoragePath::IsSiteIconFile(FileLocation("/s/SITEICOL.BMP")));
    EXPECT_TRUE(StoragePath::IsSiteIconFile(FileLocation("/s/SiteIcos.bmp")));
    EXPECT_FALSE(StoragePath::IsSiteIconFile(FileLocation("/s/siteicon.bmp.old")));
    EXPECT_FALSE(StoragePath::IsSiteIconFile(FileLocation("/s/icon.bmp")));
}

TEST_F(StoragePathTest, DirectoryNameOfPaths) {
    struct Row {
        const char* path;
        const char* expected;
    };
    // The text is cut before the last slash. A file in the root and a bare name therefore both
    // give the empty text, and a caller that joins onto the result has to tell them apart itself.
    const Row rows[] = {
        {"/a/b/c", "/a/b"}, {"/x", ""}, {"x", ""}, {"a/b", "a"}, {"/a/", "/a"}, {"", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_STREQ(DirectoryName(row.path), row.expected);
    }
    EXPECT_STREQ(DirectoryName(nullptr), "");
    // Longer than Linux's PATH_MAX of 4096, so a result cut to a buffer of that size would fail.
    // The five characters taken off the expected text are "/file".
    std::string longPath(5000, 'd');
    longPath = "/" + longPath + "/file";
    EXPECT_EQ(std::string(DirectoryName(longPath.c_str())), longPath.substr(0, longPath.size() - 5));
}

TEST_F(StoragePathTest, SiblingOfAnExistingLocation) {
    std::string file = m_dir / "a";
    testsupport::WriteWholeFile(file, "x");
    // Only the first location has to exist; the sibling "b" is never created, and just its path is
    // formed.
    EXPECT_EQ(std::string(StoragePath::SiblingLocator(FileLocation(file.c_str()), "b").CString()), m_dir / "b");
    // A location that is missing has no sibling: the call throws instead of composing a path from
    // the text alone.
    EXPECT_THROW(StoragePath::SiblingLocator(FileLocation((m_dir / "missing").c_str()), "b"), FileItemError);
}

TEST_F(StoragePathTest, NameComponents) {
    struct Row {
        const char* text;
        const char* expected;
    };
    // Both kinds of slash separate, and whichever comes last decides. Text ending in a separator
    // leaves an empty component, which callers have to expect.
    const Row rows[] = {
        {"a/b\\c", "c"}, {"a\\b/c", "c"}, {"plain", "plain"}, {"dir/", ""}, {"", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_STREQ(StoragePath::ConditionNameComponent(Stringy(row.text)).CString(), row.expected);
    }
}

TEST_F(StoragePathTest, ConditionedSiteNames) {
    struct Row {
        const char* base;
        const char* expected;
    };
    // The rows follow one name through the steps: keep the last path component, cut at the first
    // '.', drop unsuitable characters, trim the blanks, and shorten leading underscores to one.
    // "../__ZIVData" becomes "__ZIVData" and then "_ZIVData". Whatever ends up empty becomes
    // "Unnamed". "__okSite" loses an underscore too, although its prefix is not a reserved one.
    const Row rows[] = {
        {"http://relay.example:52311/cgi-bin/actionsite.zkt", "actionsite"},
        {"Patches for Linux", "Patches for Linux"},
        {"  My Site?  ", "My Site"},
        {"  ..My Site", "Unnamed"},  // the cut at the first '.' comes first
        {"Site.v2.final", "Site"},
        {"a:b*c?d<e>f|g", "abcdefg"},
        {"Tab\there", "Tabhere"},
        {"caf\xc3\xa9 site", "caf site"},
        {"***", "Unnamed"},
        {" . . ", "Unnamed"},
        {"", "Unnamed"},
        {"dir\\", "Unnamed"},
        {"http://relay/masthead/", "Unnamed"},
        {"~tilde~", "~tilde~"},
        // Reserved names cannot be made: the agent's own directories stay its own.
        {"__Global", "_Global"},
        {"__Local", "_Local"},
        {"___", "_"},
        {"__okSite", "_okSite"},
        {"../__ZIVData", "_ZIVData"},
        {"x/../../__Global", "_Global"},
        {"_single", "_single"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.base);
        Stringy name = StoragePath::ConditionSiteName(ConstData(row.base));
        EXPECT_STREQ(name.CString(), row.expected);
        // Checked for each row beside the exact text: placed in a directory, the name is not
        // reserved, and it holds no slash that would lead out of that directory.
        EXPECT_FALSE(StoragePath::IsReservedFileLocation(FileLocation(FileLocation("/d"), name.CString())));
        EXPECT_LT(name.Find('/'), 0);
    }
}

}  // namespace

namespace {

// Names made against the real site registry, as agent start-up wires it.
class SiteNameTest : public StoragePathTest {
protected:
    // The registry is process-wide, so sites left by an earlier test would count as taken names
    // here. It is emptied before the hooks connect naming to it.
    void SetUp() override {
        StoragePathTest::SetUp();
        SiteMapHolder::ReleaseAll();
        InstallSiteNamingHooks();
    }
    void TearDown() override {
        // Empties the registry of the sites this test added, before the base class finishes.
        SiteMapHolder::ReleaseAll();
        StoragePathTest::TearDown();
    }

    // The new SiteMap is handed over to the registry; nothing here deletes it. Without a URL the
    // site only occupies its name and cannot be found by masthead. The directory under /d is just
    // a name and is not created.
    static void Register(const char* name, const char* url = "") {
        SiteMapHolder::AddSiteMapToList(
            new SiteMap(FileLocation(FileLocation("/d"), name), Stringy(name), URL(ConstData(url))));
    }

    // The returned string copies the characters before the temporary Stringy dies at the end of
    // the statement; returning the bare pointer would leave it dangling.
    static std::string Made(const char* url, const char* displayName) {
        return StoragePath::CreateSiteNameFromMasthead(URL(ConstData(url)), Stringy(displayName)).CString();
    }

    // As a member it is constructed before SetUp installs the real hooks and destroyed after
    // TearDown, so the installation lies wholly within its lifetime.
    HookOverride<SiteNamingHooks> m_namingHooks;
};

constexpr const char* cActionMasthead = "http://relay.example:52311/cgi-bin/quellport/actionsite.zkt";

TEST_F(SiteNameTest, ANewSiteIsNamedFromItsMastheadURL) {
    EXPECT_EQ(Made(cActionMasthead, ""), "actionsite");
    EXPECT_EQ(Made(cActionMasthead, "Patches for Linux"), "Patches for Linux");
    EXPECT_EQ(Made("http://relay/x/", ""), "Unnamed");
    // A display name that conditions to nothing gives "Unnamed"; the URL is used only when the
    // display name is empty to begin with.
    EXPECT_EQ(Made(cActionMasthead, "***"), "Unnamed");
    EXPECT_EQ(Made(cActionMasthead, " . . "), "Unnamed");
}

TEST_F(SiteNameTest, TakenNamesGetTheFirstFreeNumber) {
    // Differs from the wanted name in case alone and still takes it. Site names become directory
    // names, and two that differ only in case would be easy to confuse.
    Register("ActionSite");
    EXPECT_EQ(Made(cActionMasthead, ""), "actionsite.0");
    Register("actionsite.0");
    EXPECT_EQ(Made(cActionMasthead, ""), "actionsite.1");
    Register("ACTIONSITE.1");
    Register("actionsite.3");
    // Numbers 0, 1 and 3 are taken, so the gap at 2 is filled; the search goes up from 0 and does
    // not continue after the highest.
    EXPECT_EQ(Made(cActionMasthead, ""), "actionsite.2");
}

TEST_F(SiteNameTest, AllNumbersTakenGivesTheEmptyText) {
    Register("Unnamed");
    // The loop includes 1000, because that is the last number tried: with the bare name and
    // "Unnamed.0" to "Unnamed.1000" registered, nothing is left.
    for (int n = 0; n <= 1000; ++n) Register(("Unnamed." + std::to_string(n)).c_str());
    // "?" conditions to "Unnamed", whose names are used up. The empty result is the failure
    // signal, which callers must check before using it as a name.
    EXPECT_EQ(Made(cActionMasthead, "?"), "");
    EXPECT_EQ(Made(cActionMasthead, ""), "actionsite");
}

TEST_F(SiteNameTest, ARegisteredMastheadKeepsItsName) {
    Register("Custom Name", cActionMasthead);
    // The masthead URL is looked up first. A match returns the registered name as it is, without a
    // number, although that name is taken, and the display name is ignored. Otherwise a known site
    // would get a second directory.
    EXPECT_EQ(Made(cActionMasthead, "Other display name"), "Custom Name");
}

// A masthead naming itself after one of the agent's own directories must
// not get that directory as its site directory.
TEST_F(SiteNameTest, ReservedDirectoryNamesAreNeverMade) {
    // The last two carry a separator in front of the reserved part, so the component must be taken
    // out before the underscores are shortened.
    const char* names[] = {"__Global", "__Local", "__UISupport", "__Download", "__ZIVData", "__", "/__Global",
                           "..\\__Stage"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        std::string made = Made(cActionMasthead, name);
        EXPECT_FALSE(StoragePath::IsReservedFileLocation(FileLocation(FileLocation("/d"), made.c_str())));
        EXPECT_EQ(made.find('/'), std::string::npos);
        // Stricter than the reserved check above, which would let a name beginning with "__ok"
        // pass.
        EXPECT_NE(made.substr(0, 2), "__");
    }
    EXPECT_EQ(Made(cActionMasthead, "__Global"), "_Global");
    // A name taken from the URL goes through the same conditioning as a display name.
    EXPECT_EQ(Made("http://relay/__Global", ""), "_Global");
}

TEST_F(SiteNameTest, ProfileLocationsOfARegisteredSite) {
    std::string root = UseStorageRoot();
    Register("actionsite", cActionMasthead);
    const SiteMap* site = SiteMapHolder::SearchForSiteName("actionsite");
    // Ends the test here on a failed lookup, since the pointer is used right below.
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(std::string(StoragePath::GetSiteProfileLocation(site->Name()).FullPathName()),
              root + "/__ZIVData/actionsite/__Local/SiteVars");
    EXPECT_EQ(std::string(StoragePath::GetSiteProfileFileLocation(site->Name()).FullPathName()),
              root + "/__ZIVData/actionsite/Profile.htm");
    EXPECT_THROW(StoragePath::GetSiteProfileLocation(Stringy()), BadFileNameError);
}

// The storage layout alone: the registry it names against is whatever its
// hooks say, and without hooks nothing is registered and a URL has no text.
bool FakeRegisteredNameOf(const URL& url, Stringy& name) {
    // Knows a single URL; for others the name is left as it was, and the false result tells the
    // caller not to use it.
    if (url.TextWithFragment() != ConstData("http://relay/known.zkt")) return false;
    name = Stringy("Known Site");
    return true;
}
bool FakeIsRegisteredName(const Stringy& name) {
    // Takes both the bare name and its first number, so naming has to ask again for each candidate
    // before it settles on "Fresh.1".
    return name == Stringy("Fresh") || name == Stringy("Fresh.0");
}
// Ignores the URL it is given, so "from-hook" in a result proves that the text came through the
// hook.
ConstData FakeUrlText(const URL&) { return ConstData("http://relay/from-hook.zkt"); }

TEST_F(StoragePathTest, SiteNamesAreMadeAgainstTheHookedRegistry) {
    HookOverride<SiteNamingHooks> fake;
    fake.Hooks().RegisteredNameOf = FakeRegisteredNameOf;
    fake.Hooks().IsRegisteredName = FakeIsRegisteredName;
    fake.Hooks().UrlText = FakeUrlText;
    auto made = [](const char* url, const char* displayName) {
        return std::string(StoragePath::CreateSiteNameFromMasthead(URL(ConstData(url)), Stringy(displayName)));
    };
    EXPECT_EQ(made("http://relay/known.zkt", "Other"), "Known Site");
    // No display name and no registered match, so the hook's text is conditioned: the last
    // component "from-hook.zkt" loses its extension.
    EXPECT_EQ(made("http://relay/unknown.zkt", ""), "from-hook");
    EXPECT_EQ(made("http://relay/unknown.zkt", "Fresh"), "Fresh.1");
}

TEST_F(StoragePathTest, WithoutHooksNoSiteIsRegisteredAndAURLHasNoText) {
    HookOverride<SiteNamingHooks> none;
    // Puts the default hooks in place explicitly, so the result does not depend on whether
    // something installed the real ones earlier in the process.
    none.Hooks() = SiteNamingHooks::Defaults();
    SiteMapHolder::ReleaseAll();
    // The real registry holds both this name and this URL. Code that asked it directly would give
    // "Taken.0" for a taken name, or find "Taken" by its URL in the second call.
    SiteMapHolder::AddSiteMapToList(new SiteMap(FileLocation(FileLocation("/d"), "Taken"), Stringy("Taken"),
                                                URL(ConstData("http://relay/taken.zkt"))));
    EXPECT_EQ(std::string(StoragePath::CreateSiteNameFromMasthead(URL(ConstData("http://relay/taken.zkt")),
                                                                  Stringy("Taken"))),
              "Taken");
    // Without a display name only the URL is left, and without hooks it has no text, so the result
    // is the name for unnamed sites.
    EXPECT_EQ(std::string(StoragePath::CreateSiteNameFromMasthead(URL(ConstData("http://relay/taken.zkt")),
                                                                  Stringy())),
              StoragePath::cUnnamedSiteName);
    // This test uses the plain fixture, which does not empty the registry afterwards, so the added
    // site has to be removed here.
    SiteMapHolder::ReleaseAll();
}

}  // namespace
