// ContentEvaluationTimer: a scoped timer around one evaluation that may cost
// noticeable time (an item's relevance, a property, a relevance
// substitution, an action state). While evaluation tracking is on
// (ContentEvaluationTracking) it measures the evaluation on the tracking
// clock and records the sample when it goes out of scope; otherwise it costs
// one flag test at each end. The label and texts are not copied: they must
// outlive the timer. Main thread only.
#pragma once

#include <cstdint>

#include "evaluation/content/MessageLocation.h"
#include "foundation/time/Stopwatch.h"

class ContentEvaluationTimer {
public:
    // The sample reads "<site>.<item id>:<label>" (a site-less item: empty).
    ContentEvaluationTimer(const char* label, const MessageLocation& item) : ContentEvaluationTimer(label, &item, 0, nullptr) {}
    // "<text>:<label>"; a null text gives an empty sample text.
    ContentEvaluationTimer(const char* label, const char* text) : ContentEvaluationTimer(label, nullptr, 0, text) {}
    // "<site>.<item id>:<label> <property id>" (the id only when not 0).
    ContentEvaluationTimer(const char* label, const MessageLocation& item, unsigned long long propertyId)
        : ContentEvaluationTimer(label, &item, propertyId, nullptr) {}
    // For callers whose item may be absent (null: an empty sample text).
    ContentEvaluationTimer(const char* label, const MessageLocation* item)
        : ContentEvaluationTimer(label, item, 0, nullptr) {}
    ~ContentEvaluationTimer();
    ContentEvaluationTimer(const ContentEvaluationTimer&) = delete;
    ContentEvaluationTimer& operator=(const ContentEvaluationTimer&) = delete;

private:
    ContentEvaluationTimer(const char* label, const MessageLocation* item, uint64_t propertyId, const char* text);

    const char* m_label;
    Stopwatch m_stopwatch;
    const MessageLocation* m_item;
    uint64_t m_propertyId;
    const char* m_text;
    bool m_tracking;
};
