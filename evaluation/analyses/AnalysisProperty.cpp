#include "evaluation/analyses/AnalysisProperty.h"

AnalysisProperty::AnalysisProperty(uint64_t resultId_, uint32_t siteIndex_, uint64_t analysisItemId_,
                                   uint64_t propertyId_, bool keepStatistics_, bool questionProperty_)
    : m_resultId(resultId_),
      m_siteIndex(siteIndex_),
      m_analysisItemId(analysisItemId_),
      m_propertyId(propertyId_),
      m_keepStatistics(keepStatistics_),
      m_questionProperty(questionProperty_) {}

int64_t AnalysisProperty::PeriodOf(Instant t, Instant base, TimeInterval interval) {
    return (t.Microseconds() - base.Microseconds()) / interval.Microseconds();
}

bool AnalysisProperty::TimeToEvaluate(Instant now, Instant base) const {
    if (!HasInterval()) return true;
    return PeriodOf(m_lastReported, base, m_interval) != PeriodOf(now, base, m_interval);
}

void AnalysisProperty::CalculateAndSetlastReportTime(Instant now, Instant base) {
    if (!HasInterval()) {
        m_lastReported = now;
        return;
    }
    m_lastReported = Instant(base.Microseconds() + PeriodOf(now, base, m_interval) * m_interval.Microseconds());
}

bool operator<(const AnalysisProperty& a, const AnalysisProperty& b) {
    if (a.m_resultId != 0 && b.m_resultId != 0) return a.m_resultId < b.m_resultId;
    if (a.m_analysisItemId != b.m_analysisItemId) return a.m_analysisItemId < b.m_analysisItemId;
    return a.m_propertyId < b.m_propertyId;
}
