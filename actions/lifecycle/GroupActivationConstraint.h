// GroupActivationConstraint: the sub-actions of one group evaluation that
// were skipped because their activation test was false, kept so that the
// scan of the relevant-action list can later re-test only those. The
// distinct relevance texts (at most cMaxRelevanceExpressions) and site
// texts are stored once and referred to by index. A plain value; a
// TestConstraint owns the one it keeps. Main thread only; only allocation
// throws (std::bad_alloc).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class GroupActivationConstraint {
public:
    // Beyond this many distinct relevance texts the constraint overflows and
    // is not kept: the re-test would cost as much as the evaluation.
    static constexpr uint32_t cMaxRelevanceExpressions = 10;

    struct SubActionActivationConstraint {
        // The sub-action's "kestle-context" number.
        uint64_t originId = 0;
        // The sub-action's content-index position minus the group leader's.
        uint32_t subActionOffset = 0;
        uint32_t siteContextIndex = 0;
        uint32_t relevanceIndex = 0;
    };

    // Records a skipped sub-action. A relevance text that is new when
    // cMaxRelevanceExpressions are stored already, or that was found at a
    // position from cMaxRelevanceExpressions on, sets the overflow flag and
    // records nothing.
    void AddSubAction(uint64_t originId, uint32_t subActionOffset, const std::string& siteContext,
                      const std::string& relevanceExpression);

    uint32_t GetSubActionCount() const { return static_cast<uint32_t>(m_subActions.size()); }
    bool Overflow() const { return m_overflow; }
    // The parts of entry i; i must be below GetSubActionCount().
    const std::string& GetSiteContext(uint32_t i) const { return m_siteContexts[m_subActions[i].siteContextIndex]; }
    const std::string& GetRelevanceExpression(uint32_t i) const {
        return m_relevanceExpressions[m_subActions[i].relevanceIndex];
    }
    uint64_t GetKestleContext(uint32_t i) const { return m_subActions[i].originId; }
    uint32_t GetSubActionOffset(uint32_t i) const { return m_subActions[i].subActionOffset; }

private:
    std::vector<std::string> m_relevanceExpressions;
    std::vector<std::string> m_siteContexts;
    std::vector<SubActionActivationConstraint> m_subActions;
    bool m_overflow = false;
};
