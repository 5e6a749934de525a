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
// The query only has to differ between requests to defeat caches.
uint32_t CountingNumber(const Site&) {
    static uint32_t next = 0;
    return ++next;
}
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
    .randomNumber = CountingNumber,
    .progressSetRangeOnce = GoOn,
    .progressStopped = NotStopped,
};

}  // namespace

SiteServiceHooks& SiteServiceHooks::The() {
    static SiteServiceHooks hooks = cDefaults;
    return hooks;
}

const SiteServiceHooks& SiteServiceHooks::Defaults() { return cDefaults; }
