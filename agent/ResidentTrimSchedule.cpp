/*
 * Decides when a trim is worth doing: the first request passes, later ones need the spacing to
 * have gone by and either the start-up period or enough growth above the lowest known level.
 */
#include "agent/ResidentTrimSchedule.h"

bool ResidentTrimSchedule::LookDue(Instant now) const {
    // A clock set back also makes a look due; otherwise looks could stall until it caught up.
    return !m_trimmed || now < m_lastLook || now - m_lastLook > cResidentTrimSpacing;
}

bool ResidentTrimSchedule::TakeDue(Instant now, size_t residentKilobytes) {
    m_lastLook = now;
    if (!m_trimmed) {
        m_trimmed = true;
        m_first = m_last = now;
        m_level = residentKilobytes;
        return true;
    }
    // A failed reading (0) neither lowers the level nor counts as growth.
    const bool known = residentKilobytes != 0;
    if (known && (m_level == 0 || residentKilobytes < m_level)) m_level = residentKilobytes;
    if (now >= m_last && now - m_last <= cResidentTrimSpacing) return false;
    const bool startingUp = now >= m_first && now - m_first <= cStartupTrimPeriod;
    // Known, the reading is the level or above it.
    const bool grown = known && residentKilobytes - m_level > cResidentGrowthKilobytes;
    if (!startingUp && !grown) return false;
    m_last = now;
    return true;
}

void ResidentTrimSchedule::Trimmed(size_t residentKilobytes) {
    // A failed reading of 0 keeps the old level.
    if (residentKilobytes != 0) m_level = residentKilobytes;
}
