// MeasureRecord: the lines of the measure log ("measure.log"), made and read.
// Every record is one text line ending in CR LF: a two-byte mark, the time in
// whole seconds since 1970 and, after a ",", the record's other fields:
//
//   "> " time "," report number                  a report was posted
//   "F " time ",0"                               the agent was last known alive
//   "S " time "," instance "," start seconds "," name length "," name ","
//        path length "," path                    an application instance started
//   "E " (the same fields as "S ")               an application instance ended
//
// Names and paths go as their byte length and their bytes, so they may hold
// commas; the path is the last field. They never hold a CR, LF or NUL: any
// process can choose its own name, and such a byte would let it end the
// record and write one of its own. Plain functions over caller buffers; any
// thread.
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"
#include "foundation/time/Instant.h"
#include "runtime/processes/LogMeasureEventType.h"

namespace MeasureRecord {

// The longest report or finish record, and the longest application record,
// each with its CR LF.
constexpr uint32_t cMaxShortRecordSize = 1024;
constexpr uint32_t cMaxAppRecordSize = 4096;

constexpr char cReportMark[] = "> ";
constexpr char cFinishMark[] = "F ";
constexpr char cStartMark[] = "S ";
constexpr char cEndMark[] = "E ";

// A report or finish record: mark, time and number. out has room for
// cMaxShortRecordSize bytes; returns the record, a span of out.
ConstData MakeShortRecord(Data out, const char* mark, const Instant& time, uint64_t number);

// The byte that stands for each CR, LF and NUL of a name or path.
constexpr char cLineBreakStandIn = '?';

// An application start or end record; out has room for cMaxAppRecordSize
// bytes. Every CR, LF and NUL of name and path is written as
// cLineBreakStandIn, the lengths staying those of the texts. A record never
// announces more bytes than it holds and always ends in CR LF: when name and
// path do not fit, the path loses bytes at its front (its end, the
// program's own name, is what readers match), and only a name too long to
// leave room for any path is cut at its end, the path then empty.
ConstData MakeAppRecord(Data out, const char* mark, const Instant& time, uint32_t instance,
                        const Instant& startTime, ConstData name, ConstData path);

// The kinds of line the readers tell apart.
enum class Kind { Other, Report, Finish, Start, End };

// One line of the log without its line break, taken apart as far as its
// mark and time: kind, time in seconds (report, start and end records whose
// time is a number above 0 that a time value holds; 0 otherwise) and the text after the time's ",".
struct Line {
    Kind kind = Kind::Other;
    uint64_t seconds = 0;
    ConstData fields;
};
Line SplitLine(ConstData line);

// The event type of a start or end record.
LogMeasureEventType EventTypeOf(Kind kind);

// Reads the fields of a start or end record (the text after its time and
// ","), when its path is the application name alone or ends in it after "/",
// "\" or "," (ignoring ASCII case). Each number must be all digits; one that
// is not makes the scan try again after the next ",". Every length is checked
// against the bytes left, and the path must take the rest of the record
// exactly. False when the record does not parse or is of another
// application; the spans point into record.
bool ParseRecord(const ConstData& record, const ConstData& applicationName, uint32_t& instance,
                 uint32_t& startSeconds, ConstData& name, ConstData& path);

}  // namespace MeasureRecord
