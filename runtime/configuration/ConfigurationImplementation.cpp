#include "runtime/configuration/ConfigurationImplementation.h"

#include <memory>

#include "foundation/bytes/AsciiNumeral.h"
#include "foundation/bytes/Numeral.h"
#include "foundation/lifetime/ProcessWide.h"
#include "runtime/configuration/ConfigurationRegistry.h"

namespace {

constexpr char cProductRoot[] = "Software\\Tavrel\\";
constexpr char cClientSettingRoot[] = "Software\\Tavrel\\VornixClient\\Settings\\Client\\_";

const char* OrEmpty(const char* text) { return text ? text : ""; }

// A number at a location: types 0 and 1 through the registry's own reader
// for the width; types 2 and 3 from the setting's text, taken only when it
// is a decimal numeral that fits. out stays unchanged otherwise.
template <typename Number>
void ReadNumber(ConfigurationImplementation& configuration, ConfigurationType type, const char* product,
                const char* section, const char* name, Number& out,
                bool (*readRegistryNumber)(int32_t, const char*, const char*, Number&),
                Number (*readNumeral)(ConstData)) {
    Stringy path;
    Stringy valueName;
    if (!ConfigurationImplementation::Location(type, product, section, name, path, valueName)) return;
    if (type == cConfigurationProductValue || type == cConfigurationProductValue1) {
        readRegistryNumber(0, path, valueName, out);
        return;
    }
    Stringy text;
    configuration.ReadString(type, product, section, name, text);
    if (text.IsEmpty()) return;
    try {
        out = readNumeral(text.AsConstData());
    } catch (const NotANumeral&) {
        // Not a number: out keeps the value it came with.
    } catch (const NumeralTooLarge&) {
        // Too large for out, which keeps the value it came with.
    }
}

}  // namespace

ConfigurationImplementation& ConfigurationImplementation::The() {
    static ProcessWide<ConfigurationImplementation> implementation;
    return *implementation;
}

bool ConfigurationImplementation::Location(ConfigurationType type, const char* product, const char* section,
                                           const char* name, Stringy& path, Stringy& valueName) {
    switch (type) {
        case cConfigurationProductValue:
        case cConfigurationProductValue1:
            path = Stringy(cProductRoot);
            path += OrEmpty(product);
            path += '\\';
            path += OrEmpty(section);
            valueName = Stringy(OrEmpty(name));
            return true;
        case cConfigurationClientSetting:
        case cConfigurationReservedClientSetting:
            path = Stringy(cClientSettingRoot);
            if (type == cConfigurationReservedClientSetting) path += '_';
            path += OrEmpty(product);
            path += '_';
            path += OrEmpty(section);
            path += '_';
            path += OrEmpty(name);
            valueName = Stringy("value");
            return true;
    }
    return false;
}

void ConfigurationImplementation::ReadString(ConfigurationType type, const char* product, const char* section,
                                             const char* name, Stringy& out) {
    Stringy path;
    Stringy valueName;
    if (!Location(type, product, section, name, path, valueName)) return;
    // Both calls under one hold of the lock, so the length learnt first
    // still holds for the copy.
    AccessLocker locker(ConfigurationLock());
    uint32_t size = 0;
    if (!GetRegString(0, path, valueName, nullptr, &size)) return;
    std::unique_ptr<char[]> buffer(new char[size + 1]);
    uint32_t room = size;
    if (!GetRegString(0, path, valueName, buffer.get(), &room)) return;
    buffer[room] = '\0';
    out = Stringy(buffer.get(), room);
}

bool ConfigurationImplementation::WriteString(ConfigurationType type, const char* product, const char* section,
                                              const char* name, ConstData text) {
    Stringy path;
    Stringy valueName;
    if (!Location(type, product, section, name, path, valueName)) return false;
    return SetRegString(0, path, valueName, text);
}

void ConfigurationImplementation::ReadInteger(ConfigurationType type, const char* product, const char* section,
                                              const char* name, uint32_t& out) {
    ReadNumber(*this, type, product, section, name, out, &GetRegUint32, &ReadAsciiDecimalNumeral);
}

void ConfigurationImplementation::ReadInteger64(ConfigurationType type, const char* product, const char* section,
                                                const char* name, uint64_t& out) {
    ReadNumber(*this, type, product, section, name, out, &GetRegUint64, &ReadAsciiDecimalNumeral64);
}

bool ConfigurationImplementation::WriteInteger(ConfigurationType type, const char* product, const char* section,
                                               const char* name, uint32_t value) {
    if (type == cConfigurationClientSetting) return WriteString(type, product, section, name, Numeral(value).Text());
    if (type != cConfigurationProductValue && type != cConfigurationProductValue1) return false;
    Stringy path;
    Stringy valueName;
    Location(type, product, section, name, path, valueName);
    return SetRegUint32(0, path, valueName, value, false);
}

bool ConfigurationImplementation::WriteInteger64(ConfigurationType type, const char* product, const char* section,
                                                 const char* name, uint64_t value) {
    if (type == cConfigurationClientSetting)
        return WriteString(type, product, section, name, Numeral(static_cast<unsigned long long>(value)).Text());
    if (type != cConfigurationProductValue && type != cConfigurationProductValue1) return false;
    Stringy path;
    Stringy valueName;
    Location(type, product, section, name, path, valueName);
    return SetRegUint64(0, path, valueName, value);
}
