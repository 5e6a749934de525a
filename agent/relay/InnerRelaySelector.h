// InnerRelaySelector: the search for a relay once RelaySelector has neither
// a root server nor a saved relay to use. Automatic selection reads the
// relay list "Relays.dat" of the action site's directory, takes the relays
// of one affiliation after another (the seek list), drops this computer's
// own addresses and lets a HostSelector offer them nearest first; manual
// selection tries the primary and secondary relays and the entries of the
// manual relay list. Both end with the failover relay and then the root
// server. A candidate counts only when a registration through it succeeds;
// through the local relay it must first be a relay of this deployment that
// is not below the local relay.
//
// Also the attempt procedures RelaySelector shares (AttemptRegistration,
// RegisterDirect, TryCandidate, TryRelayUrl, RelayAddressOf).
//
// The process-wide singleton owns its HostSelector (or test offer) and the
// relay list bytes of the run. Main thread only. A step (RelaySelect)
// throws RelaySelectorNotStarted before StartSelection and
// RelaySelectorFinished once finished; the relay list's, a candidate's and
// the offer's errors are caught inside; an exception of a registration
// through the root server (RegisterDirect) passes to the caller.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/bytes/ConstData.h"
#include "foundation/strings/FileLocation.h"
#include "foundation/strings/Stringy.h"
#include "foundation/time/TimeInterval.h"
#include "runtime/network/HostSelectorEntry.h"

class ClientMeasureLogger;
class URLInfo;

// A selection step ran before a selection was started, or after it ended.
struct RelaySelectorNotStarted {};
struct RelaySelectorFinished {};

class InnerRelaySelector {
public:
    enum State : uint32_t {
        cNotStarted = 0,
        cAutomatic = 1,
        cPrimary = 2,
        cSecondary = 3,
        cManualList = 4,
        cFailover = 5,
        cRoot = 6,
        cFinished = 7,
    };

    // What offers the candidates of one affiliation, nearest first: a
    // HostSelector, or a test's. SelectHost throws NoMoreHosts when none
    // is left.
    class CandidateOffer {
    public:
        virtual ~CandidateOffer() = default;
        virtual HostSelectorEntry SelectHost() = 0;
    };
    using OfferMaker = std::unique_ptr<CandidateOffer> (*)(std::vector<HostSelectorEntry> candidates,
                                                           uint8_t maximumTTL, TimeInterval pingDelay,
                                                           const HostSelectorEntry& previous, bool minimalRepetition);
    // RegistrationManager::Register's shape.
    using RegistrationAttempt = bool (*)(const Stringy& url, bool& relayRefused, bool& relayForwardFailed,
                                         uint16_t minHops, uint16_t maxHops, ClientMeasureLogger& logger);

    // A ';'-separated list of texts, read from its front.
    class TokenList {
    public:
        TokenList() = default;
        TokenList(const Stringy& text, char separator) : m_text(text), m_separator(separator) {
            m_text.StripLeadingAndTrailingWhite();
        }
        // Up to the first separator (all when none), without its trailing spaces.
        Stringy Current() const;
        // Drops the current entry and its separator; the rest stripped.
        void Advance();
        bool IsEmpty() const { return m_text.IsEmpty(); }

    private:
        Stringy m_text;
        char m_separator = ';';
    };

    // Built on first use (state 0), never destroyed (ProcessWide).
    static InnerRelaySelector& The();

    // Drops the offer and the relay list; state 0.
    void Reset();
    // Starts a search; localRelayControl is not used.
    void StartSelection(bool viaLocalRelay, bool localRelayControl, const URLInfo& siteUrl,
                        const FileLocation& siteDirectory);
    // The offer of the current affiliation's candidates; state 1, or 5 when
    // that fails.
    void NextSelection();
    bool DoSelectionLoop(bool retry, bool& attempted, ClientMeasureLogger& logger);
    // One search step; true when a registration succeeded.
    bool RelaySelect(bool retry, bool& attempted, ClientMeasureLogger& logger);
    uint32_t State() const { return m_state; }

    bool DoPrimary(bool& relayRefused, ClientMeasureLogger& logger);
    bool DoSecondary(bool& relayRefused, ClientMeasureLogger& logger);
    bool DoFailover(bool& relayRefused, ClientMeasureLogger& logger);
    bool DoManualSelect(ConstData entry, bool& relayRefused, ClientMeasureLogger& logger);
    bool DoRoot(bool& relayRefused, ClientMeasureLogger& logger);

    // The candidates of a relay list for the site URL's service name within
    // its domain, unaffiliated ("*" or empty) or of the affiliation.
    static std::vector<HostSelectorEntry> MakeCandidateList(ConstData relayList, const URLInfo& siteUrl,
                                                            const Stringy& affiliation);
    // "ZIV10_1_2_3" for a dotted site host, else the host up to its first '.'.
    static Stringy ServiceNameOf(const URLInfo& siteUrl);
    // The host after its first '.'; empty for a dotted address or no domain.
    static Stringy DomainOf(const URLInfo& siteUrl);

    // This computer's IPv4 addresses, as run control last saw them.
    static uint32_t GetForbiddenAddressesCount();
    static void GetForbiddenAddresses(std::vector<IPAddress>& out);

    static bool IsRemoteDownloadRelay(bool checkLoop, const Stringy& address, const URLInfo& siteUrl,
                                      bool& downloads, bool& control);
    static bool IsLoop(const Stringy& address, const URLInfo& siteUrl);
    // The local relay's registration list was written within its age limit.
    static bool LocalRegistrationListIsRecent();

    static bool AttemptRegistration(uint16_t minHops, uint16_t maxHops, bool& relayRefused,
                                    bool& relayForwardFailed, ClientMeasureLogger& logger);
    static bool RegisterDirect(const URLInfo& siteUrl, bool& relayRefused, ClientMeasureLogger& logger);
    static bool TryCandidate(bool viaLocalRelay, bool checkLoop, const HostSelectorEntry& entry,
                             const URLInfo& siteUrl, bool& relayRefused, bool& relayForwardFailed,
                             ClientMeasureLogger& logger);
    static bool TryRelayUrl(const Stringy& url, bool viaLocalRelay, bool checkLoop, const URLInfo& siteUrl,
                            bool& relayRefused, ClientMeasureLogger& logger);
    // How a candidate is addressed: "10.1.2.3:port" for an entry named by
    // its made-up numeric label (or with no name), else the host name
    // without a trailing '.' and ":port" when the port is not 0.
    static Stringy RelayAddressOf(const HostSelectorEntry& entry, const URLInfo& siteUrl);

    // A relevance expression's string values back to back: false when the
    // evaluation fails. RelevanceSubstitution::EvaluateRelevanceAsString
    // unless a test installs its own.
    using RelevanceEvaluation = bool (*)(const char* expression, Stringy& out);
    static bool EvaluateAsString(const char* expression, Stringy& out);
    static void SetRelevanceEvaluationForTesting(RelevanceEvaluation evaluation);

    // Tests: what offers candidates (null: a HostSelector) and what a
    // registration attempt calls (null: RegistrationManager::The().Register).
    static void SetOfferMakerForTesting(OfferMaker maker);
    static void SetRegistrationAttemptForTesting(RegistrationAttempt attempt);

private:
    InnerRelaySelector() = default;
    template <typename> friend class ProcessWide;

    bool TryConfiguredRelay(const Stringy& url, bool& relayRefused, ClientMeasureLogger& logger);
    void DropSearch();

    std::unique_ptr<CandidateOffer> m_offer;
    HostSelectorEntry m_candidate;
    uint32_t m_state = cNotStarted;
    bool m_viaLocalRelay = false;
    Stringy m_siteUrl;
    bool m_checkLoops = false;
    bool m_foundCandidate = false;
    bool m_affiliationsExhausted = false;
    uint32_t m_forwardFailures = 0;
    TokenList m_affiliations;
    std::unique_ptr<std::string> m_relayList;
    TokenList m_manualList;
};
