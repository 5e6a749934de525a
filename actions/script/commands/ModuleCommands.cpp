// ModuleCommands: the module commands of the action-script language
// (module delete, module add, module commit) and archive now. Their rows
// are in ActionCommandCatalogue.h; main thread only, on the running
// action's command object.

#include <cstring>
#include <new>
#include <string>

#include "actions/script/ActionCommandCatalogue.h"
#include "actions/script/ActionCommandHooks.h"
#include "actions/script/ActionShellCommand.h"
#include "actions/script/commands/TextTokens.h"
#include "evaluation/loading/InspectorLoader.h"
#include "evaluation/loading/WinVersion.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/modules/NewModule.h"
#include "foundation/strings/ClientVersion.h"
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileItem.h"
#include "runtime/files/FileLoop.h"
#include "runtime/files/FileUtilities.h"
#include "runtime/logs/Log.h"
#include "runtime/options/OptionsManager.h"
#include "runtime/storage/StoragePath.h"

namespace {

// The module name a deletion marker stands for follows this prefix.
constexpr const char* cDeletePrefix = StoragePath::cRESERVED_DELETE_PREFIX;
constexpr size_t cDeletePrefixLength = sizeof(StoragePath::cRESERVED_DELETE_PREFIX) - 1;

// The failure detail of a module name that is not one plain path component,
// which would reach outside the stage or the inspector directory.
constexpr char cInvalidModuleName[] = "Module name is invalid.";

bool IsDeletionMarker(const char* name) { return CompareIgnoreCaseN(name, cDeletePrefix, cDeletePrefixLength) == 0; }

bool IsSafeModuleName(const char* name) {
    try {
        CheckModuleName(ConstData(name ? name : ""));
        return true;
    } catch (const UnsafeModuleName&) {
        return false;
    }
}

// Staged modules are checked and inspectors loaded for the agent's own version.
WinVersion AgentVersion() {
    return WinVersionFromString(cClientVersionText, static_cast<uint32_t>(std::strlen(cClientVersionText)));
}

// Whether the inspector directory holds a file the loader would look at:
// without one, a load that loads nothing has not failed.
bool HoldsInspectorFiles(const FileLocation& inspectors) {
    for (TypedFileLoop loop(inspectors, AdviceFileTypes::Inspector()); loop.Unfinished(); ++loop) {
        if (loop.Item().IsFile()) return true;
    }
    return false;
}

}  // namespace

void ModuleCommands::LogModuleLine(const ActionShellCommand& command, const std::string& line) {
    try {
        if (command.m_site) {
            Log::MakeEntry(*command.m_site, line.c_str());
        } else {
            Log::MakeEntry(line.c_str());
        }
    } catch (const std::bad_alloc&) {
        // A lost log line does not change what the commit did.
    }
}

bool ModuleCommands::ModuleDelete(ActionShellCommand& command, ActionCommandContext&) {
    Stringy text;
    if (!command.SubstituteArgument(text)) return false;
    TextTokens tokens(text.AsConstData());
    const char* name = tokens.First();
    if (!IsSafeModuleName(name)) {
        command.LogEchoFailure(cInvalidModuleName, text.AsConstData());
        return false;
    }
    try {
        const FileLocation& stage = StoragePath::GetModuleStageLocation();
        FileUtilities::ForceDirectoryExistence(stage);
        // Empty: its name is the whole record. Deleting a name twice stages it once.
        FileWritingPath marker(FileLocation(stage, (std::string(cDeletePrefix) + name).c_str()),
                               FileWritingPath::OpenNewFileOrAsNewFile(), AdviceFileTypes::Miscellany());
        marker.Close();
    } catch (const DebuggableException&) {
        command.LogEchoFailure("Failed writing to stage file", text.AsConstData());
        return false;
    }
    command.LogEchoSuccess(text.AsConstData());
    return true;
}

bool ModuleCommands::ModuleAdd(ActionShellCommand& command, ActionCommandContext&) {
    Stringy text;
    if (!command.SubstituteArgument(text)) return false;
    TextTokens tokens(text.AsConstData());
    const char* path = tokens.First();
    if (!path || !*path) {
        command.LogEchoFailure("no file name specified", text.AsConstData());
        return false;
    }
    const char* slash = std::strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    if (!IsSafeModuleName(name)) {
        command.LogEchoFailure(cInvalidModuleName, text.AsConstData());
        return false;
    }
    const FileLocation source(path);
    if (!FileItem().TryToGet(source)) {
        command.LogEchoFailure("New module not found", text.AsConstData());
        return false;
    }
    const FileLocation& stage = StoragePath::GetModuleStageLocation();
    const std::string marker = std::string(cDeletePrefix) + name;
    // An installed module is replaced only by a delete and an add of its name.
    if (FileItem().TryToGet(FileLocation(StoragePath::GetInspectLocation(), name)) &&
        !FileItem().TryToGet(FileLocation(stage, marker.c_str()))) {
        command.LogEchoFailure("Stage file should already exist", text.AsConstData());
        return false;
    }
    bool staged = false;
    try {
        FileUtilities::ForceDirectoryExistence(stage);
        // The running action names the notation directory before the first line runs.
        if (command.m_siteTempPath) {
            staged =
                NewModule(source, stage, StoragePath::MakeTempFileLocation(command.m_siteTempPath->CString(), name));
        }
    } catch (const DebuggableException&) {
        staged = false;
    }
    if (!staged) {
        command.LogEchoFailure("Failed creating stage file", text.AsConstData());
        return false;
    }
    command.LogEchoSuccess(text.AsConstData());
    return true;
}

bool ModuleCommands::ModuleCommit(ActionShellCommand& command, ActionCommandContext&) {
    const FileLocation& stage = StoragePath::GetModuleStageLocation();
    WinVersion version = AgentVersion();
    // Every staged module is checked before anything installed changes.
    for (FileLoop loop(stage); loop.Unfinished(); ++loop) {
        const char* name = loop.Current().Name();
        if (IsDeletionMarker(name)) continue;
        // A file without a readable block names no module: the file's name stands in.
        Stringy moduleName(name);
        if (!IsCompatibleInspector(loop.Current(), moduleName, version)) {
            command.LogEchoFailure(("Incompatible module '" + MakeString(moduleName.AsConstData()) + "'").c_str(),
                                   command.GetArgument());
            return false;
        }
    }

    if (!UnloadInspectors()) return false;
    command.LogEcho(nullptr, ConstData());
    const FileLocation& inspectors = StoragePath::GetInspectLocation();
    for (FileLoop loop(stage); loop.Unfinished(); ++loop) {
        const char* marker = loop.Current().Name();
        if (!IsDeletionMarker(marker)) continue;
        const std::string name = marker + cDeletePrefixLength;
        bool deleted = false;
        if (IsSafeModuleName(name.c_str())) {
            try {
                FileUtilities::ForceNonexistence(FileLocation(inspectors, name.c_str()));
                deleted = true;
            } catch (const DebuggableException&) {
                deleted = false;
            }
        }
        LogModuleLine(command, (deleted ? "  deleted module " : "  failed to deleted module ") + name);
    }
    for (FileLoop loop(stage); loop.Unfinished(); ++loop) {
        const std::string name = loop.Current().Name();
        if (IsDeletionMarker(name.c_str())) continue;
        bool added = false;
        try {
            FileUtilities::ForceCopyFile(loop.Current(), FileLocation(inspectors, name.c_str()));
            added = true;
        } catch (const DebuggableException&) {
            added = false;
        }
        LogModuleLine(command, (added ? "  added module " : "  failed to add module ") + name);
    }

    // The loader answers whether it loaded any library; an inspector
    // directory left without files has nothing to load and is no failure.
    const bool loaded = LoadInspectors(version) || !HoldsInspectorFiles(inspectors);
    // Every item is evaluated anew with the inspectors there are now.
    AdviceList::TheAdviceList().InvalidateFingerprints();
    if (!loaded) {
        command.LogEchoFailure("Inspector load failed", command.GetArgument());
        return false;
    }
    command.LogEchoSuccess(command.GetArgument());
    return true;
}

bool ModuleCommands::ArchiveNow(ActionShellCommand& command, ActionCommandContext&) {
    const std::string refusal = ActionCommandHooks::The().ArchiveNow(OptionsManager::The().ComputerId());
    if (!refusal.empty()) {
        command.LogEchoFailure(refusal.c_str(), command.GetArgument());
        return false;
    }
    command.LogEchoSuccess(command.GetArgument());
    return true;
}
