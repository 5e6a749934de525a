#include "sites/operators/MastheadOperatorSetManager.h"

#include "runtime/configuration/SettingArray.h"
#include "runtime/logs/EMsg.h"
#include "runtime/logs/Log.h"
#include "sites/masthead/Masthead.h"
#include "sites/Site.h"
#include "sites/SiteContentHooks.h"
#include "sites/SiteServiceHooks.h"
#include "sites/operators/BuildOperatorGatherURL.h"

MastheadOperatorSetManager mastheadOperatorSetManager;

namespace {

constexpr char cAdministratorsList[] = "Administrators";
constexpr char cNoValidSet[] = "No valid operator set in action site masthead";
constexpr char cValidSet[] = "Valid operator set loaded from action site masthead";
constexpr char cNoLongerValid[] = "Removing operator site (operator no longer valid)";
constexpr char cUrlMismatch[] = "Removing operator site (url mismatch)";

void RemoveSite(Site& site, const char* message) {
    Log::MakeEntry(site, message);
    SiteServiceHooks::The().NotifySiteDeleted(site);
    SiteContentHooks::The().DeleteSite(site);
}

bool OperatorSiteExists(ConstData name) {
    for (const Site* site = Site::list; site; site = site->Next()) {
        if (site->IsOperatorSite() && site->GetOperatorName().AsConstData() == name) return true;
    }
    return false;
}

}  // namespace

bool MastheadOperatorSetManager::UpdateSet(const FileLocation& file, const Masthead& masthead) {
    MastheadOperatorSet loaded;
    bool valid = false;
    try {
        valid = masthead.OperatorSet(file, loaded);
    } catch (const DebuggableException&) {
        // A part that cannot be read is no operator list.
    }
    if (!valid) loaded.Clear();
    EMsg::DebugMessage(valid ? cValidSet : cNoValidSet);
    if (loaded == *this) return false;
    MastheadOperatorSet::operator=(loaded);
    return true;
}

void MastheadOperatorSetManager::ResolveOperatorSites(const FileLocation& file, const URL& actionSiteURL) {
    const SettingArray administrators(cAdministratorsList);

    for (Site* site = Site::list; site;) {
        Site* next = site->Next();
        if (site->IsOperatorSite()) {
            const ConstData name = site->GetOperatorName().AsConstData();
            const char* reason = cNoLongerValid;
            if (ContainsOperator(name) && administrators.Find(name)) {
                const uint32_t sequence = FindOperator(name).sequenceNumber;
                if (sequence == site->GetOperatorSequenceNumber()) {
                    reason = BuildOperatorGatherURL(actionSiteURL, sequence) == site->SiteLocator() ? nullptr
                                                                                                   : cUrlMismatch;
                }
            }
            if (reason) RemoveSite(*site, reason);
        }
        site = next;
    }

    for (uint32_t i = 0; i < administrators.GetCount(); ++i) {
        const Stringy& name = administrators.Get(i);
        if (OperatorSiteExists(name.AsConstData()) || !ContainsOperator(name.AsConstData())) continue;
        Stringy entry("Adding operator site (");
        entry += name;
        entry += ")";
        Log::MakeEntry(entry.CString());
        SiteServiceHooks::The().AddOperatorSite(file, name.CString(), FindOperator(name.AsConstData()).sequenceNumber);
    }
}
