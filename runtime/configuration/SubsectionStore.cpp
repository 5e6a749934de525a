#include "runtime/configuration/SubsectionStore.h"

Stringy SubsectionStore::GetStringWithDefault(ConstCString name, ConstData fallback) {
    bool found = false;
    Stringy text = GetString(name, found);
    return found ? text : Stringy(fallback);
}

uint32_t SubsectionStore::GetUInt32WithDefault(ConstCString name, uint32_t fallback) {
    bool found = false;
    uint32_t value = GetUInt32(name, found);
    return found ? value : fallback;
}

uint32_t SubsectionStore::GetUInt32WithMinMaxDefault(ConstCString name, uint32_t minimum, uint32_t maximum,
                                                     uint32_t fallback) {
    bool found = false;
    uint32_t value = GetUInt32(name, found);
    return found && value >= minimum && value <= maximum ? value : fallback;
}

uint64_t SubsectionStore::GetUInt64WithDefault(ConstCString name, uint64_t fallback, bool flag) {
    bool found = false;
    uint64_t value = GetUInt64(name, found, flag);
    return found ? value : fallback;
}

uint64_t SubsectionStore::GetUInt64WithMinMaxDefault(ConstCString name, uint64_t minimum, uint64_t maximum,
                                                     uint64_t fallback, bool flag) {
    bool found = false;
    uint64_t value = GetUInt64(name, found, flag);
    return found && value >= minimum && value <= maximum ? value : fallback;
}

bool SubsectionStore::GetBoolWithDefault(ConstCString name, bool fallback) {
    bool found = false;
    bool value = GetBool(name, found);
    return found ? value : fallback;
}

FileLocation SubsectionStore::GetFileLocationWithDefault(ConstCString name, const FileLocation& fallback) {
    bool found = false;
    FileLocation location = GetFileLocation(name, found);
    return found ? location : fallback;
}
