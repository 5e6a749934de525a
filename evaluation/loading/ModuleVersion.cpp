#include "evaluation/loading/ModuleVersion.h"

#include <cstring>

#include "evaluation/loading/ELF.h"

namespace {

constexpr char cYes[] = "Yes";

}  // namespace

uint32_t GetBoundedLength(const byte* p, const byte* end) {
    if (!p || !end || p >= end) return 0;
    const void* nul = std::memchr(p, 0, static_cast<size_t>(end - p));
    if (!nul) return 0;
    return static_cast<uint32_t>(static_cast<const byte*>(nul) - p);
}

bool ModuleVersion::TextToModuleVersion(const char* text, uint32_t length, ModuleVersion& out) {
    while (length > 0 && text[length - 1] == '\0') --length;
    out = ModuleVersion(WinVersionFromString(text, length));
    return out.Count() == cMaxParts;
}

bool ModuleVersion::IsCompatible(const WinVersion& clientVersion) const {
    return Count() == cMaxParts && clientVersion.Count() == cMaxParts && *this == clientVersion;
}

void GetResourceProperty(const char* path, const char* name, uint32_t nameLength, char* out, uint32_t size) {
    if (!path || !name) throw ResourceError();
    ELF file;
    file.Open(path);
    ConstData block = file.FindSection(ModuleVersion::cVersionSectionName);
    const byte* end = block.End();

    const byte* position = block.Start();
    const byte* value = nullptr;
    while (position < end) {
        uint32_t length = GetBoundedLength(position, end);
        // An empty name, or one without its NUL, ends the block.
        if (length == 0) break;
        if (length == nameLength && std::memcmp(position, name, length) == 0) {
            value = position + length + 1;
            break;
        }
        position += length + 1;
        if (position >= end) break;
        uint32_t valueLength = GetBoundedLength(position, end);
        if (valueLength == 0 && *position != 0) break;
        position += valueLength + 1;
    }
    if (!value) throw ResourceError();
    if (value >= end) throw ResourceError();

    uint32_t valueLength = GetBoundedLength(value, end);
    if (valueLength == 0) {
        if (*value != 0) throw ResourceError();
        if (size == 0 || !out) throw ResourceError();
        out[0] = '\0';
        return;
    }
    if (valueLength >= size || !out) throw ResourceError();
    std::memcpy(out, value, valueLength + 1);
}

bool ModuleVersion::GetModuleVersion(const char* path, ModuleVersion& version, Stringy& moduleName,
                                     bool& isInspector) {
    isInspector = false;
    char buffer[cPropertyBufferSize];
    try {
        GetResourceProperty(path, cFileVersionProperty, sizeof cFileVersionProperty - 1, buffer, sizeof buffer);
        if (!TextToModuleVersion(buffer, static_cast<uint32_t>(std::strlen(buffer)), version)) return false;
        GetResourceProperty(path, cModuleNameProperty, sizeof cModuleNameProperty - 1, buffer, sizeof buffer);
        moduleName = buffer;
    } catch (const ResourceError&) {
        return false;
    }
    try {
        GetResourceProperty(path, cCompatibleInspectorProperty, sizeof cCompatibleInspectorProperty - 1, buffer,
                            sizeof buffer);
        isInspector = std::strcmp(buffer, cYes) == 0;
    } catch (const ResourceError&) {
        isInspector = false;
    }
    return true;
}
