/*
 * Adds up differences of TimeMark readings in a running total; Reset leaves the last start mark in
 * place, and ElapsedTime changes nothing.
 */
#include "foundation/time/Stopwatch.h"

void Stopwatch::Start() {
    m_running = true;
    m_started = TimeMark::Now();
}

void Stopwatch::Stop() {
    m_total += TimeMark::Now() - m_started;
    m_running = false;
}

void Stopwatch::Reset() {
    m_total = TimeInterval();
    m_running = false;
}

TimeInterval Stopwatch::ElapsedTime() const {
    if (!m_running) return m_total;
    return m_total + (TimeMark::Now() - m_started);
}
