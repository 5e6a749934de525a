// BuildOperatorGatherURL: the URL of an operator's site, derived from the
// action site's URL: its final "actionsite" segment becomes "opsite" and the
// operator's sequence number (".../actionsite" with 12 gives ".../opsite12").
// Pure function; any thread.
#pragma once

#include <cstdint>

#include "foundation/errors/DebuggableException.h"
#include "formats/url/URL.h"

ZIV_EXCEPTION_CLASS(BadActionsiteURL, DebuggableException);

// Throws BadActionsiteURL unless the URL's text (with fragment) ends in
// "/actionsite" ignoring case; std::bad_alloc.
URL BuildOperatorGatherURL(const URL& actionSiteURL, uint32_t sequenceNumber);
