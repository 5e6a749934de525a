#include "actions/lifecycle/RelevantActionItem.h"

namespace {

std::unique_ptr<ActionGroupHeaderSet> DeepCopy(const ActionGroupHeaderSet* headers) {
    return headers ? std::make_unique<ActionGroupHeaderSet>(*headers) : nullptr;
}

}  // namespace

RelevantActionItem::RelevantActionItem(const RelevantActionItem& other)
    : m_awaitingReply(other.m_awaitingReply),
      m_runNow(other.m_runNow),
      m_filterSatisfied(other.m_filterSatisfied),
      m_filterTime(other.m_filterTime),
      m_index(other.m_index),
      m_actionId(other.m_actionId),
      m_groupHeaders(DeepCopy(other.m_groupHeaders.get())) {}

RelevantActionItem& RelevantActionItem::operator=(const RelevantActionItem& other) {
    if (this == &other) return *this;
    RelevantActionItem copy(other);
    *this = std::move(copy);
    return *this;
}
