#include "agent/relay/RelaySelector.h"

#include "agent/relay/InnerRelaySelector.h"
#include "agent/relay/RelayQueries.h"
#include "formats/url/URL.h"
#include "formats/url/URLInfo.h"
#include "foundation/lifetime/ProcessWide.h"
#include "runtime/configuration/SettingValueAccess.h"
#include "runtime/control/ControlManager.h"
#include "runtime/logs/EMsg.h"
#include "runtime/logs/Log.h"
#include "runtime/options/OptionsManager.h"

namespace {

constexpr TimeInterval cProbeMinDelay = TimeInterval::Seconds(30);
constexpr TimeInterval cDefaultMaxRetryTime = TimeInterval::Seconds(120);
constexpr uint16_t cNoDistanceRange = 255;
constexpr IPAddress cLoopback = 0x7F000001;
constexpr uint32_t cLargestPort = 65535;
constexpr IPPort cDefaultPort = 80;

const RetrySource* gRetrySource = nullptr;

const RetrySource& Source() { return gRetrySource ? *gRetrySource : RetrySource::System(); }

RetryTimer FreshProbeTimer() {
    return RetryTimer(cProbeMinDelay, cDefaultMaxRetryTime, cDefaultMaxRetryTime, Instant::Never(), Instant::Never(),
                      Source());
}

HostSelectorEntry& Selected() {
    static ProcessWide<HostSelectorEntry> entry;
    return *entry;
}

bool Answers(const char* expression) {
    Stringy answer;
    return InnerRelaySelector::EvaluateAsString(expression, answer) && answer == "True";
}

}  // namespace

const HostSelectorEntry& SelectedHostSelectorEntry() { return Selected(); }

void SetSelectedHostSelectorEntry(const HostSelectorEntry& entry) { Selected() = entry; }

bool IsValidRelay(const FileLocation&, const HostSelectorEntry&) { return true; }

RelaySelector::RelaySelector() : m_probeTimer(FreshProbeTimer()), m_retryTimer(FreshProbeTimer()) {}

RelaySelector& RelaySelector::The() {
    static ProcessWide<RelaySelector> selector;
    return *selector;
}

void RelaySelector::SetRetrySourceForTesting(const RetrySource* source) { gRetrySource = source; }

void RelaySelector::Initialize(const URL& siteUrl, const FileLocation& siteDirectory, bool useSavedRelay) {
    m_rootServer = Answers("exists main gather service");
    m_relayService = Answers("exists relay service");
    m_siteUrl = Stringy(URLInfo(siteUrl).TextWithFragment());
    m_siteDirectory = siteDirectory;
    m_useSavedRelay = useSavedRelay;
    m_localRelayDownloads = m_localRelayControl = m_localRelayResponded = false;
    m_probeTimer = FreshProbeTimer();
    m_probeCount = 0;
    ResetRegistrationRetries();
    m_state = cRootServer;
}

void RelaySelector::Uninitialize() {
    m_state = cNotStarted;
    InnerRelaySelector::The().Reset();
}

void RelaySelector::ResetRegistrationRetries() {
    const OptionsManager& options = OptionsManager::The();
    m_retriesLeft = options.GetRegisterAttemptCount() - 1;
    m_force = false;
    const TimeInterval maximum = TimeInterval::Seconds(options.GetMaxRegisterAttemptDelaySeconds());
    m_retryTimer = RetryTimer(TimeInterval::Seconds(options.GetMinRegisterAttemptDelaySeconds()), maximum, maximum,
                              Instant::Never(), Instant::Never(), Source());
}

bool RelaySelector::TimeToRetry() const { return m_retryTimer.NextTry() < Instant::Now(); }

bool RelaySelector::DoWork(bool& finished, ClientMeasureLogger& logger) {
    finished = false;
    if (m_state == cNotStarted || m_state == cFinished) return false;
    if (!m_force && !TimeToRetry()) return false;
    const bool forced = m_force;
    m_force = false;
    bool attempted = false;
    try {
        const bool registered = RelaySelect(m_retriesLeft > 0, attempted, logger);
        finished = m_state == cFinished;
        if (registered) return true;
        if (!attempted) return false;
        if (m_retriesLeft > 0) {
            if (forced) return false;
            --m_retriesLeft;
            m_retryTimer.MarkFailure(Instant::Now());
            return false;
        }
        ResetRegistrationRetries();
        return false;
    } catch (const RelaySelectorNotStarted&) {
        Log::MakeEntry("ERROR: Unable to start relay selection.");
    } catch (const RelaySelectorFinished&) {
        Log::MakeEntry("ERROR: Attempt to use finished relay selector.");
    } catch (...) {
        Log::MakeEntry("ERROR: Unexpected exception during relay selection.");
    }
    finished = true;
    Uninitialize();
    return false;
}

bool RelaySelector::RelaySelect(bool retry, bool& attempted, ClientMeasureLogger& logger) {
    attempted = false;
    const URLInfo siteUrl(m_siteUrl.AsConstData());
    bool refused = false;
    switch (m_state) {
        case cNotStarted:
            throw RelaySelectorNotStarted();
        case cFinished:
            throw RelaySelectorFinished();
        case cRootServer:
            if (m_rootServer) {
                const bool registered = DoRootServer(refused, logger);
                attempted = true;
                if (!registered && retry && !refused) return false;
                m_state = cFinished;
                return registered;
            }
            SetSettingValueString("__Relay_Control_RootServer", m_siteUrl.CString());
            [[fallthrough]];
        case cLocalRelay:
            if (!m_relayService) {
                EMsg::RelaySelect("For agent only.");
            } else {
                bool probed = false;
                if (DoRelayProbe(probed, attempted, refused, logger)) {
                    m_state = cFinished;
                    return true;
                }
                if (!probed && !attempted) {
                    m_state = cLocalRelay;
                    return false;
                }
                if (attempted) {
                    m_state = retry && !refused ? cLocalRelay : cFinished;
                    return false;
                }
            }
            [[fallthrough]];
        case cSavedRelay:
            if (m_useSavedRelay && !SelectedHostSelectorEntry().name.empty()) {
                try {
                    const Stringy address = InnerRelaySelector::RelayAddressOf(SelectedHostSelectorEntry(), siteUrl);
                    OptionsManager::The().SetConfiguration(m_localRelayResponded, address);
                    attempted = true;
                    bool forwardFailed = false;
                    if (InnerRelaySelector::AttemptRegistration(cNoDistanceRange, cNoDistanceRange, refused,
                                                                forwardFailed, logger)) {
                        m_state = cFinished;
                        return true;
                    }
                    m_state = retry && !refused ? cSavedRelay : cStartSearch;
                    return false;
                } catch (...) {
                    // The search follows in this step.
                }
            }
            [[fallthrough]];
        case cStartSearch: {
            const bool viaLocalRelay = m_localRelayResponded && m_localRelayDownloads && !m_localRelayControl
                                           ? false
                                           : m_localRelayResponded;
            InnerRelaySelector::The().StartSelection(viaLocalRelay, m_localRelayControl, siteUrl, m_siteDirectory);
            [[fallthrough]];
        }
        case cSearching:
        default: {
            InnerRelaySelector& inner = InnerRelaySelector::The();
            if (inner.RelaySelect(retry, attempted, logger)) {
                m_state = cFinished;
                return true;
            }
            m_state = inner.State() == InnerRelaySelector::cFinished ? cFinished : cSearching;
            return false;
        }
    }
}

bool RelaySelector::DoRootServer(bool& relayRefused, ClientMeasureLogger& logger) {
    EMsg::RelaySelect("Main Relay");
    OptionsManager::The().SetConfigurationRoot();
    bool forwardFailed = false;
    if (!InnerRelaySelector::AttemptRegistration(cNoDistanceRange, cNoDistanceRange, relayRefused, forwardFailed,
                                                 logger))
        return false;
    const URLInfo siteUrl(m_siteUrl.AsConstData());
    HostSelectorEntry self;
    self.name = siteUrl.HasAuthority() ? std::string(MakeString(siteUrl.Host())) : std::string();
    self.address = cLoopback;
    self.port = cDefaultPort;
    if (siteUrl.HasPort()) {
        try {
            const uint32_t port = siteUrl.Port();
            if (port <= cLargestPort) self.port = static_cast<IPPort>(port);
        } catch (...) {
            // A port that does not read keeps the default.
        }
    }
    self.priority = 0;
    self.weight = 0;
    self.ttlLimit = 255;
    self.minimumDistance = self.maximumDistance = 0;
    SetSelectedHostSelectorEntry(self);
    ControlManager::The().RelaySelected(m_siteUrl.AsConstData());
    return true;
}

bool RelaySelector::ProbeLocalRelay() {
    const URLInfo siteUrl(m_siteUrl.AsConstData());
    uint32_t port = cDefaultPort;
    if (siteUrl.HasPort()) {
        try {
            if (siteUrl.Port() <= cLargestPort) port = siteUrl.Port();
        } catch (...) {
            // A port that does not read keeps the default.
        }
    }
    const Stringy address = Stringy("127.0.0.1:") + Stringy(static_cast<unsigned long>(port));
    return GetRelayInfo(address.AsConstData(), siteUrl, m_localRelayDownloads, m_localRelayControl);
}

bool RelaySelector::DoRelayProbe(bool& probed, bool& attempted, bool& relayRefused, ClientMeasureLogger& logger) {
    attempted = false;
    EMsg::RelaySelect("For agent with local relay.");
    const Instant now = Instant::Now();
    if (m_probeCount < cMaximumProbes && m_probeTimer.NextTry() < now) {
        ++m_probeCount;
        if (ProbeLocalRelay()) {
            m_localRelayResponded = true;
            probed = true;
        } else if (m_probeCount < cMaximumProbes) {
            m_probeTimer.MarkFailure(now);
            return false;
        } else {
            probed = true;
        }
    }
    const URLInfo siteUrl(m_siteUrl.AsConstData());
    if (!m_localRelayResponded) {
        EMsg::RelaySelect("Local relay not responding, going direct.");
        OptionsManager::The().SetConfigurationMain(false);
        attempted = true;
        return InnerRelaySelector::RegisterDirect(siteUrl, relayRefused, logger);
    }
    const OptionsManager& options = OptionsManager::The();
    if (!options.GetRelayEnableAutomaticSelect() && options.GetRelaySelectAutomatic()) {
        EMsg::RelaySelect(
            "Local relay going indirect to root(ignoring automatic due to Relay Enable Automatic Selection "
            "setting).");
        OptionsManager::The().SetConfigurationMain(true);
        attempted = true;
        return InnerRelaySelector::RegisterDirect(siteUrl, relayRefused, logger);
    }
    return false;
}
