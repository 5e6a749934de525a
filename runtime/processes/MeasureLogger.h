// MeasureLogger: the interface of the usage-event log (the measure log). The
// process table reports application starts and ends and samples its refresh
// time through it, and answers usage queries with it. The base records
// nothing and finds nothing; the agent's ClientMeasureLogger
// (reporting/usage/) keeps the log. The interface lives here, beside its one
// caller, so that the process table needs nothing of the reporting layer
// that implements it.
// It holds the rewind time, 0 until set: the time of the point of the log
// from which usage queries start. Main thread only.
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"
#include "foundation/time/Instant.h"
#include "runtime/processes/LogMeasureEventType.h"
#include "runtime/processes/MeasureLoggerStream.h"
#include "runtime/processes/ProcessCounts.h"

class MeasureLogger {
public:
    // A report was posted; its time and sequence number.
    virtual void RecordEventReport(const Instant& time, uint32_t reportNumber);
    // The agent stops recording at time.
    virtual void RecordEventFinish(const Instant& time);
    // While the logger is started: an application start (AppStart) or end
    // (AppEnd) record with the time, the instance number (for a start the
    // instances already running, for an end those running with the ending
    // one), the application's name and full path and the process start
    // time; other kinds record nothing.
    virtual void RecordEventApp(LogMeasureEventType kind, const Instant& time, uint32_t instance,
                                const ConstData& name, const ConstData& path, const Instant& startTime);
    // Advances the stream to the next usage event of the application named by
    // the length bytes at name; false when there is none. The base: false.
    virtual bool FindAppEvent(const char* name, uint32_t length, MeasureLoggerStream& stream);
    // The time of the latest process-table refresh.
    virtual void SampleTimeStamp(const Instant& time);
    virtual ~MeasureLogger() = default;
    // Counts the application's instances in the log from startingOffset on
    // (bytes after the rewind point) into counts; true when it read to the
    // end of the log. False at a finish record, with offset set to the bytes
    // after it when no record of the application came before it. first and
    // last: the times of the first and the last record read. The base: true,
    // nothing filled.
    virtual bool EstablishInitialCounts(uint32_t& offset, uint32_t startingOffset, ProcessCounts& counts,
                                        const char* name, uint32_t length, Instant& first, Instant& last);

    Instant RewindTime() const { return m_rewindTime; }
    void SetRewindTime(const Instant& time) { m_rewindTime = time; }

protected:
    MeasureLogger() = default;
    MeasureLogger(const MeasureLogger&) = default;
    MeasureLogger& operator=(const MeasureLogger&) = default;

    Instant m_rewindTime;
};
