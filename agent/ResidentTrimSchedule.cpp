#include "agent/ResidentTrimSchedule.h"

#include <algorithm>

bool ResidentTrimSchedule::TakeDue(Instant now, size_t residentKilobytes) {
    if (!m_trimmed) {
        m_trimmed = true;
        m_first = m_last = now;
        m_lowest = residentKilobytes;
        return true;
    }
    m_lowest = std::min(m_lowest, residentKilobytes);
    if (now >= m_last && now - m_last <= cResidentTrimSpacing) return false;
    const bool startingUp = now >= m_first && now - m_first <= cStartupTrimPeriod;
    if (!startingUp && residentKilobytes - m_lowest <= cResidentGrowthKilobytes) return false;
    m_last = now;
    return true;
}
