// EvalContext: the question tools' engine context: the agent's context with
// the callbacks a question tool can answer (folders, site maps and the site
// registry, custom site names, processes and application usage, inspector
// libraries, the DNS domain, the setting stores) and none of the agent's
// callbacks for actions, analyses, content items, groups or engine pauses.
// It has no interrupter: a tool never pauses or interrupts the engine. The
// table is empty until SetEvalContext fills it. Owned by the tool (one per
// evaluation in xQuz, one per run in Quz); main thread only.
#pragma once

#include "evaluation/context/TavrelContext.h"

class EvalContext : public TavrelContext {
public:
    EvalContext();
};

// Fills the context's callback table, then loads every site's map from the
// data folder (SiteMapHolder::FindAll).
void SetEvalContext(EvalContext& context);
