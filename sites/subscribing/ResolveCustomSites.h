// ResolveCustomSites: brings the subscribed custom sites in line with the
// "CustomSites" setting list: a custom site whose name is no longer listed,
// or whose URL the action site's URL no longer produces, is removed (logged,
// reported, deleted); a listed name without its site is subscribed from the
// action-site masthead. Runs at start-up and after the action commands that
// add or delete a custom site. Main thread.
#pragma once

#include "foundation/errors/DebuggableException.h"
#include "sites/subscribing/BuildCustomSiteGatherURL.h"

// A custom site whose URL's last component does not begin with "CustomSite_".
ZIV_EXCEPTION_CLASS(BadCustomSiteTag, DebuggableException);

// Throws BadActionsiteURL when there is no action site
// (SiteServiceHooks::actionSite). A site that cannot be checked is removed
// ("Removing custom site for unknown reason."); a list entry that is not a
// custom site name is skipped; any other failure while adding passes on.
void ResolveCustomSites();
