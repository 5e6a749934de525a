#include "runtime/configuration/ConfigurationNumber.h"

ConfigurationNumber::ConfigurationNumber(ConfigurationType type, const char* product, const char* section,
                                         const char* name, uint32_t fallback)
    : m_type(type), m_product(product), m_section(section), m_name(name), m_value(fallback) {
    Load();
}

void ConfigurationNumber::Load() {
    ConfigurationImplementation::The().ReadInteger(m_type, m_product, m_section, m_name, m_value);
}

void ConfigurationNumber::Set(uint32_t value) {
    if (!ConfigurationImplementation::The().WriteInteger(m_type, m_product, m_section, m_name, value))
        throw ConfigurationNumberWriteError();
    m_value = value;
}

ConfigurationNumber64::ConfigurationNumber64(ConfigurationType type, const char* product, const char* section,
                                             const char* name, uint64_t fallback)
    : m_type(type), m_product(product), m_section(section), m_name(name), m_value(fallback) {
    Load();
}

void ConfigurationNumber64::Load() {
    ConfigurationImplementation::The().ReadInteger64(m_type, m_product, m_section, m_name, m_value);
}

void ConfigurationNumber64::Set(uint64_t value) {
    if (!ConfigurationImplementation::The().WriteInteger64(m_type, m_product, m_section, m_name, value))
        throw ConfigurationNumberWriteError();
    m_value = value;
}
