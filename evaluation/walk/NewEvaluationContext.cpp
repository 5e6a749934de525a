#include "evaluation/walk/NewEvaluationContext.h"

#include "evaluation/content/AdviceList.h"
#include "sites/SiteMapHolder.h"

NewEvaluationContext::NewEvaluationContext(const SiteMap* site, uint32_t index, bool flag)
    : m_site(SiteMapHolder::CurrentSite()),
      m_index(AdviceList::TheAdviceList().CurrentItemIndex()),
      m_flag(AdviceList::TheAdviceList().EvaluationContext()) {
    SiteMapHolder::SetCurrentSite(site);
    AdviceList::TheAdviceList().SetCurrentItemIndex(index);
    AdviceList::TheAdviceList().SetEvaluationContext(flag);
}

NewEvaluationContext::~NewEvaluationContext() {
    SiteMapHolder::SetCurrentSite(m_site);
    AdviceList::TheAdviceList().SetCurrentItemIndex(m_index);
    AdviceList::TheAdviceList().SetEvaluationContext(m_flag);
}
