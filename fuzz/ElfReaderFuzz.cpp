// The ELF reader and the version-block walk on arbitrary files: inspector
// modules are downloaded, so their bytes are outside input. Every refusal
// must be ResourceError; no read or allocation may follow an offset or size
// the file does not hold.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "evaluation/loading/ELF.h"
#include "evaluation/loading/ModuleVersion.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int file = memfd_create("elf", MFD_CLOEXEC);
    static const std::string path = "/proc/self/fd/" + std::to_string(file);
    if (file < 0 || ftruncate(file, 0) != 0) return 0;
    if (size && pwrite(file, data, size, 0) != static_cast<ssize_t>(size)) return 0;
    try {
        ELF elf;
        elf.Open(path.c_str());
        ConstData section = elf.FindSection(ModuleVersion::cVersionSectionName);
        if (section.Length() == 0) __builtin_trap();
    } catch (const ResourceError&) {
        // A refused file is a valid outcome.
    }
    char value[64];
    try {
        GetResourceProperty(path.c_str(), "ModuleName", 10, value, sizeof value);
    } catch (const ResourceError&) {
        // No block or no such property.
    }
    ModuleVersion version;
    Stringy name;
    bool inspector = false;
    (void)ModuleVersion::GetModuleVersion(path.c_str(), version, name, inspector);
    return 0;
}
