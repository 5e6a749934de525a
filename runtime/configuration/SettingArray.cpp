#include "runtime/configuration/SettingArray.h"

#include <cstring>

#include "runtime/configuration/SettingStores.h"

void ReadSettingArray(const char* subsection, SettingValues& array) {
    if (!subsection) return;
    for (UnixSettingIterator it = UnixPlatform::ZIVSettingStore().Iterate(ConstData(subsection)); !it.Ended();
         it.Next()) {
        UnixSetting& setting = it.Current();
        if (setting.Exists() && !setting.Deleted()) array.Append(setting.Value());
    }
}

SettingArray::SettingArray(const char* subsection) { ReadSettingArray(subsection, m_values); }

const Stringy& SettingArray::Get(uint32_t i) const {
    if (i >= GetCount()) throw BadIndex();
    return m_values[i];
}

bool SettingArray::Find(ConstData text) const {
    for (uint32_t i = 0; i < GetCount(); ++i) {
        ConstData value = m_values[i].AsConstData();
        if (value.Length() == text.Length() && std::memcmp(value.Start(), text.Start(), text.Length()) == 0)
            return true;
    }
    return false;
}
