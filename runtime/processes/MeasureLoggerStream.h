// MeasureLoggerStream: the cursor of one usage query over the measure log,
// delivering the start and end events of one application one at a time. The
// process table begins it and frames the range; the measure logger reads the
// log through it and gives each event as the current event. It owns the
// counts of the instances known to run; main thread only.
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"
#include "foundation/time/Instant.h"
#include "runtime/processes/LogMeasureEventType.h"
#include "runtime/processes/ProcessCounts.h"

class MeasureLoggerStream {
public:
    MeasureLoggerStream() = default;
    MeasureLoggerStream(const MeasureLoggerStream&) = delete;
    MeasureLoggerStream& operator=(const MeasureLoggerStream&) = delete;

    // Begins the query at time: started, position 0, range start and end at
    // time, initial counts wanted, not yet had, not flushed.
    void Start(const Instant& time);
    bool IsStarted() const { return m_started; }

    // Bytes of the log already read, counted from the logger's rewind point.
    uint32_t Position() const { return m_position; }
    void SetPosition(uint32_t position) { m_position = position; }

    ProcessCounts& Counts() { return m_counts; }
    const ProcessCounts& Counts() const { return m_counts; }

    Instant StartTime() const { return m_startTime; }
    Instant EndTime() const { return m_endTime; }
    void SetEndTime(const Instant& time) { m_endTime = time; }

    bool WantsInitialCounts() const { return m_wantsInitialCounts; }
    void SetWantsInitialCounts(bool wants) { m_wantsInitialCounts = wants; }
    bool HasInitialCounts() const { return m_hasInitialCounts; }
    void SetHasInitialCounts(bool has) { m_hasInitialCounts = has; }
    bool IsFlushed() const { return m_flushed; }
    void SetFlushed(bool flushed) { m_flushed = flushed; }

    // Every count 0 and the range [first, second], with a range-start event
    // due at first and a range-end event due at second.
    void PrepareEmptyRange(const Instant& first, const Instant& second);
    // The next events are a range start at time, then one start event per
    // counted instance, all at time.
    void PrepareForInitialCounts(const Instant& time);
    // The next events are one end event per counted instance at time (after
    // which the counts are zero), then the range end at time.
    void PrepareForFlushCounts(const Instant& time);
    // Every count 0 and no identity queued.
    void ZeroCounts();

    // The event the logger gave last: its type and time, and the process
    // start time, name and path of the instance it concerns.
    LogMeasureEventType EventType() const { return m_eventType; }
    Instant EventTime() const { return m_eventTime; }
    Instant EventStartTime() const { return m_eventStartTime; }
    ConstData EventName() const { return m_eventName; }
    ConstData EventPath() const { return m_eventPath; }
    // name and path point into the counts (or are empty).
    void SetCurrentEvent(LogMeasureEventType type, const Instant& time, const Instant& startTime, ConstData name,
                         ConstData path);

    // The queue of events still to give for the counted identities.
    ProcessIdentity* QueuedIdentity() const { return m_queuedIdentity; }
    uint32_t QueuedGiven() const { return m_queuedGiven; }
    LogMeasureEventType QueuedType() const { return m_queuedType; }
    Instant QueuedTime() const { return m_queuedTime; }
    void SetQueue(ProcessIdentity* identity, uint32_t given) {
        m_queuedIdentity = identity;
        m_queuedGiven = given;
    }
    void SetQueuedTime(const Instant& time) { m_queuedTime = time; }
    bool RangeStartPending() const { return m_rangeStartPending; }
    void SetRangeStartPending(bool pending) { m_rangeStartPending = pending; }
    bool RangeEndPending() const { return m_rangeEndPending; }
    void SetRangeEndPending(bool pending) { m_rangeEndPending = pending; }

private:
    void QueueCounts(LogMeasureEventType type, const Instant& time);

    bool m_started = false;
    uint32_t m_position = 0;

    LogMeasureEventType m_eventType = LogMeasureEventType::RangeStart;
    Instant m_eventTime;
    Instant m_eventStartTime;
    ConstData m_eventName;
    ConstData m_eventPath;

    ProcessCounts m_counts;

    ProcessIdentity* m_queuedIdentity = nullptr;
    uint32_t m_queuedGiven = 0;
    LogMeasureEventType m_queuedType = LogMeasureEventType::RangeStart;
    Instant m_queuedTime;

    Instant m_startTime;
    Instant m_endTime;

    bool m_flushed = false;
    bool m_hasInitialCounts = false;
    bool m_wantsInitialCounts = false;
    bool m_rangeStartPending = false;
    bool m_rangeEndPending = false;
};
