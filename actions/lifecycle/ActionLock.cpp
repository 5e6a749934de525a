// The action-lock tests over the stored lock state.
#include "actions/lifecycle/ActionLock.h"

#include "evaluation/EvaluationHooks.h"
#include "foundation/time/Instant.h"
#include "runtime/options/OptionsManager.h"
#include "sites/Site.h"

bool IsActionLockActive(const Site& site) {
    // The lock holds back only the actions of content sites.
    if (site.IsAnyActionSite()) return false;
    if (OptionsManager::The().GetActionLockOmitSite(site.UrlText().CString())) return false;
    return IsActionLockActive();
}

bool IsActionLockActive() {
    Instant expiry;
    if (!OptionsManager::The().GetActionLockExpireDate(expiry)) return false;
    if (expiry == OptionsManager::cActionLockForever) return true;
    return EvaluationHooks::The().ApparentServerDate() < expiry;
}
