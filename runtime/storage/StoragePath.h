// StoragePath: the one catalogue of the agent's directories and reserved file
// names. Every subsystem asks it for a location instead of building paths.
// Class-wide state only, never instantiated: three roots (executable, storage,
// library) set at start-up, and the locations derived from them, each
// computed on its first request and held until Reset or process exit (a
// later change of a root does not move a held location). Main thread only.
//
// The data, global and log directories are created by their getters the
// first time they are asked for; each getter asks its parent's getter first,
// so the chain data, global, log makes every missing level (the storage root
// itself must exist). A directory that cannot be made throws the file
// exception of ForceDirectoryExistence and nothing is held, so the next
// request tries again.
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"
#include "foundation/time/DateRecord.h"
#include "foundation/strings/FileLocation.h"
#include "foundation/strings/Stringy.h"

class URL;

// Thrown by value when the storage root is asked for before it was set (and
// by GetExecutableLocation before the agent's entry set it). An empty marker
// without base or data, caught by type only.
struct UnsetStorageLocation {};

class StoragePath {
public:
    StoragePath() = delete;

    // Directories.
    static constexpr const char cRESERVED_DIRECTORY_DATA[] = "__ZIVData";
    static constexpr const char cRESERVED_DIRECTORY_GLOBAL[] = "__Global";
    static constexpr const char cRESERVED_DIRECTORY_LOGGING[] = "Logs";
    static constexpr const char cRESERVED_DIRECTORY_ACTIONHISTORY[] = "ActionHistory.db";
    static constexpr const char cRESERVED_USAGE_DIRECTORY_STATISTICS[] = "UsageData";
    static constexpr const char cRESERVED_DIRECTORY_UISUPPORT[] = "__UISupport";
    static constexpr const char cRESERVED_DIRECTORY_UICACHE[] = "__UICache";
    static constexpr const char cRESERVED_DIRECTORY_UISESSION[] = "__UISession";
    static constexpr const char cRESERVED_DIRECTORY_MODULE_STAGE[] = "__Stage";
    static constexpr const char cRESERVED_DIRECTORY_LOCAL[] = "__Local";
    static constexpr const char cRESERVED_DIRECTORY_NOTATIONS[] = "Tmp";
    static constexpr const char cRESERVED_DIRECTORY_GATHERING[] = "Get";
    static constexpr const char cRESERVED_DIRECTORY_DOWNLOAD[] = "__Download";
    static constexpr const char cRESERVED_DIRECTORY_COMPLIANCE_DOCS[] = "__Compliance";
    static constexpr const char cRESERVED_DIRECTORY_CACHE[] = "__Cache";
    static constexpr const char cRESERVED_DIRECTORY_LIB[] = "ZIVLib";
    static constexpr const char cRESERVED_DIRECTORY_VEXLIB[] = "VexLib";
    static constexpr const char cRESERVED_DIRECTORY_INSPECT[] = "Inspectors";
    static constexpr const char cRESERVED_DIRECTORY_NEW_INSPECT[] = "NewInspectors";
    static constexpr const char cRESERVED_DIRECTORY_UIREFERENCE[] = "Reference";

    // File names.
    static constexpr const char cRESERVED_FILENAME_ENGINE[] = "libEngine.so";
    static constexpr const char cRESERVED_FILENAME_UIAPP[] = "XZIVClientUI";
    static constexpr const char cRESERVED_FILENAME_REPORT[] = "__report";
    static constexpr const char cRESERVED_FILENAME_ENCRYPTED_REPORT[] = "__encrypted_report";
    static constexpr const char cRESERVED_FILENAME_GLOBAL_OPTIONS[] = "Options";
    static constexpr const char cRESERVED_FILENAME_TEMPORARY_BITMAP[] = "addsite.bmp";
    static constexpr const char cRESERVED_FILENAME_ACTION_MASTHEAD[] = "__action.zkt";
    static constexpr const char cRESERVED_FILENAME_RELAYLIST[] = "Relays.dat";
    static constexpr const char cRESERVED_FILENAME_REVOCATIONSTORE[] = "__revocations";
    static constexpr const char cRESERVED_FILENAME_REVOCATIONLIST[] = "Revocations.crl";
    static constexpr const char cRESERVED_FILENAME_REVOCATIONDAT[] = "Revocations.dat";
    static constexpr const char cRESERVED_FILENAME_FULL_REPORT_NEEDED[] = "__fullReportNeeded";
    static constexpr const char cRESERVED_FILENAME_REPORT_SEQUENCE_DATA[] = "ReportSequenceData";
    static constexpr const char cRESERVED_CERTIFICATES_FILENAME[] = "CertStore.dat";
    static constexpr const char cRESERVED_APPEND_FILENAME[] = "__appendfile";
    static constexpr const char cRESERVED_CREATE_FILENAME[] = "__createfile";
    static constexpr const char cRESERVED_UIIMAGE_FILENAME[] = "_clientui.ico";
    static constexpr const char cRESERVED_TECH_SUPPRT_SITE_NAME[] = "Tavrel";
    static constexpr const char cRESERVED_SITE_ICONFILENAME[] = "siteicon.bmp";
    static constexpr const char cRESERVED_SITE_ICONFILENAME_SMALL[] = "siteicos.bmp";
    static constexpr const char cRESERVED_SITE_ICONFILENAME_LARGE[] = "siteicol.bmp";
    static constexpr const char cRESERVED_PROFILE_FILENAME[] = "Profile.htm";
    static constexpr const char cRESERVED_PROFILE_TEMPNAME[] = "__ofile.htm";
    static constexpr const char cRESERVED_SITE_FILELIST[] = "FileList";
    static constexpr const char cRESERVED_SITE_FILELIST_NEW[] = "FileLNew";
    static constexpr const char cRESERVED_SITE_MASTHEAD[] = "Masthead";
    static constexpr const char cRESERVED_SITE_ALTERNATE_MASTHEAD[] = "masthead";
    static constexpr const char cRESERVED_SITE_DELETED_STORE[] = "Deleted";
    static constexpr const char cRESERVED_SITE_SITEDATA[] = "SiteData";
    static constexpr const char cRESERVED_SITE_SITEDATATEMP[] = "SiteTemp";
    static constexpr const char cRESERVED_SITE_PROFILE[] = "SiteVars";

    // Prefixes and extensions.
    static constexpr const char cRESERVED_MARKER[] = "__";
    static constexpr const char cRESERVED_EXCEPTION_PREFIX[] = "__ok";
    static constexpr const char cRESERVED_DELETE_PREFIX[] = "__del";
    static constexpr const char cRESERVED_EXTENSION[] = ".htm";
    static constexpr const char cRESERVED_EXTENSION_LONG[] = ".html";
    static constexpr const char cRESERVED_FILE_EXTENSION_TEXT[] = ".txt";
    static constexpr const char cRESERVED_FILE_EXTENSION_ADVICE_FILE[] = ".zkm";
    static constexpr const char cRESERVED_FILE_EXTENSION_ADVICE_POOL[] = ".zkq";
    static constexpr const char cRESERVED_FILE_EXTENSION_SITE_DEFINITION[] = ".zkt";
    static constexpr const char cRESERVED_FILE_EXTENSION_QUZ_FILE[] = ".quz";
    static constexpr const char cRESERVED_FILE_EXTENSION_SITE_LOG_FILE[] = ".log";
    static constexpr const char cRESERVED_FILE_EXTENSION_SITE_BACKUP_LOG_FILE[] = ".bkg";
    static constexpr const char cRESERVED_FILE_EXTENSION_NOTATION_TEMP[] = ".tmp";
    static constexpr const char cRESERVED_FILE_EXTENSION_NOTATION[] = ".dat";
    static constexpr const char cRESERVED_FILE_EXTENSION_DLL[] = ".so";
    static constexpr const char cRESERVED_FILE_EXTENSION_SITE_DATA[] = "";
    static constexpr const char cRESERVED_FILE_EXTENSION_PREFERENCES[] = "";
    static constexpr const char cRESERVED_FILE_EXTENSION_PROFILE[] = "";

    // The name a site directory gets when nothing better is left of its masthead.
    static constexpr const char cUnnamedSiteName[] = "Unnamed";

    // Roots. Each replaces the root (the previous copy is freed).
    static void SetExecutableLocation(const FileLocation& location);
    static void SetStorageLocation(const FileLocation& location);
    static void SetLibLocation(const FileLocation& location);
    // The executable's absolute real path; UnsetStorageLocation before the
    // agent's entry set it (a guessed location could start the wrong program).
    static const FileLocation& GetExecutableLocation();
    // The storage root; UnsetStorageLocation when it was never set. Every
    // location derived from it passes that exception on.
    static const FileLocation& GetStorageLocation();
    // The library root (held); "ZIVLib" in the storage root when none was set.
    static const FileLocation& GetLibLocation();

    // Asks for the data, global and log directories, which makes them; true
    // when all three exist. A file exception or an unset storage root gives
    // false; an allocation failure passes on.
    static bool Create();
    // True when the data directory is held already; otherwise whether
    // "__ZIVData" exists in the storage root. Creates and holds nothing.
    static bool ExistsDataLocation();

    // Held locations. The first three are created (see above) and throw the
    // exceptions of ForceDirectoryExistence.
    static const FileLocation& GetDataLocation();
    static const FileLocation& GetGlobalLocation();
    static const FileLocation& GetLogLocation();
    static const FileLocation& GetActionHistoryLocation();
    static const FileLocation& GetGlobalOptionsFileLocation();
    static const FileLocation& GetTemporaryBitmapFileLocation();
    static const FileLocation& GetUISupportLocation();
    static const FileLocation& GetUICacheLocation();
    static const FileLocation& GetUISessionLocation();
    static const FileLocation& GetModuleStageLocation();
    static const FileLocation& GetEngineLocation();
    static const FileLocation& GetInspectLocation();
    static const FileLocation& GetNewInspectLocation();
    static const FileLocation& GetUIReferenceLocation();
    // "XZIVClientUI" in the executable's directory.
    static const FileLocation& GetUIAppLocation();
    // The data directory.
    static const FileLocation& GetTemporaryLocation() { return GetDataLocation(); }

    // Locations of one site by its name; a new location each call, nothing
    // created below the data directory. An empty or null name throws
    // BadFileNameError: it would name the data directory itself.
    static FileLocation SiteAdviceLocation(const char* siteName);
    static FileLocation GetSiteDataFileLocation(const Stringy& siteName);
    static FileLocation GetSiteDataTempFileLocation(const Stringy& siteName);
    static FileLocation GetSiteMastheadLocation(const Stringy& siteName);
    static FileLocation GetSiteDeletedStoreLocation(const Stringy& siteName);
    static FileLocation GetUIImageLocation(const Stringy& siteName);
    // "SiteVars" in "__Local", and "Profile.htm", of the site's directory.
    static FileLocation GetSiteProfileLocation(const Stringy& siteName);
    static FileLocation GetSiteProfileFileLocation(const Stringy& siteName);

    // Locations inside a given site directory; a new location each call.
    static FileLocation SiteDataLocation(const FileLocation& dir);
    static FileLocation SiteNotationLocation(const FileLocation& dir);
    static FileLocation SiteGatherLocation(const FileLocation& dir);
    static FileLocation SiteDownloadLocation(const FileLocation& dir);
    static FileLocation SiteFileList(const FileLocation& dir);
    static FileLocation SiteFileListNew(const FileLocation& dir);
    static FileLocation SiteMastheadLocation(const FileLocation& dir);
    static FileLocation SiteAlternateMastheadLocation(const FileLocation& dir);
    static FileLocation SiteProfileLocation(const FileLocation& dir);
    static FileLocation SiteProfileFileLocation(const FileLocation& dir);
    static FileLocation TempProfileFileLocation(const FileLocation& dir);
    static FileLocation SiteIconLocation(const FileLocation& dir);
    static FileLocation SiteSmallIconLocation(const FileLocation& dir);
    static FileLocation SiteLargeIconLocation(const FileLocation& dir);
    // "__Compliance", then the name.
    static FileLocation SiteComplianceDoc(const FileLocation& dir, const char* name);
    // The name in the directory.
    static FileLocation StageLocation(const FileLocation& dir, const char* name);
    static FileLocation LocalSiteFile(const FileLocation& dir, const char* name);
    // "__", a process-wide counter (from 0, advanced per name) and ".htm";
    // the count argument does not change the name.
    static FileLocation SiteTempHTMLFileLocation(const FileLocation& dir, uint32_t count = 0);

    // The content file's name without its last extension, then ".dat" or
    // ".tmp", in the notation directory.
    static FileLocation GetNotationFileLocation(const FileLocation& notationDir, const FileLocation& contentFile);
    static FileLocation GetTempNotationFileLocation(const FileLocation& notationDir,
                                                    const FileLocation& contentFile);

    // The day's log, named by the date as year (at least 4 digits), month and
    // day (2 each) with ".log", or ".bkg" for the backup, in the log directory.
    static FileLocation GetLogFileLocation(const DateRecord& date);
    static FileLocation GetBackupLogFileLocation(const DateRecord& date);
    // The date a log name stands for: its leading decimal number as atoi
    // reads it (0 without one), split as yyyymmdd by signed 32-bit division.
    static void GetDateFromNameInFileLocation(const FileLocation& file, uint32_t& year, uint32_t& month,
                                              uint32_t& day);

    // The name (the text after the last '/', the whole text without one)
    // begins "__", ignoring case, and does not begin "__ok", ignoring case.
    static bool IsReservedFileLocation(const FileLocation& file);
    // The name is one of the three site icon names, ignoring ASCII case.
    static bool IsSiteIconFile(const FileLocation& file);

    // "__" followed by the name, in the directory.
    static FileLocation MakeTempFileLocation(const char* dir, const char* name);
    // The location's directory part (DirectoryName), "/", then the name. The
    // location must exist: FileItemError otherwise.
    static Stringy SiblingLocator(const FileLocation& location, const char* name);

    // The directory name for a new site from its masthead: the registered
    // name of a site with this masthead URL, else the display name (or the
    // URL's text) conditioned for a file name, made free among the registered
    // names with ".0" to ".1000"; the empty text when all of those are taken.
    // The registry and the URL's text come through SiteNamingHooks.
    // A made name never contains '/' and never begins with the reserved "__",
    // so a masthead cannot name one of the agent's own directories.
    static Stringy CreateSiteNameFromMasthead(const URL& mastheadUrl, const Stringy& displayName);
    // The text after the last '/' or '\'; the whole text without either.
    static Stringy ConditionNameComponent(const Stringy& text);
    // The conditioning of a site name: the last component of the base (after
    // the last '/' or '\') cut before its first '.'; at the front spaces,
    // dots and characters a file name must not hold are dropped, at the back
    // spaces and such characters; of the rest every such character goes
    // (inner spaces stay), and the leading '_' characters are cut down to
    // one. The allowed characters are the printable ASCII ones from space to
    // '~' but '\', '/', ':', '*', '?', '<', '>' and '|'. "Unnamed" when
    // nothing is left.
    static Stringy ConditionSiteName(ConstData base);
    // "Tavrel", without a terminating zero.
    static ConstData GetTechSupportSiteName();

    // Frees every held location; the roots stay. Later requests compute them
    // anew. For process end and for tests that change a root.
    static void ReleaseHeldLocations();
    // ReleaseHeldLocations, the roots cleared and the page counter back to 0:
    // the state of a fresh process. For tests.
    static void Reset();

};

// The text before the last '/' of the path, in a buffer of the calling
// thread that the next call overwrites; "" for null, for a path without '/'
// and for a path whose only '/' is its first character ("/a/b/c" gives "/a/b").
const char* DirectoryName(const char* path);
