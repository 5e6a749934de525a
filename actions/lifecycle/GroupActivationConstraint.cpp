#include "actions/lifecycle/GroupActivationConstraint.h"

#include <algorithm>

namespace {

// The position of text in texts; texts.size() when it is not there.
uint32_t PositionOf(const std::vector<std::string>& texts, const std::string& text) {
    return static_cast<uint32_t>(std::find(texts.begin(), texts.end(), text) - texts.begin());
}

}  // namespace

void GroupActivationConstraint::AddSubAction(uint64_t originId, uint32_t subActionOffset,
                                             const std::string& siteContext, const std::string& relevanceExpression) {
    const uint32_t relevance = PositionOf(m_relevanceExpressions, relevanceExpression);
    if (relevance >= cMaxRelevanceExpressions) {
        m_overflow = true;
        return;
    }
    if (relevance == m_relevanceExpressions.size()) m_relevanceExpressions.push_back(relevanceExpression);
    const uint32_t site = PositionOf(m_siteContexts, siteContext);
    if (site == m_siteContexts.size()) m_siteContexts.push_back(siteContext);
    m_subActions.push_back({originId, subActionOffset, site, relevance});
}
