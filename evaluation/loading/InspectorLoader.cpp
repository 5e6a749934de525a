#include "evaluation/loading/InspectorLoader.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>

#include "evaluation/loading/InspectorLibraryList.h"
#include "evaluation/loading/RawInspectorEvaluator.h"
#include "evaluation/loading/ModuleVersion.h"
#include "runtime/logs/EMsg.h"
#include "runtime/files/FileItem.h"
#include "runtime/files/FileLoop.h"
#include "runtime/files/FileType.h"
#include "runtime/storage/StoragePath.h"

namespace {

LibraryCloser gCloseLibrary = &dlclose;

// The list already holds a module of this name (byte for byte).
bool IsListed(const Stringy& moduleName) {
    const InspectorLibraryList& list = InspectorLibraryList::The();
    for (uint32_t i = 0; i < list.Count(); ++i) {
        if (list.Get(i).name.AsConstData() == moduleName.AsConstData()) return true;
    }
    return false;
}

// Loads one file of the inspector directory; true when it was added.
bool LoadInspector(const FileLocation& file, WinVersion& clientVersion) {
    const char* path = file.FullPathName();
    Stringy moduleName;
    if (!IsCompatibleInspector(file, moduleName, clientVersion)) {
        EMsg::IncompatibleInspector(path);
        return false;
    }
    // A block naming another module does not belong to this file.
    if (CompareIgnoreCase(moduleName.CString(), file.Name()) != 0) return false;
    if (IsListed(moduleName)) return false;

    void* handle = dlopen(path, RTLD_NOW);
    if (!handle) {
        const char* error = dlerror();
        std::fprintf(stderr, "%s\n", error ? error : "");
        EMsg::ErrorLoadingInspector(path);
        return false;
    }
    InspectorLibraryList::The().Append(handle, moduleName, file);
    EMsg::DebugMessage(path);
    return true;
}

}  // namespace

void AddApplicationToModuleList() {
    InspectorLibraryList::The().Append(nullptr, InspectorLibraryList::cHostApplicationName,
                                       StoragePath::GetExecutableLocation());
}

bool IsCompatibleInspector(const FileLocation& file, Stringy& moduleName, WinVersion& clientVersion) {
    FileItem item;
    if (!item.TryToGet(file) || !item.IsFile()) return false;
    ModuleVersion version;
    bool isInspector = false;
    if (!ModuleVersion::GetModuleVersion(file.FullPathName(), version, moduleName, isInspector)) return false;
    return isInspector && version.IsCompatible(clientVersion);
}

bool LoadInspectors(WinVersion& clientVersion) {
    EMsg::DebugMessage("Loading Inspector Libraries");
    bool loaded = false;
    for (TypedFileLoop loop(StoragePath::GetInspectLocation(), AdviceFileTypes::Inspector()); loop.Unfinished();
         ++loop) {
        if (!loop.Item().IsFile()) continue;
        if (LoadInspector(loop.Current(), clientVersion)) loaded = true;
    }
    EMsg::DebugMessage("Done Loading Inspector Libraries");
    return loaded;
}

void SetLibraryCloserForTesting(LibraryCloser closer) { gCloseLibrary = closer ? closer : &dlclose; }

bool UnloadInspectors() {
    // The engine may hold results that point into the inspectors' code or
    // data; it drops them before any inspector goes.
    if (RawInspectorEvaluator::Clear_Inspector_Caches) RawInspectorEvaluator::Clear_Inspector_Caches(nullptr);
    InspectorLibraryList& list = InspectorLibraryList::The();
    for (uint32_t i = list.Count(); i > InspectorLibraryList::cFirstInspectorIndex; --i) {
        void* handle = list.Get(i - 1).handle;
        if (handle && gCloseLibrary(handle) != 0) EMsg::DebugMessage("dlcose error while unloading inspectors");
    }
    list.TruncateTo(InspectorLibraryList::cFirstInspectorIndex);
    return true;
}
