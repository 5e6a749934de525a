#include "runtime/configuration/UnixSettingStore.h"

#include "runtime/configuration/SettingName.h"

namespace UnixPlatform {

namespace {

// Both walks act on the current setting before moving on and visit every
// setting, whatever fails; their writes only update or append table
// entries, so the enumeration goes on correctly.
bool ResetDatesOf(UnixSettingIterator it) {
    bool all = true;
    for (; !it.Ended(); it.Next())
        if (!it.Current().ResetDate()) all = false;
    return all;
}

bool RemoveAll(UnixSettingIterator it) {
    bool all = true;
    for (; !it.Ended(); it.Next())
        if (!it.Current().Delete(Instant::Now(), nullptr, true)) all = false;
    return all;
}

}  // namespace

UnixSettingStore::UnixSettingStore(int32_t rootKey, ConstData rootPath) : m_rootKey(rootKey), m_rootPath(rootPath) {}

UnixSetting UnixSettingStore::Setting(ConstData subsection, ConstData name) const {
    CheckSettingName(subsection);
    CheckSettingName(name);
    Stringy base = m_rootPath;
    base += '\\';
    base += subsection;
    return UnixSetting(m_rootKey, base.AsConstData(), name);
}

UnixSettingIterator UnixSettingStore::Iterate(ConstData subsection) {
    return UnixSettingIterator(m_rootKey, m_rootPath.AsConstData(), subsection);
}

UnixSettingIterator UnixSettingStore::IterateAll() { return UnixSettingIterator(m_rootKey, m_rootPath.AsConstData()); }

UnixSettingIterator UnixSettingStore::Find(ConstData subsection, ConstData name) {
    return UnixSettingIterator(m_rootKey, m_rootPath.AsConstData(), subsection, name);
}

bool UnixSettingStore::Set(ConstData subsection, ConstData name, ConstData value, Instant when, bool* older) {
    return Setting(subsection, name).SetValue(value, when, older);
}

bool UnixSettingStore::SetValueOnly(ConstData subsection, ConstData name, ConstData value) {
    return Setting(subsection, name).SetValueOnly(value);
}

bool UnixSettingStore::SetDateOnly(ConstData subsection, ConstData name, Instant when) {
    return Setting(subsection, name).SetDateOnly(when);
}

bool UnixSettingStore::Clear(ConstData subsection, ConstData name, Instant when, bool* older, bool force) {
    return Setting(subsection, name).Delete(when, older, force);
}

bool UnixSettingStore::ResetDates(ConstData subsection) { return ResetDatesOf(Iterate(subsection)); }

bool UnixSettingStore::ResetDates() { return ResetDatesOf(IterateAll()); }

bool UnixSettingStore::RemoveSettings(ConstData subsection) { return RemoveAll(Iterate(subsection)); }

bool UnixSettingStore::RemoveSettings() { return RemoveAll(IterateAll()); }

}  // namespace UnixPlatform
