// ModuleVersion: the version a module's version block gives as its
// "FileVersion", and the reading of version blocks. A version block is the
// section "VersionStringResource" of a program file: NUL-terminated texts in
// pairs, a property name then its value ("FileVersion", "ModuleName",
// "ClientCompatibleInspector", ...). Free of shared state; any thread.
#pragma once

#include <cstdint>

#include "evaluation/loading/ObjectFile.h"
#include "evaluation/loading/WinVersion.h"
#include "foundation/bytes/ConstData.h"
#include "foundation/strings/Stringy.h"

class ModuleVersion : public WinVersion {
public:
    static constexpr char cVersionSectionName[] = "VersionStringResource";
    static constexpr char cFileVersionProperty[] = "FileVersion";
    static constexpr char cModuleNameProperty[] = "ModuleName";
    static constexpr char cCompatibleInspectorProperty[] = "ClientCompatibleInspector";
    // The room a property value is read into, its NUL included.
    static constexpr uint32_t cPropertyBufferSize = 2048;

    ModuleVersion() = default;
    explicit ModuleVersion(const WinVersion& version) : WinVersion(version) {}

    // Trailing NUL bytes dropped, the rest parsed by WinVersionFromString;
    // true when that gives four parts (out is set in either case).
    static bool TextToModuleVersion(const char* text, uint32_t length, ModuleVersion& out);

    // Both versions have four parts and they are equal.
    bool IsCompatible(const WinVersion& clientVersion) const;

    // Reads the module's "FileVersion" into version and its "ModuleName" into
    // moduleName; isInspector becomes true exactly when the module has
    // "ClientCompatibleInspector" with the value "Yes". False when the file
    // or its block cannot be read, the version is not of four parts, or
    // either of the first two properties is missing. Throws nothing else
    // than std::bad_alloc.
    static bool GetModuleVersion(const char* path, ModuleVersion& version, Stringy& moduleName, bool& isInspector);
};

// Copies the value of the named property (name compared byte for byte over
// nameLength bytes) with its NUL into out, which has room for size bytes.
// ResourceError when path or name is null, the file has no version block,
// the property is missing, its value runs past the block's end or does not
// fit (a value of size - 1 bytes fits).
void GetResourceProperty(const char* path, const char* name, uint32_t nameLength, char* out, uint32_t size);

// The length of the NUL-terminated text at p, or 0 when no NUL lies before
// end (or p is not below end).
uint32_t GetBoundedLength(const byte* p, const byte* end);
