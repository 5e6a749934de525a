#include "reporting/usage/MeasureRecord.h"

#include <algorithm>
#include <cstring>

#include "foundation/bytes/Ascii.h"
#include "foundation/bytes/Numeral.h"
#include "foundation/time/TimeInterval.h"

namespace MeasureRecord {

namespace {

constexpr char cLineBreak[] = "\r\n";
constexpr uint32_t cMarkLength = 2;
// The latest whole second a time value can hold; a later one is no time.
constexpr uint64_t cMaxSeconds = INT64_MAX / TimeInterval::cMicrosecondsPerSecond;

// Whole seconds since 1970; a time before it is written as 0, which every
// reader skips.
uint64_t SecondsOf(const Instant& time) {
    int64_t seconds = time.WholeSeconds();
    return seconds > 0 ? static_cast<uint64_t>(seconds) : 0;
}

uint32_t DigitCount(uint64_t value) { return Numeral(static_cast<unsigned long long>(value)).DigitCount(); }

ConstData Decimal(const Numeral& numeral) { return numeral.Text(); }

// The position of the first "," at or after from, or the span's length.
uint32_t FindComma(ConstData text, uint32_t from) {
    const void* found = std::memchr(text.Start() + from, ',', text.Length() - from);
    return found ? static_cast<uint32_t>(static_cast<const byte*>(found) - text.Start()) : text.Length();
}

// Reads the number that ends at the next "," from position on, at most max;
// a field that is not all digits (or too large) is passed over and the text
// after the next "," tried. Position ends after the number's ",".
bool ReadNumberField(ConstData record, uint32_t& position, uint64_t max, uint64_t& value) {
    while (position < record.Length()) {
        uint32_t comma = FindComma(record, position);
        if (comma == record.Length()) return false;
        ConstData field = record.Sub(position, comma);
        position = comma + 1;
        uint64_t read = 0;
        if (ConstDataToUint64(field, read) && read <= max) {
            value = read;
            return true;
        }
    }
    return false;
}

bool IsPathSeparator(byte b) { return b == '/' || b == '\\'; }

// A byte that would end or cut a line where a reader looks for one.
bool BreaksLines(byte b) { return b == '\r' || b == '\n' || b == '\0'; }

// Writes text with every line-breaking byte as cLineBreakStandIn: a process
// name or path is anyone's to choose, and must never frame a record.
void AppendWithoutBreaks(Buffer& line, ConstData text) {
    byte* const written = line.Unused().Start();
    const uint32_t before = line.UsedLength();
    line << text;
    for (uint32_t i = 0; i < line.UsedLength() - before; ++i) {
        if (BreaksLines(written[i])) written[i] = cLineBreakStandIn;
    }
}

}  // namespace

ConstData MakeShortRecord(Data out, const char* mark, const Instant& time, uint64_t number) {
    Buffer line(out.Sub(0, std::min(out.Length(), cMaxShortRecordSize)));
    line << ConstData(mark) << Decimal(Numeral(static_cast<unsigned long long>(SecondsOf(time)))) << ConstData(",")
         << Decimal(Numeral(static_cast<unsigned long long>(number))) << ConstData(cLineBreak);
    return line.Used();
}

ConstData MakeAppRecord(Data out, const char* mark, const Instant& time, uint32_t instance,
                        const Instant& startTime, ConstData name, ConstData path) {
    Numeral seconds(static_cast<unsigned long long>(SecondsOf(time)));
    Numeral instanceText(instance);
    Numeral startSeconds(static_cast<unsigned long long>(SecondsOf(startTime)));
    // The mark, three numbers and their commas; then the name's length, ",",
    // the name, ",", the path's length, ",", the path and CR LF.
    const uint32_t head = cMarkLength + seconds.DigitCount() + instanceText.DigitCount() + startSeconds.DigitCount() + 3;
    const uint32_t separators = 3 + 2;
    const uint32_t limit = cMaxAppRecordSize;
    auto total = [&](uint32_t nameLength, uint32_t pathLength) {
        return uint64_t{head} + DigitCount(nameLength) + nameLength + DigitCount(pathLength) + pathLength + separators;
    };
    if (total(name.Length(), path.Length()) > limit) {
        // The lengths' digits only shrink as the texts do, so taking their
        // present count keeps the record within the limit.
        const uint64_t fixed = uint64_t{head} + separators + DigitCount(name.Length()) + DigitCount(path.Length());
        const uint64_t room = limit > fixed ? limit - fixed : 0;
        if (room >= name.Length()) {
            path = path.From(path.Length() - static_cast<uint32_t>(room - name.Length()));
        } else {
            path = ConstData();
            name = name.Sub(0, static_cast<uint32_t>(room));
        }
    }
    Buffer line(out.Sub(0, std::min(out.Length(), limit)));
    line << ConstData(mark) << Decimal(seconds) << ConstData(",") << Decimal(instanceText) << ConstData(",")
         << Decimal(startSeconds) << ConstData(",") << Decimal(Numeral(name.Length())) << ConstData(",");
    AppendWithoutBreaks(line, name);
    line << ConstData(",") << Decimal(Numeral(path.Length())) << ConstData(",");
    AppendWithoutBreaks(line, path);
    line << ConstData(cLineBreak);
    return line.Used();
}

Line SplitLine(ConstData line) {
    Line split;
    if (line.Length() < cMarkLength) return split;
    ConstData mark = line.Sub(0, cMarkLength);
    if (mark == ConstData(cFinishMark)) {
        split.kind = Kind::Finish;
        return split;
    }
    Kind kind = mark == ConstData(cReportMark)  ? Kind::Report
                : mark == ConstData(cStartMark) ? Kind::Start
                : mark == ConstData(cEndMark)   ? Kind::End
                                                : Kind::Other;
    if (kind == Kind::Other) return split;
    uint32_t comma = FindComma(line, cMarkLength);
    if (comma == line.Length()) return split;
    uint64_t seconds = 0;
    if (!ConstDataToUint64(line.Sub(cMarkLength, comma), seconds) || seconds == 0 || seconds > cMaxSeconds) return split;
    split.kind = kind;
    split.seconds = seconds;
    split.fields = line.From(comma + 1);
    return split;
}

LogMeasureEventType EventTypeOf(Kind kind) {
    return kind == Kind::Start ? LogMeasureEventType::AppStart : LogMeasureEventType::AppEnd;
}

bool ParseRecord(const ConstData& record, const ConstData& applicationName, uint32_t& instance,
                 uint32_t& startSeconds, ConstData& name, ConstData& path) {
    const uint32_t length = record.Length();
    const uint32_t wanted = applicationName.Length();
    // The path ends the record, so the record must end in the name with a
    // separator before it (a "," when the path is the name alone).
    if (wanted == 0 || length <= wanted) return false;
    if (!Ascii::EqualIgnoringCase(record.From(length - wanted), applicationName)) return false;
    byte before = record[length - wanted - 1];
    if (!IsPathSeparator(before) && before != ',') return false;

    uint32_t position = 0;
    uint64_t instanceValue = 0, startValue = 0, nameLength = 0, pathLength = 0;
    if (!ReadNumberField(record, position, UINT32_MAX, instanceValue)) return false;
    if (!ReadNumberField(record, position, UINT32_MAX, startValue)) return false;
    if (!ReadNumberField(record, position, UINT32_MAX, nameLength)) return false;
    if (nameLength >= length - position) return false;  // the name, then at least its ","
    ConstData nameField = record.Sub(position, position + static_cast<uint32_t>(nameLength));
    position += static_cast<uint32_t>(nameLength);
    if (record[position] != ',') return false;
    ++position;
    if (!ReadNumberField(record, position, UINT32_MAX, pathLength)) return false;
    if (pathLength != length - position) return false;
    ConstData pathField = record.From(position);
    // A path shorter than the name only seemed to end in it: the bytes
    // matched lay partly in the fields before.
    if (pathField.Length() < wanted) return false;

    instance = static_cast<uint32_t>(instanceValue);
    startSeconds = static_cast<uint32_t>(startValue);
    name = nameField;
    path = pathField;
    return true;
}

}  // namespace MeasureRecord
