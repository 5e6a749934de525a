// Points this process's configuration layer at a client configuration file
// of the test's own and no relay file, from a fresh state, and lets go of it
// afterwards; plus a fixture over an empty client file in a scratch
// directory. Single-threaded: set-up and tear-down of a test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "runtime/configuration/ConfigurationRegistry.h"
#include "support/EnvironmentOverrides.h"
#include "support/TestSupport.h"

namespace testconfig {

// The client file (written empty first when asked) and no relay file for the
// guard's life, from nothing loaded; afterwards nothing loaded and the two
// variables as they were before.
class ClientFileOverride {
public:
    enum class Content { cAsItIs, cEmpty };
    explicit ClientFileOverride(const std::string& path, Content content = Content::cAsItIs)
        : m_client("ZIVClientConfigPath", WrittenAsAsked(path, content)), m_relay("ZIVRelayConfigPath", std::nullopt) {
        ResetConfigurationForTesting();
    }
    ~ClientFileOverride() { ResetConfigurationForTesting(); }
    ClientFileOverride(const ClientFileOverride&) = delete;
    ClientFileOverride& operator=(const ClientFileOverride&) = delete;

private:
    static std::string WrittenAsAsked(const std::string& path, Content content) {
        if (content == Content::cEmpty) testsupport::WriteWholeFile(path, "");
        return path;
    }

    testsupport::EnvironmentVariableOverride m_client;
    testsupport::EnvironmentVariableOverride m_relay;
};

// A key's value as the configuration layer reads it, "<missing>" when absent.
inline std::string ReadRegString(const std::string& section, const char* name) {
    AccessLocker locker(ConfigurationLock());
    const char* value = nullptr;
    if (!GetRegString(0, section.c_str(), name, value)) return "<missing>";
    return value;
}

// Every test starts over an empty "client.ini" in its own directory.
class EmptyClientFileTest : public testing::Test {
protected:
    testsupport::TempDir dir;
    std::string m_client = dir / "client.ini";
    ClientFileOverride m_clientFile{m_client, ClientFileOverride::Content::cEmpty};
};

}  // namespace testconfig
