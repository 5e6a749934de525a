#include "reporting/usage/ClientMeasureLogger.h"

#include <algorithm>
#include <array>
#include <string>

#include "foundation/bytes/Numeral.h"
#include "foundation/time/TimeInterval.h"
#include "reporting/usage/MeasureRecord.h"
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileReader.h"
#include "runtime/files/FileReadingPath.h"
#include "runtime/files/FileReplacement.h"
#include "runtime/files/FileUtilities.h"
#include "runtime/files/FileWriter.h"
#include "runtime/files/FileWritingPath.h"
#include "runtime/processes/ProcessTable.h"

namespace {

using MeasureRecord::Kind;

// What ProcessClientRestart reads of "measure.tim".
constexpr uint32_t cTimeStampReadSize = 32;
// The pieces in which a purge copies the log.
constexpr uint32_t cCopyChunkSize = 64 * 1024;

Instant FromSeconds(uint64_t seconds) {
    return Instant(static_cast<int64_t>(seconds) * TimeInterval::cMicrosecondsPerSecond);
}

// Offsets into the log are 32-bit; past 4 GiB they stay at the largest.
uint32_t ClampOffset(uint64_t offset) { return offset > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(offset); }

bool IsApplication(Kind kind) { return kind == Kind::Start || kind == Kind::End; }
bool IsTimed(Kind kind) { return kind == Kind::Report || IsApplication(kind); }

}  // namespace

ClientMeasureLogger::ClientMeasureLogger(const FileLocation& log, const FileLocation& temporary,
                                         const FileLocation& timeStamp, uint32_t intervalSeconds,
                                         ProcessTable& table)
    : m_log(log), m_temporary(temporary), m_timeStamp(timeStamp), m_intervalSeconds(intervalSeconds),
      m_table(table) {}

ClientMeasureLogger::~ClientMeasureLogger() {
    try {
        Shutdown();
    } catch (const std::exception&) {
        // The end records are lost; a destructor has nobody to tell.
    }
}

void ClientMeasureLogger::Startup() { m_started = true; }

void ClientMeasureLogger::ProcessClientRestart() {
    if (!m_started) return;
    std::array<byte, cTimeStampReadSize> text;
    uint32_t read = 0;
    try {
        FileReadingPath file(m_timeStamp);
        read = FileReader(file, 0).Peek(Data(text.data(), cTimeStampReadSize));
    } catch (const FileIOError&) {
        // No readable time stamp: no earlier run is known, nothing to finish.
        return;
    }
    uint64_t seconds = 0;
    if (!ConstDataToUint64(ConstData(text.data(), read), seconds) || seconds == 0) return;
    m_lastRecordTime = FromSeconds(seconds);
    RecordEventFinish(m_lastRecordTime);
}

void ClientMeasureLogger::Shutdown() {
    if (!m_started) return;
    if (m_sampled) {
        for (uint32_t i = 0; i < m_table.GetProcessCount(); ++i) {
            const ProcessEntry& entry = m_table.GetProcessEntry(i);
            // The log's name field takes the entry's version text and its
            // path the entry's name, as the table's own records do.
            for (uint32_t count = entry.running; count > 0; --count) {
                RecordEventApp(LogMeasureEventType::AppEnd, m_lastSampleTime, count,
                               entry.versionText.AsConstData(), entry.name.AsConstData(), entry.fileTime);
            }
        }
    }
    m_started = false;
}

void ClientMeasureLogger::Reset() {
    m_rewindTime = Instant();
    m_rewindOffset = 0;
    m_lastReportNumber = 0;
    m_lastReportOffset = 0;
    m_lastReportTime = Instant();
    m_reportRecordPending = true;
    m_reading.Close();
    try {
        FileUtilities::ForceNonexistence(m_log);
    } catch (const FileIOError&) {
        // A log that cannot be deleted is read from its start, as an empty one.
    }
}

void ClientMeasureLogger::RecordEventReport(const Instant& time, uint32_t reportNumber) {
    if (!m_started) return;
    if (m_reportRecordPending) {
        m_reportRecordPending = false;
        m_rewindTime = time;
        m_lastRecordTime = time;
        m_lastReportOffset = RecordEvent(MeasureRecord::cReportMark, time, reportNumber);
    }
    m_lastReportNumber = reportNumber;
    m_lastReportTime = time;
}

void ClientMeasureLogger::RecordEventFinish(const Instant& time) {
    RecordEvent(MeasureRecord::cFinishMark, time, 0);
    m_lastRecordTime = time;
}

void ClientMeasureLogger::RecordEventApp(LogMeasureEventType kind, const Instant& time, uint32_t instance,
                                         const ConstData& name, const ConstData& path, const Instant& startTime) {
    if (!m_started) return;
    if (kind != LogMeasureEventType::AppStart && kind != LogMeasureEventType::AppEnd) return;
    m_reportRecordPending = true;
    m_lastRecordTime = time;
    const char* mark = kind == LogMeasureEventType::AppStart ? MeasureRecord::cStartMark : MeasureRecord::cEndMark;
    RecordEvent(mark, time, instance, startTime, name, path);
}

void ClientMeasureLogger::SampleTimeStamp(const Instant& now) {
    m_lastSampleTime = now;
    m_sampled = true;
    const Instant latestQuiet = m_lastRecordTime + TimeInterval::Seconds(m_intervalSeconds);
    if (now >= m_lastRecordTime && now <= latestQuiet) return;
    m_lastRecordTime = now;
    WriteTimeStamp(now);
}

void ClientMeasureLogger::WriteTimeStamp(const Instant& now) {
    const int64_t seconds = now.WholeSeconds();
    Numeral text(static_cast<long long>(seconds > 0 ? seconds : 0));
    FileLocation temporary((std::string(m_timeStamp.FullPathName()) + ".tmp").c_str());
    FileReplacement::ReplaceWith(m_timeStamp, temporary, text.Text());
}

uint32_t ClientMeasureLogger::Append(ConstData record) {
    m_reading.Close();
    FileWritingPath file(m_log, FileWritingPath::OpenExistingFileOrNewFile(), AdviceFileTypes::Log());
    const uint64_t before = file.Length();
    FileWriter(file, before) << record;
    file.Close();
    return ClampOffset(before);
}

uint32_t ClientMeasureLogger::RecordEvent(const char* mark, const Instant& time, uint64_t number) {
    std::array<byte, MeasureRecord::cMaxShortRecordSize> line;
    return Append(MeasureRecord::MakeShortRecord(Data(line.data(), line.size()), mark, time, number));
}

uint32_t ClientMeasureLogger::RecordEvent(const char* mark, const Instant& time, uint32_t instance,
                                          const Instant& startTime, ConstData name, ConstData path) {
    std::array<byte, MeasureRecord::cMaxAppRecordSize> line;
    return Append(
        MeasureRecord::MakeAppRecord(Data(line.data(), line.size()), mark, time, instance, startTime, name, path));
}

bool ClientMeasureLogger::OpenForReading() { return m_reading.Open(m_log); }

ClientMeasureLogger::Mark ClientMeasureLogger::LocateReport(uint32_t reportNumber) {
    Mark mark;
    if (!OpenForReading()) return mark;
    bool timeSet = false;
    m_reading.Walk(0, [&](const MeasureRecord::Line& line, uint64_t lineStart, uint64_t) {
        if (line.kind == Kind::Report) {
            uint64_t number = 0;
            const uint32_t comma = static_cast<uint32_t>(
                std::find(line.fields.Start(), line.fields.End(), ',') - line.fields.Start());
            if (!ConstDataToUint64(line.fields.Sub(0, comma), number)) return true;
            if (number <= reportNumber) {
                mark.offset = ClampOffset(lineStart);
                mark.time = FromSeconds(line.seconds);
                timeSet = true;
            }
            return number < reportNumber;
        }
        if (!timeSet && IsApplication(line.kind)) mark.time = FromSeconds(line.seconds);
        return true;
    });
    return mark;
}

void ClientMeasureLogger::RewindToMark(uint32_t reportNumber) {
    if (reportNumber != 0 && reportNumber == m_lastReportNumber) {
        m_rewindOffset = m_lastReportOffset;
        m_rewindTime = m_lastReportTime;
        return;
    }
    Mark mark = LocateReport(reportNumber);
    m_rewindOffset = mark.offset;
    m_rewindTime = mark.time;
}

void ClientMeasureLogger::PurgeToMark(uint32_t reportNumber) {
    if (reportNumber == 0) return;
    Mark mark = LocateReport(reportNumber);
    if (mark.offset == 0) return;

    m_reading.Close();
    {
        FileReadingPath log(m_log);
        FileReplacement replacement;
        replacement.Begin(m_log, m_temporary);
        std::array<byte, cCopyChunkSize> chunk;
        FileReader reader(log, mark.offset);
        while (reader.Unfinished()) {
            Buffer room(Data(chunk.data(), cCopyChunkSize));
            reader >> room;
            if (room.UsedLength() == 0) break;
            replacement << room.Used();
        }
        replacement.Commit();
    }
    m_lastReportNumber = reportNumber;
    m_lastReportOffset = 0;
    m_lastReportTime = mark.time;
    m_rewindOffset = 0;
}

bool ClientMeasureLogger::EstablishInitialCounts(uint32_t& offset, uint32_t startingOffset, ProcessCounts& counts,
                                                 const char* name, uint32_t length, Instant& first,
                                                 Instant& last) {
    first = Instant();
    last = Instant();
    if (!OpenForReading()) return true;
    const uint64_t start = uint64_t{m_rewindOffset} + startingOffset;
    if (m_reading.Length() < start) return true;

    const ConstData application(name, length);
    bool matched = false;
    return m_reading.Walk(start, [&](const MeasureRecord::Line& line, uint64_t, uint64_t after) {
        if (line.kind == Kind::Finish) {
            if (!matched) offset = ClampOffset(after - m_rewindOffset);
            return false;
        }
        if (!IsTimed(line.kind)) return true;
        if (first == Instant()) first = FromSeconds(line.seconds);
        last = FromSeconds(line.seconds);
        if (!IsApplication(line.kind)) return true;
        uint32_t instance = 0, startSeconds = 0;
        ConstData recordName, recordPath;
        if (!MeasureRecord::ParseRecord(line.fields, application, instance, startSeconds, recordName, recordPath))
            return true;
        matched = true;
        counts.AddIdentify(recordPath, recordName, FromSeconds(startSeconds), instance);
        return true;
    });
}

bool ClientMeasureLogger::FindAppEvent(const char* name, uint32_t length, MeasureLoggerStream& stream) {
    if (ProcessQueuedEvents(stream)) return true;
    if (stream.IsFlushed()) return false;
    if (!OpenForReading()) return false;
    const uint64_t logLength = m_reading.Length();
    const uint64_t start = uint64_t{m_rewindOffset} + stream.Position();
    if (logLength < start) return false;

    const ConstData application(name, length);
    bool found = false;
    bool ended = m_reading.Walk(start, [&](const MeasureRecord::Line& line, uint64_t, uint64_t after) {
        stream.SetPosition(ClampOffset(after - m_rewindOffset));
        if (line.kind == Kind::Finish) {
            stream.PrepareForFlushCounts(stream.EndTime());
            found = ProcessQueuedEvents(stream);
            return !found;
        }
        if (!IsTimed(line.kind)) return true;
        const Instant time = FromSeconds(line.seconds);
        stream.SetEndTime(time);
        if (!IsApplication(line.kind)) return true;
        uint32_t instance = 0, startSeconds = 0;
        ConstData recordName, recordPath;
        if (!MeasureRecord::ParseRecord(line.fields, application, instance, startSeconds, recordName, recordPath))
            return true;
        const LogMeasureEventType type = MeasureRecord::EventTypeOf(line.kind);
        ProcessIdentity* identity =
            stream.Counts().UpdateCounts(type, recordPath, recordName, FromSeconds(startSeconds));
        if (!identity) return true;
        stream.SetCurrentEvent(type, time, identity->startTime, identity->Name(), identity->Path());
        stream.SetQueuedTime(time);
        found = true;
        return false;
    });
    if (ended) stream.SetPosition(ClampOffset(logLength - m_rewindOffset));
    return found;
}

bool ClientMeasureLogger::ProcessQueuedEvents(MeasureLoggerStream& stream) {
    if (stream.RangeStartPending()) {
        stream.SetRangeStartPending(false);
        stream.SetCurrentEvent(LogMeasureEventType::RangeStart, stream.QueuedTime(), Instant(), ConstData(),
                               ConstData());
        return true;
    }
    while (ProcessIdentity* identity = stream.QueuedIdentity()) {
        if (stream.QueuedGiven() < identity->count) {
            stream.SetQueue(identity, stream.QueuedGiven() + 1);
            stream.SetCurrentEvent(stream.QueuedType(), stream.QueuedTime(), identity->startTime, identity->Name(),
                                   identity->Path());
            return true;
        }
        stream.SetQueue(identity->next, 0);
        if (!identity->next && stream.QueuedType() == LogMeasureEventType::AppEnd) stream.ZeroCounts();
    }
    if (stream.RangeEndPending()) {
        stream.SetRangeEndPending(false);
        stream.SetWantsInitialCounts(true);
        stream.SetCurrentEvent(LogMeasureEventType::RangeEnd, stream.EndTime(), Instant(), ConstData(),
                               ConstData());
        return true;
    }
    return false;
}
