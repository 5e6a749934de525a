#include "questiontools/QuestionToolStartUp.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "crypto/trust/encryption/FipsModeDecision.h"
#include "evaluation/loading/InspectorLibraryList.h"
#include "evaluation/loading/InspectorLoader.h"
#include "evaluation/loading/ModuleVersion.h"
#include "evaluation/loading/RawInspectorEvaluator.h"
#include "questiontools/QUZOptionsManager.h"
#include "runtime/files/FileItem.h"
#include "runtime/files/FileLoop.h"
#include "runtime/files/FileType.h"
#include "runtime/storage/StoragePath.h"

namespace {

constexpr char cVerify[] = "\n\nPlease verify correct installation of Tavrel.";

void Tell(void (*message)(const char*), const std::string& text) {
    if (message) message(text.c_str());
}

WinVersion ToolVersion() {
    return WinVersionFromString(cQuestionToolVersion, static_cast<uint32_t>(std::strlen(cQuestionToolVersion)));
}

bool IsListed(const Stringy& moduleName) {
    const InspectorLibraryList& list = InspectorLibraryList::The();
    for (uint32_t i = 0; i < list.Count(); ++i) {
        if (list.Get(i).name.AsConstData() == moduleName.AsConstData()) return true;
    }
    return false;
}

void LoadInspector(const FileLocation& file, const WinVersion& toolVersion, void (*message)(const char*)) {
    const std::string path = file.FullPathName();
    ModuleVersion version;
    Stringy moduleName;
    bool isInspector = false;
    if (!ModuleVersion::GetModuleVersion(path.c_str(), version, moduleName, isInspector)) {
        Tell(message, "'" + path + "'\nis not a valid Inspector Library.");
        return;
    }
    if (!version.IsCompatible(toolVersion)) {
        Tell(message, "'" + path + "'\nis not compatible with this version of engine.dll.");
        return;
    }
    if (IsListed(moduleName)) return;
    errno = 0;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!handle) {
        const int error = errno;
        const char* text = dlerror();
        Tell(message, "Failed to load inspector library '" + path + "' (" + std::to_string(error) + "-" +
                          (text ? text : "no dlerror info") + ")\n");
        return;
    }
    InspectorLibraryList::The().Append(handle, moduleName, file);
}

}  // namespace

void MsgFunc(const char* text) {
    if (!text) return;
    std::fprintf(stderr, "%s\n", text);
}

bool LoadEngineAndLibraries(void (*message)(const char*)) {
    const FileLocation& engine = StoragePath::GetEngineLocation();
    FileItem item;
    if (!item.TryToGet(engine)) {
        Tell(message, std::string("Cannot locate 'libEngine'.") + cVerify);
        return false;
    }
    const WinVersion toolVersion = ToolVersion();
    ModuleVersion version;
    Stringy moduleName;
    bool isInspector = false;
    if (!ModuleVersion::GetModuleVersion(engine.FullPathName(), version, moduleName, isInspector) ||
        !version.IsCompatible(toolVersion)) {
        Tell(message, std::string("Invalid 'Engine shared library'.") + cVerify);
        return false;
    }
    if (!RawInspectorEvaluator::LoadEngine(engine, moduleName)) {
        Tell(message, std::string("Corrupt or incompatible 'libEngine'") + cVerify);
        return false;
    }
    for (TypedFileLoop loop(StoragePath::GetInspectLocation(), AdviceFileTypes::Inspector()); loop.Unfinished();
         ++loop) {
        if (!loop.Item().IsFile()) continue;
        LoadInspector(loop.Current(), toolVersion, message);
    }
    return true;
}

Stringy ExecutableLocationOf(const char* argumentZero) {
    Stringy location;
    if (argumentZero[0] == '/') {
        location = argumentZero;
    } else if (char* directory = getcwd(nullptr, 0)) {
        location = directory;
        std::free(directory);
        location += "/";
        location += argumentZero;
    } else {
        location = argumentZero;
    }
    // realpath with no buffer of ours: the resolved path may be as long as
    // the system allows.
    if (char* resolved = realpath(location.CString(), nullptr)) {
        location = resolved;
        std::free(resolved);
    }
    return location;
}

bool QuestionToolStartUp(int argc, char** argv) {
    umask(002);
    QUZOptionsManager& options = QUZOptionsManager::The();
    const FileLocation& storage = options.StoragePath();
    if (storage.IsEmpty()) {
        std::fputs("Error: Can't find data location.\n", stderr);
        return false;
    }
    StoragePath::SetStorageLocation(storage);
    const FileLocation& lib = options.LibPath();
    if (lib.IsEmpty()) {
        std::fputs("Error: Can't find library location.\n", stderr);
        return false;
    }
    StoragePath::SetLibLocation(lib);
    const char* masthead = std::getenv("ZIVClientActionMastheadPath");
    if (!masthead) {
        masthead = cDefaultActionMasthead;
        std::fprintf(stderr, "ZIVClientActionMastheadPath not set, using %s\n", masthead);
    }
    if (!RefreshFipsModeFromConfiguration(FileLocation(masthead), nullptr)) return false;
    const Stringy executable = ExecutableLocationOf(argc > 0 && argv[0] ? argv[0] : "");
    StoragePath::SetExecutableLocation(FileLocation(executable.CString()));
    AddApplicationToModuleList();
    return LoadEngineAndLibraries(&MsgFunc);
}
