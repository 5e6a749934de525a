#include "runtime/configuration/ConfigurationString.h"

ConfigurationString::ConfigurationString(ConfigurationType type, const char* product, const char* section,
                                         const char* name, const char* fallback)
    : m_type(type), m_product(product), m_section(section), m_name(name), m_value(fallback) {
    Load();
}

void ConfigurationString::Load() {
    ConfigurationImplementation::The().ReadString(m_type, m_product, m_section, m_name, m_value);
}

void ConfigurationString::Set(ConstData text) {
    if (!ConfigurationImplementation::The().WriteString(m_type, m_product, m_section, m_name, text))
        throw ConfigurationStringWriteError();
    m_value = Stringy(text);
}
