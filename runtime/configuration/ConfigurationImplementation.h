// ConfigurationImplementation: the one place where the typed configuration
// values (runtime/ConfigurationNumber.h, ConfigurationString.h) turn their
// four name parts (type, product, section, name) into a registry-style key
// path and value name and read or write text and numbers there. A stateless
// process-wide singleton (The), made on first use; any thread, each call
// under the configuration lock.
//
// Where a value lives, by type:
//   0, 1   "Software\Tavrel\<product>\<section>", value name <name>
//   2      the client setting "_<product>_<section>_<name>", its "value" key
//          (the section "Software\Tavrel\VornixClient\Settings\Client\_...")
//   3      as 2 with one more "_" before the product
//   other  nowhere: reads leave the value unchanged, writes fail
// The parts are joined unchecked (a "\" in a part adds path levels); a path
// the configuration file cannot hold is not written (the write fails).
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"
#include "foundation/strings/Stringy.h"

enum ConfigurationType : int32_t {
    cConfigurationProductValue = 0,
    cConfigurationProductValue1 = 1,
    cConfigurationClientSetting = 2,
    cConfigurationReservedClientSetting = 3,
};

// Thrown by ConfigurationNumber(64)::Set and ConfigurationString::Set when the
// value cannot be written; caught by type only.
struct ConfigurationNumberWriteError {};
struct ConfigurationStringWriteError {};

class ConfigurationImplementation {
public:
    static ConfigurationImplementation& The();

    // Null parts count as empty texts. Readers leave out unchanged when the
    // value does not exist (or, for numbers, cannot be read).
    void ReadString(ConfigurationType type, const char* product, const char* section, const char* name,
                    Stringy& out);
    bool WriteString(ConfigurationType type, const char* product, const char* section, const char* name,
                     ConstData text);
    // Types 0 and 1: the strtoul rule of GetRegUint32. Types 2 and 3: a
    // non-empty text that is a decimal numeral within 32 bits.
    void ReadInteger(ConfigurationType type, const char* product, const char* section, const char* name,
                     uint32_t& out);
    // Types 0 and 1: strict decimal digits (GetRegUint64). Types 2 and 3: a
    // decimal numeral within 64 bits.
    void ReadInteger64(ConfigurationType type, const char* product, const char* section, const char* name,
                       uint64_t& out);
    // Types 0, 1 and 2; a number of type 3 is never written (false).
    bool WriteInteger(ConfigurationType type, const char* product, const char* section, const char* name,
                      uint32_t value);
    bool WriteInteger64(ConfigurationType type, const char* product, const char* section, const char* name,
                        uint64_t value);

    // The key path and value name of a location; false for a type with none.
    static bool Location(ConfigurationType type, const char* product, const char* section, const char* name,
                         Stringy& path, Stringy& valueName);

private:
    ConfigurationImplementation() = default;
    template <typename> friend class ProcessWide;
};
