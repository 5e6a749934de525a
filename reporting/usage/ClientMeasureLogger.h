// ClientMeasureLogger: the agent's measure log. It records in "measure.log"
// (MeasureRecord) when applications started and ended, when reports were
// posted and when the agent was last known alive before a restart; it keeps
// the time of the latest sample in "measure.tim" (one decimal number of
// seconds, no line break) and answers the process table's usage queries by
// reading the log from its rewind point on. Registration purges the log up to
// the report the server holds; the report manager rewinds it to a report.
//
// It owns its three file locations and the reading file it keeps open
// between queries (closed before every write). Times come from its callers
// (the process table's clock), so tests choose them. Main thread only.
//
// Write and file errors propagate (the file layer's FileIOError kinds); the
// queries treat a missing log as an empty one.
#pragma once

#include <cstdint>

#include "foundation/strings/FileLocation.h"
#include "foundation/time/Instant.h"
#include "reporting/usage/MeasureLogReader.h"
#include "runtime/processes/MeasureLogger.h"

class ProcessTable;

class ClientMeasureLogger : public MeasureLogger {
public:
    // The time-stamp interval of the agent's logger, in seconds.
    static constexpr uint32_t cDefaultIntervalSeconds = 300;

    // Over the log, the temporary file used when the log is cut and the
    // time-stamp file; reads nothing. table is walked at Shutdown.
    ClientMeasureLogger(const FileLocation& log, const FileLocation& temporary, const FileLocation& timeStamp,
                        uint32_t intervalSeconds, ProcessTable& table);
    // Shutdown; its errors are dropped (a destructor cannot report them).
    ~ClientMeasureLogger() override;
    ClientMeasureLogger(const ClientMeasureLogger&) = delete;
    ClientMeasureLogger& operator=(const ClientMeasureLogger&) = delete;

    // Recording on.
    void Startup();
    // At start-up, after Startup: a "measure.tim" holding a time above 0 is
    // the last moment the previous run was known alive, written as a finish
    // record. A missing or unreadable file means no earlier run is known:
    // nothing is written and start-up goes on.
    void ProcessClientRestart();
    // While started: an end record at the last sample time for every running
    // instance of the process table (none when no sample was ever taken);
    // then recording off.
    void Shutdown();
    // Forgets the rewind point and the last report and deletes the log
    // (a failure to delete is ignored).
    void Reset();

    void RecordEventReport(const Instant& time, uint32_t reportNumber) override;
    // Also when not started.
    void RecordEventFinish(const Instant& time) override;
    void RecordEventApp(LogMeasureEventType kind, const Instant& time, uint32_t instance, const ConstData& name,
                        const ConstData& path, const Instant& startTime) override;
    // Remembers now as the last sample; rewrites "measure.tim" (through a
    // flushed temporary file beside it, so a crash leaves the old or the new
    // number) when now lies outside [last record, last record + interval].
    void SampleTimeStamp(const Instant& now) override;

    // Usage queries start at the record of report N (or the last report
    // record before it; the log's start when there is none). The number just
    // given to RecordEventReport uses the offset remembered then.
    void RewindToMark(uint32_t reportNumber);
    // Cuts the log so that it begins with the record of report N (or the
    // last report record before it); nothing for 0 or when that record is
    // the log's first. The cut log is written through the temporary file,
    // flushed and moved over the log.
    void PurgeToMark(uint32_t reportNumber);

    bool FindAppEvent(const char* name, uint32_t length, MeasureLoggerStream& stream) override;
    bool EstablishInitialCounts(uint32_t& offset, uint32_t startingOffset, ProcessCounts& counts, const char* name,
                                uint32_t length, Instant& first, Instant& last) override;
    // Gives the next queued event of the stream (range start, one event per
    // counted instance, range end); false when none is queued.
    static bool ProcessQueuedEvents(MeasureLoggerStream& stream);

    bool IsStarted() const { return m_started; }
    uint32_t RewindOffset() const { return m_rewindOffset; }
    uint32_t LastReportNumber() const { return m_lastReportNumber; }
    Instant LastReportTime() const { return m_lastReportTime; }
    Instant LastRecordTime() const { return m_lastRecordTime; }

private:
    // Where a report record lies: its offset and time.
    struct Mark {
        uint32_t offset = 0;
        Instant time;
    };
    Mark LocateReport(uint32_t reportNumber);

    // Appends the record to the log; returns the log's length before.
    uint32_t Append(ConstData record);
    uint32_t RecordEvent(const char* mark, const Instant& time, uint64_t number);
    uint32_t RecordEvent(const char* mark, const Instant& time, uint32_t instance, const Instant& startTime,
                         ConstData name, ConstData path);
    // Opens the log for reading when it is closed; false when there is none.
    bool OpenForReading();
    void WriteTimeStamp(const Instant& now);

    FileLocation m_log;
    FileLocation m_temporary;
    FileLocation m_timeStamp;
    uint32_t m_intervalSeconds;
    ProcessTable& m_table;

    uint32_t m_rewindOffset = 0;
    bool m_started = false;
    Instant m_lastRecordTime;
    Instant m_lastSampleTime;
    bool m_sampled = false;
    bool m_reportRecordPending = true;
    uint32_t m_lastReportNumber = 0;
    uint32_t m_lastReportOffset = 0;
    Instant m_lastReportTime;
    MeasureLogReader m_reading;
};
