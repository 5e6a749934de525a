#include "evaluation/ContentEvaluationTimer.h"

#include "evaluation/ContentEvaluationTracking.h"
#include "foundation/bytes/Numeral.h"
#include "sites/Site.h"

ContentEvaluationTimer::ContentEvaluationTimer(const char* label, const MessageLocation* item, uint64_t propertyId,
                                               const char* text)
    : m_label(label),
      m_item(item),
      m_propertyId(propertyId),
      m_text(text),
      m_tracking(ContentEvaluationTracking::The().Enabled()) {
    if (m_tracking) m_stopwatch.Start();
}

ContentEvaluationTimer::~ContentEvaluationTimer() {
    if (!m_tracking) return;
    TimeInterval elapsed = m_stopwatch.ElapsedTime();
    try {
        // Cut at the tracking's text capacity: a long site name or text
        // shortens the sample's text, never overruns it.
        byte area[ContentEvaluationTracking::cTextCapacity];
        Buffer text{Data(area, sizeof area)};
        if (m_item && m_item->GetSite()) {
            Numeral id(static_cast<unsigned long long>(m_item->Id()));
            text << m_item->GetSite()->Name().AsConstData() << ConstData(".") << id.Text() << ConstData(":")
                 << ConstData(m_label);
            if (m_propertyId != 0) {
                Numeral property(static_cast<unsigned long long>(m_propertyId));
                text << ConstData(" ") << property.Text();
            }
        } else if (m_text) {
            text << ConstData(m_text) << ConstData(":") << ConstData(m_label);
        }
        ContentEvaluationTracking::The().Record(elapsed, text.Used());
    } catch (const std::exception&) {
        // A destructor cannot report; one lost sample only thins the list.
    }
}
