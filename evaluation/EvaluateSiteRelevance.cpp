#include "evaluation/EvaluateSiteRelevance.h"

#include <cstdint>

#include "evaluation/guards/GuardReceiver.h"
#include "evaluation/walk/NewEvaluationContext.h"
#include "sites/Site.h"

namespace {
constexpr uint32_t cNoItem = 0xFFFFFFFFu;
}  // namespace

SiteRelevance EvaluateSiteRelevance(const Site& site, ConstData relevance, InspectorContext* context) {
    NewEvaluationContext scope(site.GetSiteMap(), cNoItem, false);
    GuardReceiver guard(context);
    guard.Reset();
    guard.Start();
    guard.Receive(relevance);
    guard.ReceiveEnd();
    guard.Test();
    if (!guard.Result().Evaluated()) return SiteRelevance::cNotEvaluated;
    return guard.Relevant() ? SiteRelevance::cRelevant : SiteRelevance::cNotRelevant;
}
