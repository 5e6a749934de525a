#include "runtime/configuration/SettingValueAccess.h"

#include <cstring>
#include <string>

#include "foundation/bytes/Numeral.h"
#include "foundation/languages/TextToTime.h"
#include "foundation/time/TimeObject.h"
#include "runtime/configuration/SettingName.h"
#include "runtime/configuration/SettingStores.h"

namespace {

UnixSetting ClientSetting(const char* name) {
    ConstData settingName(name);
    CheckSettingName(settingName);
    Stringy base = UnixPlatform::ZIVSettingStore().RootPath();
    base += '\\';
    base += cClientSubsection;
    return UnixSetting(0, base.AsConstData(), settingName);
}

// The caller has checked that the text and its NUL fit.
bool CopyOut(ConstData text, char* buffer) {
    if (!text.IsEmpty()) std::memcpy(buffer, text.Start(), text.Length());
    buffer[text.Length()] = '\0';
    return true;
}

}  // namespace

bool GetSettingValueString(const char* name, char* buffer, uint32_t size, bool& found) {
    CheckSettingName(ConstData(name));
    Stringy text = ZIVClientSettingStore().GetString(name, found);
    // Room for the text, its NUL and one byte more.
    if (!found || !buffer || size < 2 || text.GetLength() > size - 2) return false;
    return CopyOut(text.AsConstData(), buffer);
}

bool SetSettingValueString(const char* name, const char* text) {
    CheckSettingName(ConstData(name));
    return ZIVClientSettingStore().SetString(name, ConstData(text));
}

bool GetSettingValueNumeric(const char* name, uint32_t& value, uint32_t minimum, uint32_t maximum,
                            uint32_t fallback) {
    // The text is read into 32 bytes: a value of 31 characters or more does not fit.
    constexpr uint32_t cNumericBuffer = 32;
    char text[cNumericBuffer];
    bool found = false;
    bool fits = GetSettingValueString(name, text, cNumericBuffer, found);
    if (!found) {
        value = fallback;
        return false;
    }
    uint64_t candidate = fallback;
    bool correct = true;
    if (fits) {
        const char* p = text;
        while (*p == ' ') ++p;
        if (!*p) {
            value = fallback;
            return true;
        }
        uint64_t number = 0;
        correct = false;
        for (; *p; ++p) {
            if (*p < '0' || *p > '9') {
                candidate = fallback;
                correct = true;
                break;
            }
            number = number * 10 + static_cast<uint64_t>(*p - '0');
            if (number > maximum) {
                candidate = maximum;
                correct = true;
                break;
            }
        }
        if (!correct) candidate = number;
        if (candidate < minimum) {
            candidate = minimum;
            correct = true;
        }
    }
    value = static_cast<uint32_t>(candidate);
    if (!correct) return true;
    return ZIVClientSettingStore().SetStringValueOnly(name, Numeral(value).Text());
}

bool SetSettingValueNumeric(const char* name, uint32_t value) {
    Numeral digits(value);
    ConstData text = digits.Text();
    return SetSettingValueString(name, std::string(text.Chars(), text.Length()).c_str());
}

bool GetSettingValueBoolean(const char* name, bool& value, bool fallback) {
    uint32_t number = 0;
    if (!GetSettingValueNumeric(name, number, 0, 1, fallback ? 1 : 0)) {
        value = fallback;
        return false;
    }
    value = number != 0;
    return true;
}

bool SetSettingValueBoolean(const char* name, bool value) { return SetSettingValueNumeric(name, value ? 1 : 0); }

bool GetSettingValueFileLocation(const char* name, FileLocation& location, const FileLocation& fallback) {
    CheckSettingName(ConstData(name));
    bool found = false;
    Stringy text = ZIVClientSettingStore().GetString(name, found);
    location = found ? FileLocation(text.CString()) : fallback;
    return found;
}

bool SetSettingValueFileLocation(const char* name, const FileLocation& location) {
    return SetSettingValueString(name, location.FullPathName());
}

bool GetSettingDateString(const char* name, char* buffer, uint32_t size, bool& found) {
    UnixSetting setting = ClientSetting(name);
    found = setting.HasValue();
    Instant date;
    try {
        bool dated = setting.HasDate();
        found = found || dated;
        if (!dated) return false;
        date = setting.Date();
    } catch (const DebuggableException&) {
        // The date key is there, but it is no date-time text.
        found = true;
        return false;
    }
    USAsciiStringOfCapacity<31> text = TimeToText(date, TimeZone(0));
    if (!buffer || text.Length() + 1 > size) return false;
    return CopyOut(text, buffer);
}

bool SetSettingDateString(const char* name, const char* text) {
    Instant when(TextToTime(ConstData(text)));
    UnixSetting setting = ClientSetting(name);
    if (!setting.Exists()) return false;
    return setting.SetDateOnly(when);
}
