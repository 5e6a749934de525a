// ConfigurationString: a text kept in the configuration file at the location
// its type, product, section and name give (runtime/ConfigurationImplementation.h).
// Loaded when made (the default stays when nothing is stored; a stored empty
// text replaces it) and written back by Set; nothing reloads it later. Owned
// by one thread.
#pragma once

#include "foundation/bytes/ConstData.h"
#include "foundation/strings/Stringy.h"
#include "runtime/configuration/ConfigurationImplementation.h"

class ConfigurationString {
public:
    ConfigurationString(ConfigurationType type, const char* product, const char* section, const char* name,
                        const char* fallback);
    virtual ~ConfigurationString() = default;

    const Stringy& Value() const { return m_value; }
    // Reads the stored text; the value is unchanged when nothing is stored.
    void Load();
    // Writes the text and takes it as the value; throws
    // ConfigurationStringWriteError, keeping the old value, when the write fails.
    void Set(ConstData text);

private:
    ConfigurationType m_type;
    Stringy m_product;
    Stringy m_section;
    Stringy m_name;
    Stringy m_value;
};
