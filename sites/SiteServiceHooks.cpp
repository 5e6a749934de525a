#include "sites/SiteServiceHooks.h"

namespace {

const Site* NoActionSite() { return nullptr; }
void NobodyHoldsSites(const Site*) {}
bool NoRunningAction() { return false; }
bool NotTheOrigin(const Site&) { return false; }
bool NoActionOfInterest(const Site&, FileLocation&, uint64_t&) { return false; }
void NoAction() {}
void NobodyToTellOfAction(unsigned long long, const Site&) {}
void NobodyToTellOfSite(const Site&) {}
bool CurrentUrls() { return false; }
Site* NoCustomSite(const FileLocation&, const char*) { return nullptr; }
Site* NoOperatorSite(const FileLocation&, const char*, uint32_t) { return nullptr; }
uint32_t NoRandomNumber(const Site&) { return 0; }
bool GoOn(unsigned long) { return true; }
bool NotStopped() { return false; }

constexpr SiteServiceHooks cDefaults = {
    .actionSite = NoActionSite,
    .setActionSite = NobodyHoldsSites,
    .anyActionSiteIsOriginSite = NoRunningAction,
    .isActionOriginSite = NotTheOrigin,
    .actionOfInterest = NoActionOfInterest,
    .stopActiveAction = NoAction,
    .gatherAfterAction = NoAction,
    .scanForHighPriorityActions = NoAction,
    .notifyActionDeleted = NobodyToTellOfAction,
    .notifySiteDeleted = NobodyToTellOfSite,
    .serverNeedsBrokenUrls = CurrentUrls,
    .addCustomSite = NoCustomSite,
    .addOperatorSite = NoOperatorSite,
    .randomNumber = NoRandomNumber,
    .progressSetRangeOnce = GoOn,
    .progressStopped = NotStopped,
};

}  // namespace

SiteServiceHooks& SiteServiceHooks::The() {
    static SiteServiceHooks hooks = cDefaults;
    return hooks;
}

const SiteServiceHooks& SiteServiceHooks::Defaults() { return cDefaults; }
