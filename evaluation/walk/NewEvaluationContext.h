// NewEvaluationContext: a scope around an engine evaluation outside the
// background receiver's own file: it sets the site, the content-index item
// and the evaluation flag that the engine's callbacks see, and puts the
// previous ones back when it ends. Main thread only.
#pragma once

#include <cstdint>

class SiteMap;

class NewEvaluationContext {
public:
    NewEvaluationContext(const SiteMap* site, uint32_t index, bool flag);
    ~NewEvaluationContext();
    NewEvaluationContext(const NewEvaluationContext&) = delete;
    NewEvaluationContext& operator=(const NewEvaluationContext&) = delete;

private:
    const SiteMap* m_site;
    uint32_t m_index;
    bool m_flag;
};
