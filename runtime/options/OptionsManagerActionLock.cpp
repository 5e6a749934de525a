// The options manager's action lock: the lock state in the dated client
// setting "__LockState" ("true", "false" or a date-time), its controller and
// the sites exempt from it. Main thread.
#include "foundation/bytes/Ascii.h"
#include "foundation/bytes/AsciiNumeral.h"
#include "foundation/languages/TextToTime.h"
#include "foundation/time/TimeObject.h"
#include "runtime/options/ClientSettings.h"
#include "runtime/options/OptionsManager.h"
#include "runtime/configuration/SettingStores.h"
#include "runtime/configuration/SettingValueAccess.h"
#include "runtime/options/PlatformSettings.h"

namespace {

constexpr const char* cLockedText = "true";
constexpr const char* cUnlockedText = "false";
constexpr const char* cActionLockControllerOption = "ActionLockController";
constexpr const char* cActionLockExpireOption = "ActionLockExpire";
constexpr const char* cActionLockEffectiveOption = "ActionLockEffective";

bool SameWord(ConstData text, const char* word) { return Ascii::EqualIgnoringCase(text, ConstData(word)); }

}  // namespace

bool OptionsManager::GetActionLockExpireDate(Instant& expiry) {
    try {
        Stringy state;
        if (!ReadTextSetting(ClientSettingId::LockState, state)) return false;
        if (state.IsEmpty()) return false;
        if (SameWord(state.AsConstData(), cLockedText)) {
            expiry = cActionLockForever;
            return true;
        }
        if (SameWord(state.AsConstData(), cUnlockedText)) {
            expiry = cActionLockOff;
            return true;
        }
        expiry = Instant(TextToTime(state.AsConstData()));
        return true;
    } catch (const DebuggableException&) {
        return false;
    }
}

bool OptionsManager::SetActionLockExpireDate(const Instant& expiry, const Instant& effective) {
    Stringy text;
    if (expiry == cActionLockForever) {
        text = cLockedText;
    } else if (expiry == cActionLockOff) {
        text = cUnlockedText;
    } else {
        text = TimeToText(expiry, TimeZone(0)).CString();
    }
    return UnixPlatform::ZIVSettingStore().Set(ConstData(cClientSubsection), ConstData(SettingKey(ClientSettingId::LockState)),
                                              text.AsConstData(), effective, nullptr);
}

void OptionsManager::SetActionLockInitial(const Instant& now) {
    Instant expiry = now;
    ConstData value = m_actionLockInitialValue.AsConstData();
    if (value.IsEmpty()) {
        expiry = now;
    } else if (SameWord(value, "on")) {
        expiry = cActionLockForever;
    } else if (SameWord(value, "off")) {
        expiry = cActionLockOff;
    } else {
        uint32_t seconds = ReadAsciiDecimalNumeral32WithDefault(value, 0);
        expiry = now + TimeInterval::Seconds(seconds);
    }
    Instant stored;
    if (GetActionLockExpireDate(stored)) return;
    SetActionLockExpireDate(expiry, Instant(0));
}

void OptionsManager::TransferOldActionLock() {
    Instant stored;
    if (GetActionLockExpireDate(stored)) return;
    SubsectionStore& options = UnixPlatform::ZIVGlobalOptionStore();
    bool found = false;
    uint64_t expireMicroseconds = options.GetUInt64(cActionLockExpireOption, found, false);
    if (!found) return;
    uint64_t effectiveMicroseconds = options.GetUInt64WithDefault(cActionLockEffectiveOption, 0, false);
    SetActionLockExpireDate(Instant(static_cast<int64_t>(expireMicroseconds)),
                            Instant(static_cast<int64_t>(effectiveMicroseconds)));
}

void OptionsManager::SetActionLockController(const char* text) {
    const char* stored = text;
    if (!text || SameWord(ConstData(text), "nobody")) {
        m_actionLockController = ActionLockControllerNobody;
    } else if (SameWord(ConstData(text), "client")) {
        m_actionLockController = ActionLockControllerClient;
    } else if (SameWord(ConstData(text), "console")) {
        m_actionLockController = ActionLockControllerConsole;
    } else {
        m_actionLockController = ActionLockControllerNobody;
        stored = "nobody";
    }
    UnixPlatform::ZIVGlobalOptionStore().SetString(cActionLockControllerOption, ConstData(stored));
}

void OptionsManager::SetActionLockOmitSite(const char* url) {
    if (GetActionLockOmitSite(url)) return;
    m_omitActionLockList.push_back(Stringy(url));
}

bool OptionsManager::GetActionLockOmitSite(const char* url) const {
    Stringy wanted(url);
    for (const Stringy& site : m_omitActionLockList) {
        if (site.Compare(wanted) == 0) return true;
    }
    return false;
}
