#include "agent/relay/InnerRelaySelector.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "agent/relay/RegistrationManager.h"
#include "agent/relay/RelayQueries.h"
#include "agent/relay/RelaySelector.h"
#include "evaluation/RelevanceSubstitution.h"
#include "formats/url/URLInfo.h"
#include "foundation/errors/DebuggableException.h"
#include "foundation/lifetime/ProcessWide.h"
#include "foundation/streams/StringReceiver.h"
#include "runtime/configuration/ConfigurationRegistry.h"
#include "runtime/configuration/SettingValueAccess.h"
#include "runtime/control/ControlManager.h"
#include "runtime/control/Interruptor.h"
#include "runtime/files/FileItem.h"
#include "runtime/files/ReadFile.h"
#include "runtime/logs/EMsg.h"
#include "runtime/network/IPAddress.h"
#include "runtime/options/OptionsManager.h"
#include "sites/masthead/ConstDataToUint32.h"
#include "transport/relay/HostSelector.h"
#include "transport/relay/ServiceReply.h"
#include "foundation/errors/CaughtException.h"

namespace {

constexpr const char cRelayListName[] = "Relays.dat";
constexpr uint8_t cUnknownDistance = 255;
constexpr uint16_t cNoDistanceRange = 255;
constexpr IPPort cDefaultRelayPort = 80;
constexpr uint32_t cServiceReplySpace = 32 * 1024;
constexpr uint64_t cLargestRelayList = 4294967295ull;
constexpr uint32_t cRegistrationListPathSpace = 2048;
constexpr uint32_t cAgeLimitSpace = 64;
constexpr uint32_t cDefaultDescendantAge = 259200;
constexpr uint32_t cLeastDescendantAge = 3600;
constexpr uint32_t cEnoughLogDetail = 300;

const char cGatewayExpression[] = "addresses of gateway lists of adapters of network";
const char cMaskExpression[] = "subnet masks of adapters whose (exists address of gateway lists of it) of network";

class SelectorOffer : public InnerRelaySelector::CandidateOffer {
public:
    SelectorOffer(std::vector<HostSelectorEntry> candidates, uint8_t maximumTTL, TimeInterval pingDelay,
                  const HostSelectorEntry& previous, bool minimalRepetition)
        : m_selector(std::move(candidates), maximumTTL, pingDelay, previous, minimalRepetition) {}
    HostSelectorEntry SelectHost() override { return m_selector.SelectHost(); }

private:
    HostSelector m_selector;
};

std::unique_ptr<InnerRelaySelector::CandidateOffer> MakeSelectorOffer(std::vector<HostSelectorEntry> candidates,
                                                                      uint8_t maximumTTL, TimeInterval pingDelay,
                                                                      const HostSelectorEntry& previous,
                                                                      bool minimalRepetition) {
    return std::make_unique<SelectorOffer>(std::move(candidates), maximumTTL, pingDelay, previous,
                                           minimalRepetition);
}

bool RegisterWithManager(const Stringy& url, bool& relayRefused, bool& relayForwardFailed, uint16_t minHops,
                         uint16_t maxHops, ClientMeasureLogger& logger) {
    return RegistrationManager::The().Register(url, relayRefused, relayForwardFailed, minHops, maxHops, logger);
}

bool EvaluateWithEngine(const char* expression, Stringy& out) {
    return RelevanceSubstitution::EvaluateRelevanceAsString(expression, std::strlen(expression), out);
}

InnerRelaySelector::RelevanceEvaluation gRelevance = &EvaluateWithEngine;
InnerRelaySelector::OfferMaker gOfferMaker = &MakeSelectorOffer;
InnerRelaySelector::RegistrationAttempt gRegistrationAttempt = &RegisterWithManager;

Stringy SiteUrlText(const URLInfo& siteUrl) { return Stringy(siteUrl.TextWithFragment()); }

TimeInterval PingDelay(const OptionsManager& options) {
    return TimeInterval(static_cast<int64_t>(options.GetRelaySelectPingDelayMicroSeconds()));
}

// The one-relay list a configured relay URL gives, as a relay list would.
std::vector<HostSelectorEntry> CandidatesOfUrl(const Stringy& url, const URLInfo& siteUrl) {
    std::string space(cServiceReplySpace, '\0');
    Buffer out(Data(reinterpret_cast<byte*>(space.data()), cServiceReplySpace));
    const Stringy service = InnerRelaySelector::ServiceNameOf(siteUrl);
    const Stringy domain = InnerRelaySelector::DomainOf(siteUrl);
    const std::vector<ServiceURL> urls{{url.AsConstData(), 1, 0, ConstData(), 255}};
    MakeDNSReplyFromServiceURLs(out, service.AsConstData(), urls, cDefaultRelayPort, domain.AsConstData());
    StopInterruptor interruptor;
    return MakeHostListFromServiceReply(service.AsConstData(), domain.AsConstData(), out.Used(), Instant::Now(),
                                        interruptor);
}

// The nearest of the candidates by the manual time-to-live, or false when
// that is 0 (nothing to measure).
bool MeasureCandidates(std::vector<HostSelectorEntry> candidates, HostSelectorEntry& nearest) {
    const OptionsManager& options = OptionsManager::The();
    const uint8_t ttl = options.GetRelaySelectManualMaximumTTLToPing();
    if (ttl == 0) return false;
    std::unique_ptr<InnerRelaySelector::CandidateOffer> offer =
        gOfferMaker(std::move(candidates), ttl, PingDelay(options), HostSelectorEntry(),
                    options.GetRelaySelectPingMinimalRepetitionCounts());
    nearest = offer->SelectHost();
    return true;
}

bool IsDottedAddress(ConstData host) { return IsNumericAddress(host); }

}  // namespace

// ---- token list --------------------------------------------------------------

Stringy InnerRelaySelector::TokenList::Current() const {
    const int32_t at = m_text.Find(m_separator);
    Stringy entry = at < 0 ? m_text : m_text.Left(at);
    uint32_t length = entry.GetLength();
    while (length > 0 && entry[length - 1] == ' ') --length;
    return entry.Left(static_cast<int32_t>(length));
}

void InnerRelaySelector::TokenList::Advance() {
    const int32_t at = m_text.Find(m_separator);
    if (at < 0) {
        m_text = Stringy();
        return;
    }
    m_text = m_text.Mid(at + 1);
    m_text.StripLeadingAndTrailingWhite();
}

// ---- the singleton -----------------------------------------------------------

InnerRelaySelector& InnerRelaySelector::The() {
    static ProcessWide<InnerRelaySelector> selector;
    return *selector;
}

bool InnerRelaySelector::EvaluateAsString(const char* expression, Stringy& out) { return gRelevance(expression, out); }

void InnerRelaySelector::SetRelevanceEvaluationForTesting(RelevanceEvaluation evaluation) {
    gRelevance = evaluation ? evaluation : &EvaluateWithEngine;
}

void InnerRelaySelector::SetOfferMakerForTesting(OfferMaker maker) {
    gOfferMaker = maker ? maker : &MakeSelectorOffer;
}

void InnerRelaySelector::SetRegistrationAttemptForTesting(RegistrationAttempt attempt) {
    gRegistrationAttempt = attempt ? attempt : &RegisterWithManager;
}

void InnerRelaySelector::DropSearch() {
    m_offer.reset();
    m_relayList.reset();
}

void InnerRelaySelector::Reset() {
    DropSearch();
    m_state = cNotStarted;
}

void InnerRelaySelector::StartSelection(bool viaLocalRelay, bool, const URLInfo& siteUrl,
                                        const FileLocation& siteDirectory) {
    m_viaLocalRelay = viaLocalRelay;
    m_siteUrl = SiteUrlText(siteUrl);
    m_foundCandidate = m_affiliationsExhausted = false;
    m_forwardFailures = 0;
    m_candidate = HostSelectorEntry();
    m_checkLoops = LocalRegistrationListIsRecent();

    OptionsManager& options = OptionsManager::The();
    if (!options.GetRelaySelectAutomatic()) {
        EMsg::RelaySelect("Initializing manual selection.");
        m_state = cPrimary;
        m_manualList = TokenList(options.ManualRelayList(), ';');
        return;
    }
    m_relayList.reset();
    try {
        const FileLocation list(siteDirectory, cRelayListName);
        FileItem item;
        if (item.TryToGet(list) && item.IsFile() && item.Length() >= 1 && item.Length() < cLargestRelayList) {
            auto bytes = std::make_unique<std::string>();
            StringReceiver receiver(*bytes);
            ReadFile(list, receiver, 0);
            m_relayList = std::move(bytes);
        }
    } catch (...) {
        // Without a relay list the affiliations run out and failover follows;
        // the trace says why the list was not read.
        m_relayList.reset();
        EMsg::RelaySelect("Relay list unreadable", CurrentExceptionName().Text());
    }
    Stringy seek;
    options.GetAffiliationSeekList(seek);
    seek.MakeLower();
    seek.Replace('.', '_');
    seek.StripLeadingAndTrailingWhite();
    if (seek.IsEmpty()) {
        m_affiliations = TokenList("*", ';');
        EMsg::RelaySelect("Initializing automatic selection.", "");
    } else {
        m_affiliations = TokenList(seek, ';');
        EMsg::RelaySelect("Initializing automatic selection with affiliations", seek.CString());
    }
    NextSelection();
}

bool InnerRelaySelector::LocalRegistrationListIsRecent() {
    char path[cRegistrationListPathSpace];
    uint32_t size = sizeof path;
    if (!GetRegString(0, "SOFTWARE\\Tavrel\\Vornix Server\\ClientRegister", "RegistrationList Location", path,
                      &size) ||
        path[0] == '\0')
        return false;
    FileItem item;
    if (!item.TryToGet(FileLocation(path))) return false;
    uint32_t age = cDefaultDescendantAge;
    char limit[cAgeLimitSpace];
    uint32_t limitSize = sizeof limit;
    if (GetRegString(0,
                     "SOFTWARE\\Tavrel\\VornixClient\\Settings\\Client\\"
                     "_VornixServer_ClientRegister_IsDescendantExpirationAge",
                     "value", limit, &limitSize) &&
        limit[0] != '\0') {
        age = std::max(ConstDataToUint32(ConstData(limit)), cLeastDescendantAge);
    }
    return !(item.ModificationTime() < Instant::Now() - TimeInterval::Seconds(age));
}

// ---- candidates --------------------------------------------------------------

Stringy InnerRelaySelector::ServiceNameOf(const URLInfo& siteUrl) {
    if (!siteUrl.HasAuthority()) return Stringy();
    const ConstData host = siteUrl.Host();
    if (IsDottedAddress(host)) {
        const IPAddress address = TextToIPAddress(host);
        Stringy name("ZIV");
        for (int shift = 24; shift >= 0; shift -= 8) {
            name += Stringy(static_cast<unsigned>((address >> shift) & 0xFF));
            if (shift) name += "_";
        }
        return name;
    }
    const Stringy text(host);
    const int32_t dot = text.Find('.');
    return dot < 0 ? text : text.Left(dot);
}

Stringy InnerRelaySelector::DomainOf(const URLInfo& siteUrl) {
    if (!siteUrl.HasAuthority()) return Stringy();
    const ConstData host = siteUrl.Host();
    if (IsDottedAddress(host)) return Stringy();
    const Stringy text(host);
    const int32_t dot = text.Find('.');
    if (dot < 0) return Stringy();
    return text.Mid(dot + 1);
}

std::vector<HostSelectorEntry> InnerRelaySelector::MakeCandidateList(ConstData relayList, const URLInfo& siteUrl,
                                                                     const Stringy& affiliation) {
    if (relayList.IsEmpty()) return {};
    Stringy service = ServiceNameOf(siteUrl);
    const Stringy domain = DomainOf(siteUrl);
    if (!affiliation.IsEmpty() && affiliation != Stringy("*")) service = affiliation + "." + service;
    StopInterruptor interruptor;
    return MakeHostListFromServiceReply(service.AsConstData(), domain.AsConstData(), relayList, Instant::Now(),
                                        interruptor);
}

uint32_t InnerRelaySelector::GetForbiddenAddressesCount() {
    uint32_t count = 0;
    const uint32_t* addresses = nullptr;
    ControlManager::The().GetIPAddressList(count, &addresses);
    return count;
}

void InnerRelaySelector::GetForbiddenAddresses(std::vector<IPAddress>& out) {
    uint32_t count = 0;
    const uint32_t* addresses = nullptr;
    ControlManager::The().GetIPAddressList(count, &addresses);
    out.assign(addresses, addresses + count);
}

void InnerRelaySelector::NextSelection() {
    try {
        m_candidate = HostSelectorEntry();
        const Stringy affiliation = m_affiliations.Current();
        const URLInfo siteUrl(m_siteUrl.AsConstData());
        std::vector<HostSelectorEntry> candidates =
            MakeCandidateList(m_relayList ? ConstData(m_relayList->data(), static_cast<uint32_t>(m_relayList->size()))
                                          : ConstData(),
                              siteUrl, affiliation);
        if (!candidates.empty() && EMsg::GetLogDetail() >= cEnoughLogDetail) {
            if (affiliation.IsEmpty() || affiliation == Stringy("*"))
                EMsg::RelaySelect("Seeking unaffiliated relay.");
            else
                EMsg::RelaySelect(("Seeking '" + affiliation + "' affiliated relay.").CString());
            for (const HostSelectorEntry& entry : candidates) {
                const Stringy line = Stringy("  host: ") + entry.name.c_str() + " priority:" +
                                     Stringy(static_cast<unsigned>(entry.priority)) + " weight:" +
                                     Stringy(static_cast<unsigned>(entry.weight)) + " maxttl:" +
                                     Stringy(static_cast<unsigned>(entry.ttlLimit));
                EMsg::RelaySelect(line.CString());
            }
        }
        if (GetForbiddenAddressesCount() > 0) {
            std::vector<IPAddress> own;
            GetForbiddenAddresses(own);
            EraseAddresses(candidates, ConstArrayOf<IPAddress>{own.data(), own.data() + own.size()});
        }
        try {
            Stringy gateway;
            if (EvaluateAsString(cGatewayExpression, gateway)) {
                const IPAddress router = TextToIPAddress(gateway.AsConstData());
                Stringy mask;
                if (EvaluateAsString(cMaskExpression, mask))
                    SetDistanceBySubnet(candidates, router, TextToIPAddress(mask.AsConstData()));
            }
        } catch (const DebuggableException&) {
            // Not one dotted address each (several adapters): no distance hint.
        }
        const OptionsManager& options = OptionsManager::The();
        const HostSelectorEntry& selected = SelectedHostSelectorEntry();
        m_offer = gOfferMaker(std::move(candidates), options.GetRelaySelectMaximumTTLToPing(), PingDelay(options),
                              selected.name.empty() ? HostSelectorEntry() : selected,
                              options.GetRelaySelectPingMinimalRepetitionCounts());
        m_state = cAutomatic;
    } catch (...) {
        EMsg::RelaySelect("Automatic selection failed", CurrentExceptionName().Text());
        m_state = cFailover;
    }
}

bool InnerRelaySelector::DoSelectionLoop(bool retry, bool& attempted, ClientMeasureLogger& logger) {
    attempted = false;
    const URLInfo siteUrl(m_siteUrl.AsConstData());
    for (;;) {
        if (ControlManager::The().GetStopRequest()) break;
        if (!m_candidate.name.empty() || m_candidate.address != 0) {
            attempted = true;
            try {
                bool refused = false;
                bool forwardFailed = false;
                if (TryCandidate(m_viaLocalRelay, m_checkLoops, m_candidate, siteUrl, refused, forwardFailed,
                                 logger))
                    return true;
                if (forwardFailed && !retry) ++m_forwardFailures;
                if (!(retry && !refused)) m_candidate = HostSelectorEntry();
                return false;
            } catch (...) {
                // The candidate is abandoned; the next one replaces it below.
                m_candidate = HostSelectorEntry();
            }
        }
        if (!m_offer) break;
        HostSelectorEntry next;
        try {
            next = m_offer->SelectHost();
        } catch (...) {
            EMsg::RelaySelect("Host selection failed", CurrentExceptionName().Text());
            break;
        }
        if (next.maximumDistance == cUnknownDistance) continue;
        m_candidate = next;
        m_foundCandidate = true;
    }
    m_affiliations.Advance();
    if (m_affiliations.IsEmpty()) {
        m_affiliationsExhausted = true;
        return false;
    }
    NextSelection();
    m_affiliationsExhausted = false;
    return false;
}

bool InnerRelaySelector::RelaySelect(bool retry, bool& attempted, ClientMeasureLogger& logger) {
    attempted = true;
    if (m_state == cNotStarted) throw RelaySelectorNotStarted();
    if (m_state == cFinished) throw RelaySelectorFinished();
    if (m_state > cFinished) {
        attempted = false;
        return false;
    }
    const bool automatic = OptionsManager::The().GetRelaySelectAutomatic();
    bool refused = false;
    const bool manualSteps = !m_foundCandidate && !automatic;
    switch (m_state) {
        case cAutomatic: {
            if (DoSelectionLoop(retry, attempted, logger)) {
                EMsg::RelaySelect("Finished (selected nearby relay).");
                m_state = cFinished;
                DropSearch();
                return true;
            }
            if (m_forwardFailures < OptionsManager::The().GetAutomaticRoutesToTryBeforeFailover() &&
                !m_affiliationsExhausted) {
                m_state = cAutomatic;
                return false;
            }
            m_state = cFailover;
            DropSearch();
            [[fallthrough]];
        }
        case cPrimary:
            if (manualSteps && !OptionsManager::The().PrimaryDownloadRelayUrl().IsEmpty()) {
                if (DoPrimary(refused, logger)) {
                    EMsg::RelaySelect("Finished (selected primary).");
                    m_state = cFinished;
                    return true;
                }
                m_state = retry && !refused ? cPrimary : cSecondary;
                return false;
            }
            if (m_state == cPrimary) m_state = cSecondary;
            [[fallthrough]];
        case cSecondary:
            if (manualSteps &&
                !OptionsManager::The().SecondaryDownloadRelayUrl().IsEmpty()) {
                if (DoSecondary(refused, logger)) {
                    EMsg::RelaySelect("Finished (selected secondary).");
                    m_state = cFinished;
                    return true;
                }
                m_state = retry && !refused ? cSecondary : cManualList;
                return false;
            }
            if (m_state == cSecondary) m_state = cManualList;
            [[fallthrough]];
        case cManualList:
            if (manualSteps && !m_manualList.IsEmpty() &&
                !m_manualList.Current().IsEmpty()) {
                const Stringy entry = m_manualList.Current();
                if (DoManualSelect(entry.AsConstData(), refused, logger)) {
                    EMsg::RelaySelect("Finished (manual select).");
                    m_state = cFinished;
                    return true;
                }
                if (!(retry && !refused)) {
                    m_manualList.Advance();
                    m_state = m_manualList.Current().IsEmpty() ? cFailover : cManualList;
                }
                return false;
            }
            if (m_state == cManualList) m_state = cFailover;
            [[fallthrough]];
        case cFailover:
            if (!OptionsManager::The().FailoverRelayUrl().IsEmpty()) {
                if (DoFailover(refused, logger)) {
                    EMsg::RelaySelect("Finished (selected failover).");
                    m_state = cFinished;
                    return true;
                }
                m_state = retry && !refused ? cFailover : cRoot;
                return false;
            }
            m_state = cRoot;
            [[fallthrough]];
        case cRoot:
        default:
            m_state = cFinished;
            if (DoRoot(refused, logger)) {
                EMsg::RelaySelect("Finished (selected root).");
                return true;
            }
            if (retry && !refused) {
                m_state = cRoot;
                return false;
            }
            EMsg::RelaySelect("Finished (no relay selected).");
            return false;
    }
}

// ---- the attempts of one step -----------------------------------------------------

bool InnerRelaySelector::TryConfiguredRelay(const Stringy& url, bool& relayRefused, ClientMeasureLogger& logger) {
    const URLInfo siteUrl(m_siteUrl.AsConstData());
    return TryRelayUrl(url, m_viaLocalRelay, m_checkLoops, siteUrl, relayRefused, logger);
}

bool InnerRelaySelector::DoPrimary(bool& relayRefused, ClientMeasureLogger& logger) {
    return TryConfiguredRelay(OptionsManager::The().PrimaryDownloadRelayUrl(), relayRefused, logger);
}

bool InnerRelaySelector::DoSecondary(bool& relayRefused, ClientMeasureLogger& logger) {
    return TryConfiguredRelay(OptionsManager::The().SecondaryDownloadRelayUrl(), relayRefused, logger);
}

bool InnerRelaySelector::DoFailover(bool& relayRefused, ClientMeasureLogger& logger) {
    return TryConfiguredRelay(OptionsManager::The().FailoverRelayUrl(), relayRefused, logger);
}

bool InnerRelaySelector::DoManualSelect(ConstData entry, bool& relayRefused, ClientMeasureLogger& logger) {
    Stringy url;
    OptionsManager::The().BuildManualRelayUrl(entry, url);
    return TryConfiguredRelay(url, relayRefused, logger);
}

bool InnerRelaySelector::DoRoot(bool& relayRefused, ClientMeasureLogger& logger) {
    if (m_viaLocalRelay) {
        EMsg::RelaySelect("Going indirect to root.");
        OptionsManager::The().SetConfigurationMain(true);
    } else {
        EMsg::RelaySelect("Going direct.");
        OptionsManager::The().SetConfigurationMain(false);
    }
    const URLInfo siteUrl(m_siteUrl.AsConstData());
    return RegisterDirect(siteUrl, relayRefused, logger);
}

// ---- shared attempt procedures ---------------------------------------------------

bool InnerRelaySelector::AttemptRegistration(uint16_t minHops, uint16_t maxHops, bool& relayRefused,
                                             bool& relayForwardFailed, ClientMeasureLogger& logger) {
    Stringy url;
    OptionsManager::The().GetRegistrationUrl(url);
    const bool registered = gRegistrationAttempt(url, relayRefused, relayForwardFailed, minHops, maxHops, logger);
    EMsg::RelaySelect(registered ? "Selection Complete" : "Failed registration attempt");
    return registered;
}

bool InnerRelaySelector::RegisterDirect(const URLInfo& siteUrl, bool& relayRefused, ClientMeasureLogger& logger) {
    bool forwardFailed = false;
    if (!AttemptRegistration(cNoDistanceRange, cNoDistanceRange, relayRefused, forwardFailed, logger)) return false;
    if (OptionsManager::The().GetRelaySelectManualMaximumTTLToPing() == 0) return true;
    const Stringy siteText = SiteUrlText(siteUrl);
    try {
        HostSelectorEntry nearest;
        std::vector<HostSelectorEntry> candidates = CandidatesOfUrl(siteText, siteUrl);
        if (candidates.empty() || !MeasureCandidates(std::move(candidates), nearest)) nearest = HostSelectorEntry();
        SetSelectedHostSelectorEntry(nearest);
    } catch (...) {
        // Registered all the same; only the distance hint is lost.
        SetSelectedHostSelectorEntry(HostSelectorEntry());
    }
    ControlManager::The().RelaySelected(siteText.AsConstData());
    return true;
}

Stringy InnerRelaySelector::RelayAddressOf(const HostSelectorEntry& entry, const URLInfo&) {
    const Stringy dotted(IPAddressToText(entry.address).c_str());
    Stringy underscored = dotted;
    underscored.Replace('.', '_');
    const Stringy name(entry.name.c_str());
    const int32_t dot = name.Find('.');
    const Stringy label = dot < 0 ? name : name.Left(dot);
    // A relay list's made-up numeric names are blanked by its reader: an
    // entry without a name is addressed by its address too.
    if (name.IsEmpty() || label == underscored)
        return dotted + ":" + Stringy(static_cast<unsigned>(entry.port));
    Stringy address = name;
    if (address.GetLength() > 0 && address[address.GetLength() - 1] == '.')
        address = address.Left(static_cast<int32_t>(address.GetLength() - 1));
    if (entry.port != 0) address += ":" + Stringy(static_cast<unsigned>(entry.port));
    return address;
}

bool InnerRelaySelector::IsLoop(const Stringy& address, const URLInfo& siteUrl) {
    const uint32_t id = GetIdOfRelay(address.AsConstData(), siteUrl);
    EMsg::RelaySelect("ID of potential relay is", Stringy(static_cast<unsigned long>(id)).CString());
    if (id == 0) return true;
    if (IsDencendant(id, siteUrl)) {
        EMsg::RelaySelect("This relay is a decendant.  Rejecting.");
        return true;
    }
    EMsg::RelaySelect("This relay is not a decendant.  Accepting.");
    return false;
}

bool InnerRelaySelector::IsRemoteDownloadRelay(bool checkLoop, const Stringy& address, const URLInfo& siteUrl,
                                               bool& downloads, bool& control) {
    EMsg::DebugMessage(
        ("Checking if " + address + " is a ZIVRelay capable of supporting download traffic.").CString());
    const bool relay = GetRelayInfo(address.AsConstData(), siteUrl, downloads, control) && downloads;
    EMsg::DebugMessage(relay ? "Relay." : "Not a relay");
    EMsg::DebugMessage(control ? "New Relay." : "Not a new relay");
    if (!relay) return false;
    if (control && checkLoop) {
        EMsg::RelaySelect("Recent relay checking for loop.");
        if (IsLoop(address, siteUrl)) {
            EMsg::RelaySelect("Rejecting relay because it would introduce a loop.");
            return false;
        }
        EMsg::RelaySelect("Accepting non-loop relay.");
    }
    return true;
}

bool InnerRelaySelector::TryCandidate(bool viaLocalRelay, bool checkLoop, const HostSelectorEntry& entry,
                                      const URLInfo& siteUrl, bool& relayRefused, bool& relayForwardFailed,
                                      ClientMeasureLogger& logger) {
    const Stringy address = RelayAddressOf(entry, siteUrl);
    EMsg::RelaySelect("Attempt to select", address.CString());
    if (viaLocalRelay) {
        bool downloads = false;
        bool control = false;
        if (!IsRemoteDownloadRelay(checkLoop, address, siteUrl, downloads, control) || !control) return false;
    }
    OptionsManager::The().SetConfiguration(viaLocalRelay, address);
    if (!AttemptRegistration(entry.minimumDistance, entry.maximumDistance, relayRefused, relayForwardFailed, logger))
        return false;
    SetSelectedHostSelectorEntry(entry);
    ControlManager::The().RelaySelected(siteUrl.TextWithFragment());
    return true;
}

bool InnerRelaySelector::TryRelayUrl(const Stringy& url, bool viaLocalRelay, bool checkLoop, const URLInfo& siteUrl,
                                     bool& relayRefused, ClientMeasureLogger& logger) {
    std::vector<HostSelectorEntry> candidates;
    try {
        const URLInfo relay(url.AsConstData());
        if (!relay.HasScheme() || !relay.HasAuthority() || relay.Host().IsEmpty()) return false;
        candidates = CandidatesOfUrl(url, siteUrl);
        if (candidates.empty()) return false;
        bool forwardFailed = false;
        if (!TryCandidate(viaLocalRelay, checkLoop, candidates.front(), siteUrl, relayRefused, forwardFailed, logger))
            return false;
    } catch (...) {
        EMsg::RelaySelect("Relay URL not tried", CurrentExceptionName().Text());
        return false;
    }
    try {
        HostSelectorEntry nearest;
        if (MeasureCandidates(std::move(candidates), nearest)) SetSelectedHostSelectorEntry(nearest);
    } catch (...) {
        // The relay stays selected without its measured distance.
    }
    return true;
}
