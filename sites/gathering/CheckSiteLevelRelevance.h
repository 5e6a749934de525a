// CheckSiteLevelRelevance: a file list whose site-level relevance
// ("x-relevant-when") evaluates false on this computer is emptied, so that
// the merge takes the site's files away. The master action site is never
// emptied. A relevance that was not evaluated (no engine context, text the
// engine refuses, an evaluation that failed) keeps the list as it is: only
// a definite false removes content. The evaluation itself is the content
// hooks' (SiteContentHooks::EvaluateSiteRelevance). Main thread.
#pragma once

class InspectorContext;
class Site;
class STDFileList;

// Logs "Site level relevance is false '<text>'." with the site when it
// empties the list. Never throws, InspectorInterruption excepted.
void CheckSiteLevelRelevance(const Site& site, STDFileList& list, InspectorContext* context);
