// EngineTestContext: an evaluation context for tests of the relevance
// engine, with every facet and the callbacks the engine reads, over data the
// test sets: a client folder (for the engine's world file), settings,
// processes, sites with content items and their headers, a wake-on-LAN
// subnet, and an interrupter whose answers the test chooses. One context is
// "current" at a time (the callbacks are plain functions); the constructor
// makes it current and the destructor clears that. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/EngineInterface.h"
#include "support/TestSupport.h"

namespace testsupport {

// The engine library the build made (variant "" is <build>/lib/libEngine.so;
// the others are <build>/engine-variants/<variant>/libEngine.so).
std::string BuiltEngine(const std::string& variant = "");
// Binds RawInspectorEvaluator to the built engine once per process.
void LoadBuiltEngine();

class EngineTestContext : public InspectorContext,
                          public InspectorInterrupter,
                          public ZIVSettingsContext,
                          public InspectorSettings,
                          public OpenSSLCryptoInspectorContext,
                          public ClientWakeOnLanContext {
public:
    struct Item {
        uint32_t site;  // index into sites
        uint64_t id;
        bool relevant;
        std::string header;  // "Name: value\r\n" lines, then "\r\n"
    };

    EngineTestContext();
    ~EngineTestContext() override;
    EngineTestContext(const EngineTestContext&) = delete;
    EngineTestContext& operator=(const EngineTestContext&) = delete;

    // Writes the engine's world file (key=value lines) in the client folder.
    void SetWorld(const std::map<std::string, std::string>& world);
    std::string ClientFolder() const { return m_folder.Path(); }

    bool TooSoon() override;
    void ThrowInterruptingEvent() override;
    InspectorSettings& Settings() override { return *this; }
    bool GetValue(const char* name, char* out, uint32_t size) override;
    InspectorHexDigest HexSHA1(const char* path) override;
    InspectorCertificateData CertificateData(const char*) override { return {}; }
    bool GetCidrString(InspectorCidrText& out) override;

    // What the test sets.
    std::map<std::string, std::string> settings;
    std::vector<std::string> processes;
    std::vector<std::string> sites;  // names
    int currentSite = -1;            // index into sites, or none
    std::vector<Item> items;
    std::string cidr;                // empty: none
    // TooSoon answers tooSoon; ThrowInterruptingEvent counts its calls and,
    // when interrupt is set, throws the agent's ControlAction.
    bool tooSoon = true;
    bool interrupt = false;
    int interruptCalls = 0;
    int tooSoonCalls = 0;
    // HexSHA1 throws ControlAction when set (an interrupted long hash).
    bool interruptHashing = false;

    static EngineTestContext* Current();

    // The directory each site's callbacks name: <client folder>/sites/<name>.
    std::string SiteDirectory(uint32_t site) const;

private:
    TempDir m_folder;
};

}  // namespace testsupport
