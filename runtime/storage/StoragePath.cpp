#include "runtime/storage/StoragePath.h"

#include <strings.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "foundation/bytes/Numeral.h"
#include "foundation/lifetime/ProcessWide.h"
#include "foundation/strings/PathParts.h"
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileItem.h"
#include "runtime/files/FileUtilities.h"
#include "runtime/files/SimpleName.h"
#include "runtime/storage/SiteNamingHooks.h"

namespace {

// The held locations, one slot each.
enum Slot : uint32_t {
    cData,
    cGlobal,
    cLog,
    cActionHistory,
    cGlobalOptions,
    cTemporaryBitmap,
    cUISupport,
    cUICache,
    cUISession,
    cModuleStage,
    cLib,
    cEngine,
    cInspect,
    cNewInspect,
    cUIReference,
    cUIApp,
    cSlotCount
};

struct State {
    std::optional<FileLocation> executable;
    std::optional<FileLocation> storage;
    std::optional<FileLocation> library;
    std::optional<FileLocation> held[cSlotCount];
};

State& TheState() {
    static ProcessWide<State> state;
    return *state;
}

// Numbers the temporary pages of every site.
std::atomic<uint32_t> gTempHTMLCounter{0};

template <typename Make>
const FileLocation& Hold(Slot slot, Make make) {
    std::optional<FileLocation>& held = TheState().held[slot];
    if (!held) held.emplace(make());
    return *held;
}

// A directory the getter makes: held only once it exists.
template <typename Make>
const FileLocation& HoldCreated(Slot slot, Make make) {
    std::optional<FileLocation>& held = TheState().held[slot];
    if (held) return *held;
    FileLocation location = make();
    FileUtilities::ForceDirectoryExistence(location);
    held.emplace(std::move(location));
    return *held;
}

// The text after the last '/' of a path; the whole text without one.
const char* LastPathPart(const FileLocation& file) {
    return SplitAtLastSlash(file.FullPathName()).name.data();
}

bool IsNameSeparator(char c) { return c == '/' || c == '\\'; }

// The characters a site directory's name may hold: printable ASCII less the
// ones file systems and path handling give a meaning.
bool IsAllowedInSiteName(char c) {
    if (c < 0x20 || c > 0x7E) return false;
    return !std::strchr("\\/:*?<>|", c);
}

FileLocation LogNameInLogDirectory(const DateRecord& date, const char* extension) {
    // Far more than the longest date: 10 + 2 + 2 digits.
    constexpr uint32_t cNameBufferSize = 100;
    char name[cNameBufferSize];
    Buffer out(Data(name, cNameBufferSize - 1));
    out << Numeral(date.year).PadTo(4).Text();
    out << Numeral(static_cast<uint32_t>(date.month)).PadTo(2).Text();
    out << Numeral(static_cast<uint32_t>(date.day)).PadTo(2).Text();
    name[out.UsedLength()] = '\0';
    std::string fileName = std::string(name) + extension;
    return FileLocation(StoragePath::GetLogLocation(), fileName.c_str());
}

}  // namespace

// Roots.

void StoragePath::SetExecutableLocation(const FileLocation& location) { TheState().executable = location; }

void StoragePath::SetStorageLocation(const FileLocation& location) { TheState().storage = location; }

void StoragePath::SetLibLocation(const FileLocation& location) { TheState().library = location; }

const FileLocation& StoragePath::GetExecutableLocation() {
    const std::optional<FileLocation>& executable = TheState().executable;
    if (!executable) throw UnsetStorageLocation();
    return *executable;
}

const FileLocation& StoragePath::GetStorageLocation() {
    const std::optional<FileLocation>& storage = TheState().storage;
    if (!storage) throw UnsetStorageLocation();
    return *storage;
}

const FileLocation& StoragePath::GetLibLocation() {
    return Hold(cLib, [] {
        const std::optional<FileLocation>& library = TheState().library;
        if (library) return *library;
        return FileLocation(GetStorageLocation(), cRESERVED_DIRECTORY_LIB);
    });
}

bool StoragePath::Create() {
    try {
        return FileItem().TryToGet(GetDataLocation()) && FileItem().TryToGet(GetLogLocation()) &&
               FileItem().TryToGet(GetGlobalLocation());
    } catch (const DebuggableException&) {
        return false;
    } catch (const UnsetStorageLocation&) {
        return false;
    }
}

bool StoragePath::ExistsDataLocation() {
    if (TheState().held[cData]) return true;
    return FileItem().TryToGet(FileLocation(GetStorageLocation(), cRESERVED_DIRECTORY_DATA));
}

// Held locations.

const FileLocation& StoragePath::GetDataLocation() {
    return HoldCreated(cData, [] { return FileLocation(GetStorageLocation(), cRESERVED_DIRECTORY_DATA); });
}

const FileLocation& StoragePath::GetGlobalLocation() {
    return HoldCreated(cGlobal, [] { return FileLocation(GetDataLocation(), cRESERVED_DIRECTORY_GLOBAL); });
}

const FileLocation& StoragePath::GetLogLocation() {
    return HoldCreated(cLog, [] { return FileLocation(GetGlobalLocation(), cRESERVED_DIRECTORY_LOGGING); });
}

const FileLocation& StoragePath::GetActionHistoryLocation() {
    return Hold(cActionHistory,
                [] { return FileLocation(GetGlobalLocation(), cRESERVED_DIRECTORY_ACTIONHISTORY); });
}

const FileLocation& StoragePath::GetGlobalOptionsFileLocation() {
    return Hold(cGlobalOptions,
                [] { return FileLocation(GetGlobalLocation(), cRESERVED_FILENAME_GLOBAL_OPTIONS); });
}

const FileLocation& StoragePath::GetTemporaryBitmapFileLocation() {
    return Hold(cTemporaryBitmap,
                [] { return FileLocation(GetGlobalLocation(), cRESERVED_FILENAME_TEMPORARY_BITMAP); });
}

const FileLocation& StoragePath::GetUISupportLocation() {
    return Hold(cUISupport, [] { return FileLocation(GetDataLocation(), cRESERVED_DIRECTORY_UISUPPORT); });
}

const FileLocation& StoragePath::GetUICacheLocation() {
    return Hold(cUICache, [] { return FileLocation(GetDataLocation(), cRESERVED_DIRECTORY_UICACHE); });
}

const FileLocation& StoragePath::GetUISessionLocation() {
    return Hold(cUISession, [] { return FileLocation(GetDataLocation(), cRESERVED_DIRECTORY_UISESSION); });
}

const FileLocation& StoragePath::GetModuleStageLocation() {
    return Hold(cModuleStage, [] { return FileLocation(GetDataLocation(), cRESERVED_DIRECTORY_MODULE_STAGE); });
}

const FileLocation& StoragePath::GetEngineLocation() {
    return Hold(cEngine, [] { return FileLocation(GetLibLocation(), cRESERVED_FILENAME_ENGINE); });
}

const FileLocation& StoragePath::GetInspectLocation() {
    return Hold(cInspect, [] { return FileLocation(GetLibLocation(), cRESERVED_DIRECTORY_INSPECT); });
}

const FileLocation& StoragePath::GetNewInspectLocation() {
    return Hold(cNewInspect, [] { return FileLocation(GetLibLocation(), cRESERVED_DIRECTORY_NEW_INSPECT); });
}

const FileLocation& StoragePath::GetUIReferenceLocation() {
    return Hold(cUIReference, [] { return FileLocation(GetLibLocation(), cRESERVED_DIRECTORY_UIREFERENCE); });
}

const FileLocation& StoragePath::GetUIAppLocation() {
    return Hold(cUIApp, [] {
        // Joined by hand: a program in "/" has the directory part "", and the
        // result must stay absolute.
        std::string path = std::string(DirectoryName(GetExecutableLocation().FullPathName())) + "/" +
                           cRESERVED_FILENAME_UIAPP;
        return FileLocation(path.c_str());
    });
}

// One site by name.

FileLocation StoragePath::SiteAdviceLocation(const char* siteName) {
    // Without a name the site's directory would be the data directory itself.
    if (!siteName || !*siteName) throw BadFileNameError();
    return FileLocation(GetDataLocation(), siteName);
}

FileLocation StoragePath::GetSiteDataFileLocation(const Stringy& siteName) {
    return FileLocation(SiteDataLocation(SiteAdviceLocation(siteName)), cRESERVED_SITE_SITEDATA);
}

FileLocation StoragePath::GetSiteDataTempFileLocation(const Stringy& siteName) {
    return FileLocation(SiteDataLocation(SiteAdviceLocation(siteName)), cRESERVED_SITE_SITEDATATEMP);
}

FileLocation StoragePath::GetSiteMastheadLocation(const Stringy& siteName) {
    return FileLocation(SiteDataLocation(SiteAdviceLocation(siteName)), cRESERVED_SITE_MASTHEAD);
}

FileLocation StoragePath::GetSiteDeletedStoreLocation(const Stringy& siteName) {
    return FileLocation(SiteDataLocation(SiteAdviceLocation(siteName)), cRESERVED_SITE_DELETED_STORE);
}

FileLocation StoragePath::GetUIImageLocation(const Stringy& siteName) {
    return FileLocation(SiteAdviceLocation(siteName), cRESERVED_UIIMAGE_FILENAME);
}

FileLocation StoragePath::GetSiteProfileLocation(const Stringy& siteName) {
    return SiteProfileLocation(SiteAdviceLocation(siteName));
}

FileLocation StoragePath::GetSiteProfileFileLocation(const Stringy& siteName) {
    return SiteProfileFileLocation(SiteAdviceLocation(siteName));
}

// Inside a site directory.

FileLocation StoragePath::SiteDataLocation(const FileLocation& dir) { return FileLocation(dir, cRESERVED_DIRECTORY_LOCAL); }

FileLocation StoragePath::SiteNotationLocation(const FileLocation& dir) {
    return FileLocation(dir, cRESERVED_DIRECTORY_NOTATIONS);
}

FileLocation StoragePath::SiteGatherLocation(const FileLocation& dir) {
    return FileLocation(dir, cRESERVED_DIRECTORY_GATHERING);
}

FileLocation StoragePath::SiteDownloadLocation(const FileLocation& dir) {
    return FileLocation(dir, cRESERVED_DIRECTORY_DOWNLOAD);
}

FileLocation StoragePath::SiteFileList(const FileLocation& dir) { return FileLocation(dir, cRESERVED_SITE_FILELIST); }

FileLocation StoragePath::SiteFileListNew(const FileLocation& dir) {
    return FileLocation(dir, cRESERVED_SITE_FILELIST_NEW);
}

FileLocation StoragePath::SiteMastheadLocation(const FileLocation& dir) {
    return FileLocation(dir, cRESERVED_SITE_MASTHEAD);
}

FileLocation StoragePath::SiteAlternateMastheadLocation(const FileLocation& dir) {
    return FileLocation(dir, cRESERVED_SITE_ALTERNATE_MASTHEAD);
}

FileLocation StoragePath::SiteProfileLocation(const FileLocation& dir) {
    return FileLocation(SiteDataLocation(dir), cRESERVED_SITE_PROFILE);
}

FileLocation StoragePath::SiteProfileFileLocation(const FileLocation& dir) {
    return FileLocation(dir, cRESERVED_PROFILE_FILENAME);
}

FileLocation StoragePath::TempProfileFileLocation(const FileLocation& dir) {
    return FileLocation(dir, cRESERVED_PROFILE_TEMPNAME);
}

FileLocation StoragePath::SiteIconLocation(const FileLocation& dir) {
    return FileLocation(dir, cRESERVED_SITE_ICONFILENAME);
}

FileLocation StoragePath::SiteSmallIconLocation(const FileLocation& dir) {
    return FileLocation(dir, cRESERVED_SITE_ICONFILENAME_SMALL);
}

FileLocation StoragePath::SiteLargeIconLocation(const FileLocation& dir) {
    return FileLocation(dir, cRESERVED_SITE_ICONFILENAME_LARGE);
}

FileLocation StoragePath::SiteComplianceDoc(const FileLocation& dir, const char* name) {
    return FileLocation(FileLocation(dir, cRESERVED_DIRECTORY_COMPLIANCE_DOCS), name);
}

FileLocation StoragePath::StageLocation(const FileLocation& dir, const char* name) { return FileLocation(dir, name); }

FileLocation StoragePath::LocalSiteFile(const FileLocation& dir, const char* name) { return FileLocation(dir, name); }

FileLocation StoragePath::SiteTempHTMLFileLocation(const FileLocation& dir, uint32_t /*count*/) {
    Stringy name(cRESERVED_MARKER);
    name += Stringy(gTempHTMLCounter.fetch_add(1));
    name += cRESERVED_EXTENSION;
    return FileLocation(dir, name.CString());
}

// Names and tests.

FileLocation StoragePath::GetNotationFileLocation(const FileLocation& notationDir, const FileLocation& contentFile) {
    Stringy name = SimpleName::Make(contentFile);
    name += cRESERVED_FILE_EXTENSION_NOTATION;
    return FileLocation(notationDir, name.CString());
}

FileLocation StoragePath::GetTempNotationFileLocation(const FileLocation& notationDir,
                                                      const FileLocation& contentFile) {
    Stringy name = SimpleName::Make(contentFile);
    name += cRESERVED_FILE_EXTENSION_NOTATION_TEMP;
    return FileLocation(notationDir, name.CString());
}

FileLocation StoragePath::GetLogFileLocation(const DateRecord& date) {
    return LogNameInLogDirectory(date, cRESERVED_FILE_EXTENSION_SITE_LOG_FILE);
}

FileLocation StoragePath::GetBackupLogFileLocation(const DateRecord& date) {
    return LogNameInLogDirectory(date, cRESERVED_FILE_EXTENSION_SITE_BACKUP_LOG_FILE);
}

void StoragePath::GetDateFromNameInFileLocation(const FileLocation& file, uint32_t& year, uint32_t& month,
                                                uint32_t& day) {
    // As atoi: leading white space and a sign, digits up to the first other
    // character, 0 without any. strtol saturates where atoi has no defined
    // result; the narrowing to 32 bits is then what atoi does here.
    const int32_t n = static_cast<int32_t>(std::strtol(LastPathPart(file), nullptr, 10));
    const int32_t y = n / 10000;
    const int32_t m = (n - y * 10000) / 100;
    const int32_t d = n - y * 10000 - m * 100;
    year = static_cast<uint32_t>(y);
    month = static_cast<uint32_t>(m);
    day = static_cast<uint32_t>(d);
}

bool StoragePath::IsReservedFileLocation(const FileLocation& file) {
    const char* name = LastPathPart(file);
    if (strncasecmp(name, cRESERVED_MARKER, std::strlen(cRESERVED_MARKER)) != 0) return false;
    return strncasecmp(name, cRESERVED_EXCEPTION_PREFIX, std::strlen(cRESERVED_EXCEPTION_PREFIX)) != 0;
}

bool StoragePath::IsSiteIconFile(const FileLocation& file) {
    const char* name = LastPathPart(file);
    return strcasecmp(name, cRESERVED_SITE_ICONFILENAME) == 0 ||
           strcasecmp(name, cRESERVED_SITE_ICONFILENAME_LARGE) == 0 ||
           strcasecmp(name, cRESERVED_SITE_ICONFILENAME_SMALL) == 0;
}

FileLocation StoragePath::MakeTempFileLocation(const char* dir, const char* name) {
    std::string fileName = std::string(cRESERVED_MARKER) + (name ? name : "");
    return FileLocation(FileLocation(dir), fileName.c_str());
}

Stringy StoragePath::SiblingLocator(const FileLocation& location, const char* name) {
    FileItem item(location);
    std::string sibling = std::string(DirectoryName(item.Location().FullPathName())) + "/" + (name ? name : "");
    return Stringy(sibling.c_str());
}

Stringy StoragePath::ConditionNameComponent(const Stringy& text) {
    const char* start = text.CString();
    for (const char* p = start; *p; ++p) {
        if (IsNameSeparator(*p)) start = p + 1;
    }
    if (start == text.CString()) return text;
    return Stringy(start);
}

Stringy StoragePath::ConditionSiteName(ConstData base) {
    // An empty span may have no bytes at all to point at.
    if (base.Length() == 0) return Stringy(cUnnamedSiteName);
    const char* begin = base.Chars();
    const char* end = begin + base.Length();
    for (const char* p = begin; p != end; ++p) {
        if (IsNameSeparator(*p)) begin = p + 1;
    }
    if (const void* dot = std::memchr(begin, '.', static_cast<size_t>(end - begin))) {
        end = static_cast<const char*>(dot);
    }
    while (begin != end && (*begin == ' ' || *begin == '.' || !IsAllowedInSiteName(*begin))) ++begin;
    while (end != begin && (end[-1] == ' ' || !IsAllowedInSiteName(end[-1]))) --end;

    std::string name;
    for (const char* p = begin; p != end; ++p) {
        if (IsAllowedInSiteName(*p)) name += *p;
    }
    // A name beginning "__" is one of the agent's own ("__Global", "__Local",
    // ...): a masthead must not be able to place a site on top of one.
    while (name.size() >= 2 && name[0] == '_' && name[1] == '_') name.erase(0, 1);
    if (name.empty()) return Stringy(cUnnamedSiteName);
    return Stringy(name.c_str());
}

Stringy StoragePath::CreateSiteNameFromMasthead(const URL& mastheadUrl, const Stringy& displayName) {
    const SiteNamingHooks& registry = SiteNamingHooks::The();
    Stringy registered;
    if (registry.RegisteredNameOf(mastheadUrl, registered)) return registered;

    Stringy name = displayName.IsEmpty() ? ConditionSiteName(registry.UrlText(mastheadUrl))
                                         : ConditionSiteName(displayName.AsConstData());
    if (!registry.IsRegisteredName(name)) return name;

    // Enough numbered names for any real set of sites; past it the caller
    // gets the empty text.
    constexpr uint32_t cLastSuffix = 1000;
    for (uint32_t suffix = 0; suffix <= cLastSuffix; ++suffix) {
        Stringy numbered = name + '.';
        numbered += Stringy(suffix);
        if (!registry.IsRegisteredName(numbered)) return numbered;
    }
    return Stringy();
}

ConstData StoragePath::GetTechSupportSiteName() {
    return ConstData(cRESERVED_TECH_SUPPRT_SITE_NAME);
}

void StoragePath::ReleaseHeldLocations() {
    for (std::optional<FileLocation>& held : TheState().held) held.reset();
}

void StoragePath::Reset() {
    ReleaseHeldLocations();
    State& state = TheState();
    state.executable.reset();
    state.storage.reset();
    state.library.reset();
    gTempHTMLCounter = 0;
}

const char* DirectoryName(const char* path) {
    thread_local std::string directory;
    directory.clear();
    if (!path) return "";
    directory = SplitAtLastSlash(path).directory;
    return directory.c_str();
}
