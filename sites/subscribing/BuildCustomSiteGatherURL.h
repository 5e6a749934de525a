// BuildCustomSiteGatherURL: the URL of a custom site, derived from the
// action site's URL: its final "actionsite" segment becomes the custom site
// name (".../actionsite" with CustomSite_Lab gives ".../CustomSite_Lab").
// Pure function; any thread.
#pragma once

#include "foundation/errors/DebuggableException.h"
#include "formats/url/URL.h"
#include "sites/operators/BuildOperatorGatherURL.h"

// A custom site name that is null or does not begin with "CustomSite_".
ZIV_EXCEPTION_CLASS(BadSiteTag, DebuggableException);

// The prefix every custom site name carries (ASCII case ignored).
inline constexpr char cCustomSitePrefix[] = "CustomSite_";

// Whether the name begins with "CustomSite_" ignoring ASCII case (false for null).
bool IsCustomSiteName(const char* name);

// Throws BadActionsiteURL unless the action site's URL text (with fragment)
// ends in "/actionsite" ignoring case, then BadSiteTag unless
// IsCustomSiteName(name). The name is kept in its given case.
URL BuildCustomSiteGatherURL(const URL& actionSiteURL, const char* name);
