#include "runtime/configuration/RegImpSetting.h"

#include <functional>
#include <string>

#include "foundation/languages/TextToTime.h"
#include "foundation/time/TimeObject.h"
#include "runtime/configuration/ConfigurationRegistry.h"

namespace {

// The separator of key path components.
constexpr char cUnixRegSeparator = '\\';

Stringy DateText(Instant when) { return Stringy(TimeToText(when, TimeZone::Local()).CString()); }

// Accepts a change dated when unless the stored date is later. Asked again
// under the side-file lock, after other processes' saves were merged in, so
// that a newer change one of them saved since this process loaded the file
// is not replaced by an older one.
std::function<bool(const char*)> NotOlderThanStored(Instant when) {
    return [when](const char* stored) { return !stored || !(when < Instant(TextToTime(ConstData(stored)))); };
}

}  // namespace

RegImpSetting::RegImpSetting(int32_t rootKey, ConstData basePath, ConstData name)
    : m_rootKey(rootKey), m_name(name) {
    m_section = Stringy(basePath);
    m_section += cUnixRegSeparator;
    m_section += name;
}

const Stringy& RegImpSetting::Value() {
    if (m_valueState == cNotKnown) LoadValue();
    return m_value;
}

Instant RegImpSetting::Date() {
    if (m_dateState == cNotKnown) LoadDate();
    return m_date;
}

bool RegImpSetting::HasValue() {
    Value();
    return m_valueState == cYes;
}

bool RegImpSetting::HasDate() {
    Date();
    return m_dateState == cYes;
}

bool RegImpSetting::Exists() {
    if (m_exists == cNotKnown) {
        // Both are looked at, so that an unreadable date is reported here too.
        bool value = HasValue();
        bool date = HasDate();
        m_exists = value || date ? cYes : cNo;
    }
    return m_exists == cYes;
}

bool RegImpSetting::Deleted() {
    if (m_deleted == cNotKnown) m_deleted = HasDate() && !HasValue() ? cYes : cNo;
    return m_deleted == cYes;
}

void RegImpSetting::ForgetStates() {
    m_exists = m_deleted = m_valueState = m_dateState = cNotKnown;
    m_value = Stringy();
    m_date = Instant::Never();
}

bool RegImpSetting::SetValue(ConstData value, Instant when, bool* older) {
    if (HasDate() && when < m_date) {
        if (older) *older = true;
        return false;
    }
    if (older) *older = false;
    ForceSettingCreation();
    // Value and date go in one save, which compares the dates again.
    std::string valueText(value.Chars(), value.Length());
    Stringy dateText = DateText(when);
    RegValueChange changes[] = {{cValueString, valueText.c_str()}, {cEffectiveDateString, dateText.CString()}};
    bool refused = false;
    bool written =
        SetRegValuesIf(m_rootKey, m_section, changes, cEffectiveDateString, NotOlderThanStored(when), refused);
    if (refused) {
        if (older) *older = true;
        ForgetStates();
        return false;
    }
    if (!written) {
        ForgetStates();
        return false;
    }
    m_value = Stringy(value);
    m_date = when;
    m_valueState = m_dateState = m_exists = cYes;
    m_deleted = cNo;
    return true;
}

bool RegImpSetting::SetValueOnly(ConstData value) {
    ForceSettingCreation();
    if (!SetRegString(m_rootKey, m_section, cValueString, value)) return false;
    m_value = Stringy(value);
    m_valueState = m_exists = cYes;
    m_deleted = cNo;
    return true;
}

bool RegImpSetting::SetDateOnly(Instant when) {
    ForceSettingCreation();
    if (!SetRegString(m_rootKey, m_section, cEffectiveDateString, DateText(when))) return false;
    m_date = when;
    m_dateState = m_exists = cYes;
    m_deleted = cNotKnown;
    return true;
}

bool RegImpSetting::Delete(Instant when, bool* older, bool force) {
    bool dateReset = false;
    if (force) {
        dateReset = ResetDate();
    } else if (HasDate() && when < m_date) {
        if (older) *older = true;
        return true;
    }
    if (older) *older = false;
    if (force) {
        if (!DeleteValueInternal()) return false;
        m_value = Stringy();
        m_valueState = cNo;
        m_date = Instant::Never();
        m_dateState = m_exists = m_deleted = cNo;
        return dateReset;
    }
    // The removal and its date go in one save, which compares the dates
    // again.
    Stringy dateText = DateText(when);
    RegValueChange changes[] = {{cValueString, nullptr}, {cEffectiveDateString, dateText.CString()}};
    bool refused = false;
    bool written =
        SetRegValuesIf(m_rootKey, m_section, changes, cEffectiveDateString, NotOlderThanStored(when), refused);
    if (refused && older) *older = true;
    if (refused || !written) {
        ForgetStates();
        return refused;
    }
    m_value = Stringy();
    m_valueState = cNo;
    m_date = when;
    m_dateState = m_exists = m_deleted = cYes;
    return true;
}

// ---- UnixSetting ------------------------------------------------------------

bool UnixSetting::ResetDate() { return DeleteRegString(m_rootKey, m_section, cEffectiveDateString); }

bool UnixSetting::DeleteValueInternal() { return DeleteRegString(m_rootKey, m_section, cValueString); }

void UnixSetting::LoadValue() {
    AccessLocker locker(ConfigurationLock());
    const char* text = nullptr;
    bool found = GetRegString(m_rootKey, m_section, cValueString, text);
    m_value = found ? Stringy(text) : Stringy();
    m_valueState = found ? cYes : cNo;
}

void UnixSetting::LoadDate() {
    Stringy text;
    bool found = false;
    {
        AccessLocker locker(ConfigurationLock());
        const char* view = nullptr;
        found = GetRegString(m_rootKey, m_section, cEffectiveDateString, view);
        if (found) text = view;
    }
    if (!found) {
        m_date = Instant::Never();
        m_dateState = cNo;
        return;
    }
    // A hand-edited date that is no date-time text throws from here.
    m_date = Instant(TextToTime(text.AsConstData()));
    m_dateState = cYes;
}

void UnixSetting::LoadUncachedValueAndDate() {
    LoadValue();
    LoadDate();
}
