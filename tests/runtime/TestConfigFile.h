// A client configuration file for tests of the settings readers: the test
// states the client settings and global options it wants, the file is
// written in the INI form by this helper (independently of the code under
// test), made the process's configuration file and reloaded; afterwards the
// file is read back here to see what the code wrote. Single-threaded.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "support/EnvironmentOverrides.h"
#include "support/TestSupport.h"
#include "runtime/configuration/ConfigurationRegistry.h"

namespace testconfig {

inline const std::string cClientSection = "Software\\Tavrel\\VornixClient\\Settings\\Client\\";
inline const std::string cGlobalSection = "Software\\Tavrel\\VornixClient\\GlobalOptions";

// The file's escaping: every byte outside 0x21-0x7F, and "%" and '"', as
// "%" and two upper-case hexadecimal digits; the empty value as "".
inline std::string Escape(const std::string& value) {
    if (value.empty()) return "\"\"";
    std::string out;
    const char* hex = "0123456789ABCDEF";
    for (unsigned char c : value) {
        if (c > 0x20 && c < 0x80 && c != '%' && c != '"') {
            out += static_cast<char>(c);
            continue;
        }
        out += '%';
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

inline std::string Unescape(const std::string& value) {
    if (value == "\"\"") return "";
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '%' && i + 2 < value.size()) {
            out += static_cast<char>(std::stoi(value.substr(i + 1, 2), nullptr, 16));
            i += 2;
            continue;
        }
        out += value[i];
    }
    return out;
}

// A dated client setting as the file holds it.
struct Setting {
    std::optional<std::string> value;
    std::optional<std::string> effectiveDate;
};

class TestConfigFile {
public:
    // The file is the client file and no relay file is named while the
    // object lives; the two variables are as they were afterwards.
    TestConfigFile() { Write(); }

    const std::string& Path() const { return m_path; }
    const testsupport::TempDir& Dir() const { return m_dir; }

    // The next Write holds these.
    void SetSetting(const std::string& key, const std::string& value) { m_settings[key].value = value; }
    void SetDatedSetting(const std::string& key, const std::string& value, const std::string& date) {
        m_settings[key] = Setting{value, date};
    }
    void SetGlobalOption(const std::string& name, const std::string& value) { m_globals[name] = value; }
    void Clear() {
        m_settings.clear();
        m_globals.clear();
    }

    // Writes the file under a new name and renames it into place, gives it a
    // modification time of its own (the reloader compares stamps) and has
    // the configuration layer reload it.
    void Write() {
        std::string text = "\n";
        for (const auto& [key, setting] : m_settings) {
            text += "[" + cClientSection + key + "]\n";
            if (setting.value) text += "value = " + Escape(*setting.value) + "\n";
            if (setting.effectiveDate) text += "effective date = " + Escape(*setting.effectiveDate) + "\n";
            text += "\n";
        }
        if (!m_globals.empty()) {
            text += "[" + cGlobalSection + "]\n";
            for (const auto& [name, value] : m_globals) text += name + " = " + Escape(value) + "\n";
        }
        std::string temporary = m_path + ".new";
        testsupport::WriteWholeFile(temporary, text);
        static long stamp = 1000000000;
        timespec times[2] = {{++stamp, 0}, {stamp, 0}};
        utimensat(AT_FDCWD, temporary.c_str(), times, 0);
        std::rename(temporary.c_str(), m_path.c_str());
        ReparseConfigFile();
    }

    // What the file now holds for a key of a section, read with the file
    // format's own rules (first "=" separates, white space around it and at
    // the end dropped, escapes undone).
    std::optional<std::string> Stored(const std::string& section, const std::string& name) const {
        std::string text = testsupport::ReadWholeFile(m_path);
        std::string current;
        size_t at = 0;
        std::optional<std::string> found;
        while (at <= text.size()) {
            size_t end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(at, end - at);
            at = end + 1;
            size_t first = line.find_first_not_of(" \t\r");
            if (first == std::string::npos) continue;
            line = line.substr(first);
            if (line[0] == '[') {
                current = line.substr(1, line.find(']') - 1);
                continue;
            }
            size_t equals = line.find('=');
            if (equals == std::string::npos) continue;
            std::string key = line.substr(0, line.find_last_not_of(" \t", equals - 1) + 1);
            size_t valueStart = line.find_first_not_of(" \t", equals + 1);
            std::string value = valueStart == std::string::npos ? "" : line.substr(valueStart);
            value = value.substr(0, value.find_last_not_of(" \t\r") + 1);
            if (current == section && key == name) found = Unescape(value);
        }
        return found;
    }
    std::optional<std::string> StoredValue(const std::string& key) const { return Stored(cClientSection + key, "value"); }
    std::optional<std::string> StoredDate(const std::string& key) const {
        return Stored(cClientSection + key, "effective date");
    }
    std::optional<std::string> StoredGlobal(const std::string& name) const { return Stored(cGlobalSection, name); }

private:
    testsupport::TempDir m_dir;
    std::string m_path = m_dir / "client.cfg";
    testsupport::EnvironmentVariableOverride m_client{"ZIVClientConfigPath", m_path};
    testsupport::EnvironmentVariableOverride m_relay{"ZIVRelayConfigPath", std::nullopt};
    std::map<std::string, Setting> m_settings;
    std::map<std::string, std::string> m_globals;
};

}  // namespace testconfig
