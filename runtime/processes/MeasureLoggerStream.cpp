/*
 * Prepares a usage query's stream: the range's times and pending marks, the queued counts and the
 * current event. The Prepare methods combine the smaller steps, pairing a pending range mark with
 * a queue position.
 */
#include "runtime/processes/MeasureLoggerStream.h"

// Begins with an empty range, both ends at time; the counts, queue and range marks stay as they
// were.
void MeasureLoggerStream::Start(const Instant& time) {
    m_started = true;
    m_position = 0;
    m_startTime = time;
    m_endTime = time;
    m_wantsInitialCounts = true;
    m_hasInitialCounts = false;
    m_flushed = false;
}

void MeasureLoggerStream::ZeroCounts() {
    m_counts.ZeroCounts();
    // Detaches the queue, so no zeroed count is left queued.
    SetQueue(nullptr, 0);
}

void MeasureLoggerStream::QueueCounts(LogMeasureEventType type, const Instant& time) {
    SetQueue(m_counts.First(), 0);
    m_queuedType = type;
    m_queuedTime = time;
}

// Both range marks become pending with nothing queued between them.
void MeasureLoggerStream::PrepareEmptyRange(const Instant& first, const Instant& second) {
    ZeroCounts();
    m_startTime = first;
    m_queuedTime = first;
    m_rangeStartPending = true;
    m_endTime = second;
    m_rangeEndPending = true;
}

void MeasureLoggerStream::PrepareForInitialCounts(const Instant& time) {
    QueueCounts(LogMeasureEventType::AppStart, time);
    m_rangeStartPending = true;
}

void MeasureLoggerStream::PrepareForFlushCounts(const Instant& time) {
    m_endTime = time;
    m_rangeEndPending = true;
    // Queues the counts from the first again, this time as ends.
    QueueCounts(LogMeasureEventType::AppEnd, time);
}

void MeasureLoggerStream::SetCurrentEvent(LogMeasureEventType type, const Instant& time, const Instant& startTime,
                                          ConstData name, ConstData path) {
    m_eventType = type;
    m_eventTime = time;
    m_eventStartTime = startTime;
    m_eventName = name;
    m_eventPath = path;
}
