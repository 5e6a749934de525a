// Loading and unloading of the inspector libraries, the outside libraries
// that extend the relevance language, into the process-wide module list
// (InspectorLibraryList). The agent adds itself first, the engine loader
// adds the engine second, and the inspectors follow. A library is loaded only
// when its version block says it is an inspector for this agent's version
// and names the library's own file. Main thread only.
#pragma once

#include "evaluation/loading/WinVersion.h"
#include "foundation/strings/FileLocation.h"
#include "foundation/strings/Stringy.h"

// Appends the agent's own entry {no handle, "HostApplication", the
// executable's location}. Once, before the engine is loaded; throws
// UnsetStorageLocation when the executable's location was never set.
void AddApplicationToModuleList();

// The file exists and is a plain file, its version block reads (moduleName
// gets its "ModuleName"), says "ClientCompatibleInspector" "Yes", and its
// "FileVersion" is compatible with clientVersion.
bool IsCompatibleInspector(const FileLocation& file, Stringy& moduleName, WinVersion& clientVersion);

// Loads every compatible ".so" file of the inspector directory whose module
// name is its file name (ASCII case ignored) and not yet in the list,
// resolving all its symbols at once. Incompatible files are reported
// (EMsg::IncompatibleInspector), misnamed and duplicate ones skipped without
// a word, and a library the loader refuses reported (the loader's text on
// standard error, EMsg::ErrorLoadingInspector); the others still load. True
// when this call loaded at least one.
bool LoadInspectors(WinVersion& clientVersion);

// Has the engine (when bound) drop its cached results, then closes the
// inspector libraries, newest first, and drops their entries;
// the agent's and the engine's entries stay. A library that fails to close
// is reported as a debug event ("dlcose error while unloading inspectors")
// and the others still close. True.
bool UnloadInspectors();

// The dynamic loader's close (dlclose unless replaced): 0 on success. Tests
// replace it to see a failing close; null puts dlclose back.
using LibraryCloser = int (*)(void* handle);
void SetLibraryCloserForTesting(LibraryCloser closer);
