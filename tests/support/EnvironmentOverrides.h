// Scope guards for the C library's process-wide state that tests change: an
// environment variable, the local time zone and the locale. Each saves what
// it guards and puts it back when it ends, the way FileSystemCallsOverride
// does for the system-call table. Single-threaded: set-up and tear-down of a
// test.
#pragma once

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace testsupport {

// The variable set to value (removed for nothing) while the guard lives;
// afterwards as it was, set or not.
class EnvironmentVariableOverride {
public:
    EnvironmentVariableOverride(const char* name, const std::optional<std::string>& value)
        : m_name(name), m_saved(Current(name)) {
        Install(value);
    }
    // Leaves the variable as it is; what the test does to it is undone.
    explicit EnvironmentVariableOverride(const char* name) : m_name(name), m_saved(Current(name)) {}
    ~EnvironmentVariableOverride() { Install(m_saved); }
    EnvironmentVariableOverride(const EnvironmentVariableOverride&) = delete;
    EnvironmentVariableOverride& operator=(const EnvironmentVariableOverride&) = delete;

private:
    static std::optional<std::string> Current(const char* name) {
        const char* value = std::getenv(name);
        if (!value) return std::nullopt;
        return std::string(value);
    }
    void Install(const std::optional<std::string>& value) const {
        if (!value) {
            unsetenv(m_name.c_str());
            return;
        }
        setenv(m_name.c_str(), value->c_str(), 1);
    }

    std::string m_name;
    std::optional<std::string> m_saved;
};

// Runs a function when it ends; a guard declares one before the member it
// must outlive, so that the function sees what that member put back.
class AtEnd {
public:
    explicit AtEnd(void (*function)()) : m_function(function) {}
    ~AtEnd() { m_function(); }
    AtEnd(const AtEnd&) = delete;
    AtEnd& operator=(const AtEnd&) = delete;

private:
    void (*m_function)();
};

// The C library's local zone is the POSIX TZ text zone while the guard lives
// (the default form leaves TZ as it is); afterwards the zone of the saved TZ,
// read again.
class TimeZoneOverride {
public:
    TimeZoneOverride() : m_reread(&tzset), m_variable("TZ") {}
    explicit TimeZoneOverride(const char* zone) : m_reread(&tzset), m_variable("TZ", std::string(zone)) { tzset(); }
    TimeZoneOverride(const TimeZoneOverride&) = delete;
    TimeZoneOverride& operator=(const TimeZoneOverride&) = delete;

private:
    AtEnd m_reread;
    EnvironmentVariableOverride m_variable;
};

// The C library's locale (LC_ALL) and LOCPATH as they were when the guard
// was made, put back when it ends.
class LocaleOverride {
public:
    LocaleOverride() : m_locale(std::setlocale(LC_ALL, nullptr)), m_localePath("LOCPATH") {}
    ~LocaleOverride() { std::setlocale(LC_ALL, m_locale.c_str()); }
    LocaleOverride(const LocaleOverride&) = delete;
    LocaleOverride& operator=(const LocaleOverride&) = delete;

private:
    std::string m_locale;
    EnvironmentVariableOverride m_localePath;
};

}  // namespace testsupport
