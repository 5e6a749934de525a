// MeasureLogger: the interface of the usage-event log (the measure log). The
// process table reports application starts and ends and samples its refresh
// time through it, and answers usage queries with it. The base records
// nothing and finds nothing; the agent's ClientMeasureLogger keeps the log.
// The interface lives here, beside its one caller, so that the process table
// needs nothing of the reporting layer that implements it.
// It holds a base time, 0 until set, from which usage queries start. Main
// thread only.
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
    // (AppEnd) record with the time, the number of instances before the event
    // (count), the version text, the name and the program file's time; other
    // kinds record nothing.
    virtual void RecordEventApp(LogMeasureEventType kind, const Instant& time, uint32_t count,
                                const ConstData& versionText, const ConstData& name, const Instant& fileTime);
    // Advances the stream to the next usage event of the application named by
    // the length bytes at name; false when there is none. The base: false.
    virtual bool FindAppEvent(const char* name, uint32_t length, MeasureLoggerStream& stream);
    // The time of the latest process-table refresh.
    virtual void SampleTimeStamp(const Instant& time);
    virtual ~MeasureLogger() = default;
    // Finds the starting point of a usage query for one application from
    // position on; true with the counts and first filled when it read to the
    // end of the log; false otherwise, possibly with count and the two times
    // bounding an empty range. The base: true, nothing filled.
    virtual bool EstablishInitialCounts(uint32_t& count, uint32_t position, ProcessCounts& counts, const char* name,
                                        uint32_t length, Instant& first, Instant& second);

    Instant BaseTime() const { return m_baseTime; }
    void SetBaseTime(const Instant& time) { m_baseTime = time; }

protected:
    MeasureLogger() = default;
    MeasureLogger(const MeasureLogger&) = default;
    MeasureLogger& operator=(const MeasureLogger&) = default;

    Instant m_baseTime;
};
