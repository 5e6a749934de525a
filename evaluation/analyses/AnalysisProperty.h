// AnalysisProperty: one retrieved property of an analysis as the property
// manager schedules and reports it: which analysis item defines it and where
// its relevance text lies in that item's content file, its evaluation
// period, when it was last reported and how (report sequence, timed values).
// A plain value held by its AnalysisPropertyList; main thread only.
#pragma once

#include <cstdint>

#include "foundation/bytes/Range.h"
#include "foundation/time/Instant.h"
#include "foundation/time/TimeInterval.h"

class AnalysisProperty {
public:
    // Present; interval, range, definition time and last reported 0; the
    // other flags false; report sequence 0.
    AnalysisProperty(uint64_t resultId, uint32_t siteIndex, uint64_t analysisItemId, uint64_t propertyId,
                     bool keepStatistics, bool questionProperty);

    bool NeverReported() const { return m_lastReported == Instant(); }
    bool HasInterval() const { return m_interval.Microseconds() != 0; }
    TimeInterval EvaluationInterval() const { return m_interval; }
    // True without an interval; else true when the period of the last report
    // differs from now's, a time t being in period (t - base) / interval
    // (signed, truncated toward zero, so a time shortly before base is in
    // period 0 as well).
    bool TimeToEvaluate(Instant now, Instant base) const;
    // Without an interval last reported = now; else the start of now's period.
    void CalculateAndSetlastReportTime(Instant now, Instant base);

    // Sort order of a list: by result id when both have one, else by
    // analysis item id and then property id.
    friend bool operator<(const AnalysisProperty& a, const AnalysisProperty& b);

    // Public record fields (the list and the property manager set them).
    uint64_t m_resultId;
    uint32_t m_siteIndex;
    uint64_t m_analysisItemId;
    uint64_t m_propertyId;
    bool m_keepStatistics;
    bool m_questionProperty;
    bool m_present = true;
    TimeInterval m_interval;
    Range<unsigned long> m_range;
    Instant m_definitionTime;
    bool m_hasDefinition = false;
    Instant m_lastReported;
    bool m_evaluatedThisPass = false;
    bool m_sawTimedValue = false;
    uint32_t m_reportSequence = 0;

private:
    static int64_t PeriodOf(Instant t, Instant base, TimeInterval interval);
};
