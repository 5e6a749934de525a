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

}  // namespace

constinit const SiteServiceHooks SiteServiceHooks::cDefaults{
    .ActionSite = NoActionSite,
    .SetActionSite = NobodyHoldsSites,
    .AnyActionSiteIsOriginSite = NoRunningAction,
    .IsActionOriginSite = NotTheOrigin,
    .ActionOfInterest = NoActionOfInterest,
    .StopActiveAction = NoAction,
    .GatherAfterAction = NoAction,
    .ScanForHighPriorityActions = NoAction,
    .NotifyActionDeleted = NobodyToTellOfAction,
    .NotifySiteDeleted = NobodyToTellOfSite,
    .ServerNeedsBrokenUrls = CurrentUrls,
    .AddCustomSite = NoCustomSite,
    .AddOperatorSite = NoOperatorSite,
    .RandomNumber = NoRandomNumber,
    .ProgressSetRangeOnce = GoOn,
    .ProgressStopped = NotStopped,
};
