// A world for the service loop's tests: storage and a client file of the
// test's own, the client log, the real site, run-control and gather wiring,
// a master action site (and another site) held by the action manager, and
// the gather manager's synchronisation replaced by one that records the
// sites it is asked for (or throws, when a test says so). Run control's
// gather permission, the report manager, command polling, the UI queues and
// the evaluation pacing are put back when the fixture ends.
// Single-threaded: set-up and tear-down of a test.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "actions/lifecycle/ActionManager.h"
#include "agent/hooks/RunControlHooks.h"
#include "agent/relay/InnerRelaySelector.h"
#include "agent/relay/RegistrationManager.h"
#include "agent/commands/CommandPollingManager.h"
#include "evaluation/context/TavrelContext.h"
#include "evaluation/pacing/EvaluationManager.h"
#include "evaluation/walk/AdvicePool.h"
#include "foundation/languages/ManyVersion.h"
#include "foundation/streams/ChecksumReceiver.h"
#include "formats/url/URL.h"
#include "reporting/compliance/ClientComplianceLocations.h"
#include "reporting/reports/ReportManager.h"
#include "reporting/uploads/UploadManager.h"
#include "reporting/usage/ClientMeasureLogger.h"
#include "runtime/processes/ProcessTable.h"
#include "runtime/TestConfigFile.h"
#include "runtime/control/ControlManager.h"
#include "runtime/control/RunControlHooks.h"
#include "runtime/files/FileErrors.h"
#include "sites/GatherManager.h"
#include "sites/Site.h"
#include "sites/SiteType.h"
#include "support/AgentStateOverrides.h"
#include "support/ClientLogEntries.h"
#include "support/EngineTestContext.h"
#include "support/InstalledSiteHooks.h"
#include "support/RuntimeStateOverrides.h"
#include "support/SimulatedClock.h"
#include "support/TestSupport.h"

namespace looptest {

// Run control's registration state and gather permission, put back at the end.
class GatherPermissionOverride {
public:
    GatherPermissionOverride()
        : m_unregistered(ControlManager::The().IsUnregistered()), m_allowGather(ControlManager::The().AllowGather()) {}
    ~GatherPermissionOverride() {
        ControlManager& control = ControlManager::The();
        if (m_unregistered) {
            control.RunUnregistered(!m_allowGather);
        } else {
            control.Registered();
        }
        if (!m_allowGather) control.ClearAllowGather();
    }
    GatherPermissionOverride(const GatherPermissionOverride&) = delete;
    GatherPermissionOverride& operator=(const GatherPermissionOverride&) = delete;

private:
    bool m_unregistered;
    bool m_allowGather;
};

// The gather-all and gather-selected requests and a pending reset of run
// control, none while the guard lives.
class GatherRequestsOverride {
public:
    GatherRequestsOverride() { Clear(); }
    ~GatherRequestsOverride() { Clear(); }
    GatherRequestsOverride(const GatherRequestsOverride&) = delete;
    GatherRequestsOverride& operator=(const GatherRequestsOverride&) = delete;

private:
    static void Clear() {
        ControlManager::The().SetGatherAllPending(false);
        ControlManager::The().SetGatherSelectedPending(false);
        ControlManager::The().ClearClientResetPending();
    }
};

// What the recording synchronisation was asked, and whether it throws.
struct SyncedSite {
    std::string name;
    // The version the gather asks the relay for, and whether by CRC.
    uint32_t requiredVersion = 0;
    bool byCRC = false;
};
struct SyncRecord {
    std::vector<SyncedSite> sites;
    // Every synchronisation throws FileNotFoundError; or only one that a
    // command asked for (the site has a required version).
    bool throwNotFound = false;
    bool throwWhenCommanded = false;
    // The synchronised site of that name; null when it was not synchronised.
    const SyncedSite* Find(const std::string& name) const {
        for (const SyncedSite& site : sites)
            if (site.name == name) return &site;
        return nullptr;
    }
};
inline SyncRecord gSync;

inline TransportStatus RecordingSync(Site& site, GatherManager::RemovalCallback, const FileLocation&, const char*,
                                     bool, AuthenticationHandler&) {
    gSync.sites.push_back(SyncedSite{site.Name().CString(), site.GetRequiredVersion(), site.HasRequiredVersion()});
    if (gSync.throwNotFound || (gSync.throwWhenCommanded && site.GetRequiredVersion() != 0))
        throw FileNotFoundError();
    site.FinishedSync(true);
    return TransportStatus::Success();
}

// The CRC-32 by which relays name a site (ChecksumReceiver over its URL text).
inline uint32_t UrlChecksum(const Site& site) {
    ChecksumReceiver checksum;
    checksum.Start();
    checksum.Receive(site.UrlText().AsConstData());
    return checksum.Checksum();
}

inline uint32_t ManyVersionCRC(const std::vector<uint32_t>& parts) {
    return CRC(ConstManyVersionRef(parts.data(), parts.data() + parts.size()));
}

// Every registration attempt succeeds at once, as a relay that accepts would.
inline bool AcceptEveryAttempt(const Stringy&, bool& relayRefused, bool& forwardFailed, uint16_t, uint16_t,
                               ClientMeasureLogger&) {
    relayRefused = false;
    forwardFailed = false;
    ControlManager::The().Registered();
    return true;
}

// Runs body in a forked child over the real evaluation pool (the engine
// loaded and the pool started, which nothing in a process undoes), with the
// process's clock a simulated one (the test's, or one from the real moment
// on), so that the evaluation's and the registration's sleeps take no time.
// The child's failures are printed as they happen and make the result 1.
inline int InEvaluatingChild(const std::function<void()>& body) {
    return testsupport::RunInChild([&] {
        // For the rest of the child's life.
        if (&Clock::Current() == &Clock::System()) new SimulatedClockOverride(Instant::Now());
        testsupport::LoadBuiltEngine();
        EvaluationManager::The();
        AdvicePool::Start(TavrelContext::The());
        InnerRelaySelector::SetRegistrationAttemptForTesting(&AcceptEveryAttempt);
        RegistrationManager::The().RestartForTesting();
        body();
        return testing::Test::HasFailure() ? 1 : 0;
    });
}

// A measure logger of the test's own, on files in dir, over a table of its own.
struct TestMeasureLogger {
    explicit TestMeasureLogger(const testsupport::TempDir& dir)
        : logger(FileLocation((dir / "measure.log").c_str()), FileLocation((dir / "measure.tmp").c_str()),
                 FileLocation((dir / "measure.tim").c_str()), ClientMeasureLogger::cDefaultIntervalSeconds, table) {}
    ProcessTable table;
    ClientMeasureLogger logger;
};

class ServiceLoopWorld : public testing::Test {
protected:
    static constexpr uint32_t cActionSiteVersion = 41;

    void SetUp() override {
        gSync = SyncRecord();
        m_previousSync = GatherManager::SetSynchronizer(&RecordingSync);
        InstallRunControlHooks();
        EvaluationManager::ResetStateForTesting();
        actionSite = Listed("actionsite", "http://relay.example:52311/cgi-bin/quellport/actionsite.fxf",
                            SiteType(SiteType::cMasterActionSiteText));
        const std::vector<uint32_t> parts{5, 1, 0, 0};
        actionSite->SetVersionInfo(cActionSiteVersion, ConstManyVersionRef(parts.data(), parts.data() + parts.size()));
        otherSite = Listed("othersite", "http://relay.example:52311/cgi-bin/quellport/other.fxf", SiteType());
        otherSite->SetVersionInfo(7, ConstManyVersionRef());
        ActionManager::The().SetActionSite(actionSite);
        ControlManager::The().Registered();
        m_seenLines = testsupport::ClientLogEntries().size();
    }
    void TearDown() override {
        ActionManager::The().SetActionSite(nullptr);
        for (Site* site : m_created)
            for (Site* listed = Site::list; listed; listed = listed->Next())
                if (listed == site) {
                    delete site;
                    break;
                }
        GatherManager::SetSynchronizer(m_previousSync);
        EvaluationManager::ResetStateForTesting();
    }

    Site* Listed(const char* name, const char* url, const SiteType& type) {
        Site* site = Site::CreateSite(type, URL(ConstData(url)), name, "");
        m_created.push_back(site);
        return site;
    }

    // The client log's lines since the last call, without the gather
    // manager's lines of each synchronisation.
    std::vector<std::string> NewLogLines() {
        const std::vector<std::string> all = testsupport::ClientLogEntries();
        std::vector<std::string> lines;
        for (size_t i = m_seenLines; i < all.size(); ++i)
            if (all[i].find("Synchroniz") == std::string::npos) lines.push_back(all[i]);
        m_seenLines = all.size();
        return lines;
    }

    testsupport::TempDir dir;
    testconfig::TestConfigFile config;
    testsupport::StoragePathOverride storage{dir.Path()};
    // The loop starts the compliance interface, which makes its folders.
    ClientComplianceLocationsOverride complianceFolders{(dir / "RequestDir").c_str(), (dir / "ResponseDir").c_str()};
    testsupport::LogOverride clientLog;
    testsupport::InstalledSiteHooks siteHooks;
    HookOverride<RunControlHooks> runControlHooks;
    ActionManagerOverride actions;
    ::ReportManagerOverride reports;
    CommandPollingManagerOverride polling;
    testsupport::UIQueuesOverride queues;
    testsupport::GatherManagerOverride gatherRetry;
    GatherPermissionOverride gatherPermission;
    GatherRequestsOverride gatherRequests;
    Site* actionSite = nullptr;
    Site* otherSite = nullptr;

private:
    GatherManager::Synchronizer m_previousSync = nullptr;
    std::vector<Site*> m_created;
    size_t m_seenLines = 0;
};

}  // namespace looptest
