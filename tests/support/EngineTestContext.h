// EngineTestContext: an evaluation context for tests of the relevance
// engine, with every facet and the callbacks the engine reads, over data the
// test sets: a client folder (for the engine's world file), settings,
// processes, sites with content items and their headers, a wake-on-LAN
// subnet, a fixed clock and time zone, the server's date, the boot time, the
// agent's version and console user, and an interrupter whose answers the
// test chooses. One context is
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
                          public InspectorClockContext,
                          public InspectorClientContext,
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
    int64_t CtxNow() override { return now; }
    int32_t CtxLocalZoneOffset(int64_t instant) override;
    int64_t CtxApparentServerTime() override { return serverTime; }
    bool CtxBootTime(int64_t& instant) override;
    const char* CtxClientVersion() override { return clientVersion.c_str(); }
    bool CtxCurrentUser(char* out, uint32_t size) override;

    // What the test sets.
    std::map<std::string, std::string> settings;
    std::vector<std::string> processes;
    std::vector<std::string> sites;  // names
    int currentSite = -1;            // index into sites, or none
    std::vector<Item> items;
    std::string cidr;                // empty: none
    // The clock (microseconds since 1970, UTC) and the local zone: zoneOffset
    // (seconds east), or from each instant in zoneChanges on, its offset.
    int64_t now = 0;
    int32_t zoneOffset = 0;
    std::map<int64_t, int32_t> zoneChanges;
    int64_t serverTime = 0;
    int64_t bootTime = 0;  // 0: unknown
    std::string clientVersion = "7.1.8.13";
    std::string currentUser;  // empty: nobody logged in
    int zoneCalls = 0;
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
