#include "runtime/configuration/UnixZIVSubsectionStore.h"

#include "runtime/configuration/ConfigurationRegistry.h"
#include "runtime/configuration/SettingName.h"

namespace UnixPlatform {

namespace {

const char* Checked(ConstCString name) {
    if (!IsSafeValueName(name)) throw InvalidSettingName();
    return name.Text();
}

}  // namespace

UnixZIVSubsectionStore::UnixZIVSubsectionStore(int32_t rootKey, ConstData sectionPath)
    : m_rootKey(rootKey), m_section(sectionPath) {}

Stringy UnixZIVSubsectionStore::GetString(ConstCString name, bool& found) {
    AccessLocker locker(ConfigurationLock());
    const char* text = nullptr;
    found = GetRegString(m_rootKey, m_section, name.Text(), text);
    return found ? Stringy(text) : Stringy();
}

bool UnixZIVSubsectionStore::SetString(ConstCString name, ConstData text) {
    return SetRegString(m_rootKey, m_section, Checked(name), text);
}

uint32_t UnixZIVSubsectionStore::GetUInt32(ConstCString name, bool& found) {
    uint32_t value = 0;
    found = GetRegUint32(m_rootKey, m_section, name.Text(), value);
    return value;
}

bool UnixZIVSubsectionStore::SetUInt32(ConstCString name, uint32_t value) {
    return SetRegUint32(m_rootKey, m_section, Checked(name), value, false);
}

uint64_t UnixZIVSubsectionStore::GetUInt64(ConstCString name, bool& found, bool) {
    uint64_t value = 0;
    found = GetRegUint64(m_rootKey, m_section, name.Text(), value);
    return value;
}

bool UnixZIVSubsectionStore::SetUInt64(ConstCString name, uint64_t value) {
    return SetRegUint64(m_rootKey, m_section, Checked(name), value);
}

bool UnixZIVSubsectionStore::GetBool(ConstCString name, bool& found) { return GetUInt32(name, found) > 0; }

bool UnixZIVSubsectionStore::SetBool(ConstCString name, bool value) { return SetUInt32(name, value ? 1 : 0); }

FileLocation UnixZIVSubsectionStore::GetFileLocation(ConstCString name, bool& found) {
    Stringy text = GetString(name, found);
    return found ? FileLocation(text.CString()) : FileLocation();
}

bool UnixZIVSubsectionStore::SetFileLocation(ConstCString name, const FileLocation& location) {
    return SetString(name, ConstData(location.FullPathName()));
}

}  // namespace UnixPlatform
