#include "sites/gathering/CheckSiteLevelRelevance.h"

#include <string>

#include "evaluation/GuardReceiver.h"
#include "runtime/control/DeferredAction.h"
#include "evaluation/walk/NewEvaluationContext.h"
#include "runtime/logs/Log.h"
#include "sites/filelists/STDFileList.h"
#include "sites/Site.h"

namespace {
constexpr uint32_t cNoItem = 0xFFFFFFFFu;
}  // namespace

void CheckSiteLevelRelevance(const Site& site, STDFileList& list, InspectorContext* context) {
    const std::string& relevance = list.SiteLevelRelevance();
    if (site.IsMasterActionSite() || relevance.empty() || !context) return;
    try {
        // The engine's callbacks see the site and no item while it runs.
        NewEvaluationContext scope(site.GetSiteMap(), cNoItem, false);
        GuardReceiver guard(context);
        guard.Reset();
        guard.Start();
        guard.Receive(ConstData(relevance.data(), static_cast<uint32_t>(relevance.size())));
        guard.ReceiveEnd();
        guard.Test();
        if (!guard.Result().Evaluated() || guard.Relevant()) return;
        const std::string line = "Site level relevance is false '" + relevance + "'.";
        Log::MakeEntry(site, line.c_str());
        list.RemoveItems();
    } catch (const InspectorInterruption&) {
        throw;
    } catch (...) {
        // The list stays as it is: a relevance that could not be judged
        // must not take the site's content away.
    }
}
