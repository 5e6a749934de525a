#include "agent/UICacheRebuild.h"

#include <sys/stat.h>

#include <cstring>

#include "runtime/files/FileErrors.h"
#include "runtime/files/FileItem.h"
#include "runtime/files/FileLoop.h"
#include "runtime/files/FileUtilities.h"
#include "runtime/logs/EMsg.h"
#include "runtime/storage/StoragePath.h"
#include "sites/Site.h"
#include "uilink/pages/PreprocessRelevance.h"

namespace {

constexpr const char* cReservedUIFiles[] = {"_clientui.ico", "_noselection.html", "_dashboard.html",
                                            "_technician.html"};
constexpr char cIconName[] = "_clientui.ico";
constexpr char cTranslationPrefix[] = "_brand";
constexpr char cTranslationSuffix[] = ".xlat";
// "_brand" + ".xlat": the shortest translation file name.
constexpr size_t cShortestTranslationName = 11;
// The session directory is the agent's: each console user's folder inside
// it is made and handed over by the UI channel, so nobody else may add or
// remove entries here.
constexpr mode_t cSessionDirectoryMode = 0755;

bool EndsWith(const char* name, size_t length, const char* suffix) {
    const size_t suffixLength = std::strlen(suffix);
    return length >= suffixLength && std::strcmp(name + length - suffixLength, suffix) == 0;
}

// Copies every cache file of the directory into the cache; given the
// support directory, a name it also has is left to it.
void CopyUIFiles(const FileLocation& from, const FileLocation& cache, const FileLocation* supportDirectory) {
    for (FileLoop loop(from); loop.Unfinished(); ++loop) {
        const FileItem& item = loop.Item();
        if (!item.IsFile() || !IsUICacheFile(item.Name())) continue;
        try {
            if (supportDirectory) {
                FileItem support;
                if (support.TryToGet(FileLocation(*supportDirectory, item.Name()))) continue;
            }
            FileUtilities::ForceCopyFile(loop.Current(), FileLocation(cache, item.Name()));
        } catch (const FileIOError&) {
            // One unreadable or uncopyable file leaves the UI without it;
            // the rest of the cache is still built.
        }
    }
}

void MakeSessionDirectory() {
    const FileLocation& session = StoragePath::GetUISessionLocation();
    FileUtilities::DeleteBelowDataDirectoryTree(session, nullptr);
    FileUtilities::ForceDirectoryExistence(session);
    // The creation mode is 0777 less the daemon's file-creation mask, which
    // may be 0: set the mode outright.
    if (chmod(session.FullPathName(), cSessionDirectoryMode) != 0)
        EMsg::DebugMessage("Unable to restrict the UI session directory", session);
}

}  // namespace

bool IsUICacheFile(const char* name) {
    if (name[0] != '_') return true;
    for (const char* reserved : cReservedUIFiles) {
        if (std::strcmp(name, reserved) == 0) return true;
    }
    const size_t length = std::strlen(name);
    return length >= cShortestTranslationName && std::strncmp(name, cTranslationPrefix, 6) == 0 &&
           EndsWith(name, length, cTranslationSuffix);
}

void RebuildUICache(const Site* actionSite) {
    const FileLocation& reference = StoragePath::GetUIReferenceLocation();
    const FileLocation& support = StoragePath::GetUISupportLocation();
    const FileLocation& cache = StoragePath::GetUICacheLocation();
    FileUtilities::DeleteBelowDataDirectoryTree(cache, nullptr);
    FileUtilities::ForceDirectoryExistence(cache);
    MakeSessionDirectory();

    CopyUIFiles(reference, cache, &support);
    CopyUIFiles(support, cache, nullptr);

    PreprocessRelevance(FileLocation(cache, "_dashboard.html"), FileLocation(cache, "_currentDashboard.html"));
    PreprocessRelevance(FileLocation(cache, "_technician.html"), FileLocation(cache, "_currentTechnician.html"));

    FileItem icon;
    if (!actionSite || icon.TryToGet(FileLocation(cache, cIconName))) return;
    try {
        FileUtilities::ForceCopyFile(FileLocation(actionSite->SiteDirectory(), cIconName),
                                     FileLocation(cache, cIconName));
    } catch (const FileIOError&) {
        // A site without an icon: the UI shows its own.
    }
}
