#include "sites/gathering/CheckSiteLevelRelevance.h"

#include <string>

#include "engine/EngineInterface.h"
#include "runtime/logs/Log.h"
#include "sites/Site.h"
#include "sites/SiteContentHooks.h"
#include "sites/filelists/STDFileList.h"

void CheckSiteLevelRelevance(const Site& site, STDFileList& list, InspectorContext* context) {
    const std::string& relevance = list.SiteLevelRelevance();
    if (site.IsMasterActionSite() || relevance.empty() || !context) return;
    SiteRelevance answer = SiteRelevance::cNotEvaluated;
    try {
        answer = SiteContentHooks::The().EvaluateSiteRelevance(
            site, ConstData(relevance.data(), static_cast<uint32_t>(relevance.size())), context);
    } catch (const InspectorInterruption&) {
        throw;
    } catch (const DebuggableException&) {
        // A relevance that could not be judged must not take the site's
        // content away: the list stays as it is.
        return;
    }
    if (answer != SiteRelevance::cNotRelevant) return;
    const std::string line = "Site level relevance is false '" + relevance + "'.";
    Log::MakeEntry(site, line.c_str());
    list.RemoveItems();
}
