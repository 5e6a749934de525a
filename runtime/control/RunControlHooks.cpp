#include "runtime/control/RunControlHooks.h"

namespace {

bool NoCommand(ControlCommand&) { return false; }

void NoListener(bool, uint16_t, const ClientWOLForwardingParameters&) {}

void IgnorePing(uint64_t) {}

bool NoActionSite(uint32_t&, ConstManyVersionRef&) { return false; }

bool NoMatchingSite(bool& found, uint32_t, bool, uint32_t) {
    found = false;
    return false;
}

void NoEvaluation() {}

void NoCommandPolling(const ControlCommand&) {}

const HostSelectorEntry& NoSelectedRelay() {
    static const HostSelectorEntry empty;
    return empty;
}

void KeepNoRelay(const HostSelectorEntry&) {}

// With nobody to say otherwise, a relay stays usable: a "no" would force a
// relay selection that nothing can run.
bool AnyRelayValid(const FileLocation&, const HostSelectorEntry&) { return true; }

void NoChangedSites(const ChangedSiteVisit&) {}

void NobodyToTrigger(AuthenticationHandler&) {}

}  // namespace

constinit const RunControlHooks RunControlHooks::cDefaults{
    .ReadCommand = NoCommand,
    .ConfigureListener = NoListener,
    .DownloadPinged = IgnorePing,
    .ActionSiteVersion = NoActionSite,
    .WouldGatherMatchingSites = NoMatchingSite,
    .ResetEvaluationTooSoonTimer = NoEvaluation,
    .CommandArrived = NoCommandPolling,
    .SelectedRelay = NoSelectedRelay,
    .SetSelectedRelay = KeepNoRelay,
    .IsValidRelay = AnyRelayValid,
    .ForEachChangedSite = NoChangedSites,
    .Reconnected = NobodyToTrigger,
};
