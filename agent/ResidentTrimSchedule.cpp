#include "agent/ResidentTrimSchedule.h"

bool ResidentTrimSchedule::TakeDue(Instant now) {
    if (m_trimmed && now >= m_last && now - m_last <= cResidentTrimInterval) return false;
    m_trimmed = true;
    m_last = now;
    return true;
}
