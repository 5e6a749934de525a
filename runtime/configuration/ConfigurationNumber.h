// ConfigurationNumber and ConfigurationNumber64: a 32- or 64-bit number kept
// in the configuration file at the location its type, product, section and
// name give (runtime/ConfigurationImplementation.h). Loaded when made (the
// default stays when nothing readable is stored) and written back by Set;
// nothing reloads it later. Owned by one thread.
#pragma once

#include <cstdint>

#include "foundation/strings/Stringy.h"
#include "runtime/configuration/ConfigurationImplementation.h"

class ConfigurationNumber {
public:
    ConfigurationNumber(ConfigurationType type, const char* product, const char* section, const char* name,
                        uint32_t fallback);
    virtual ~ConfigurationNumber() = default;

    uint32_t Value() const { return m_value; }
    // Reads the stored number; the value is unchanged when nothing readable is stored.
    void Load();
    // Writes the number and takes it as the value; throws
    // ConfigurationNumberWriteError, keeping the old value, when the write fails.
    void Set(uint32_t value);

private:
    ConfigurationType m_type;
    Stringy m_product;
    Stringy m_section;
    Stringy m_name;
    uint32_t m_value;
};

class ConfigurationNumber64 {
public:
    ConfigurationNumber64(ConfigurationType type, const char* product, const char* section, const char* name,
                          uint64_t fallback);
    virtual ~ConfigurationNumber64() = default;

    uint64_t Value() const { return m_value; }
    void Load();
    // Throws ConfigurationNumberWriteError, keeping the old value, when the write fails.
    void Set(uint64_t value);

private:
    ConfigurationType m_type;
    Stringy m_product;
    Stringy m_section;
    Stringy m_name;
    uint64_t m_value;
};
