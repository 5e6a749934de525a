// EvaluateSiteRelevance: the engine's judgement of a file list's site-level
// relevance ("x-relevant-when") for the sites layer's content hooks
// (SiteContentHooks::EvaluateSiteRelevance): a GuardReceiver on the given
// engine context, with the engine's callbacks seeing the site and no item.
// Stateless; main thread only.
#pragma once

#include "foundation/bytes/ConstData.h"
#include "sites/SiteContentHooks.h"

class InspectorContext;
class Site;

// cNotEvaluated when the engine did not come to a result (text it refuses,
// a failed evaluation). Throws InspectorInterruption and the engine's
// exceptions.
SiteRelevance EvaluateSiteRelevance(const Site& site, ConstData relevance, InspectorContext* context);
