/*
 * Turns an interval into text and text back into an interval. Writing peels unit after unit,
 * largest first, off a running count of microseconds and stops early once nothing is left. Reading
 * is a chain: the lexer is built on the parser and the parser on the automaton, which is asked for
 * the result at the end.
 */
#include "foundation/languages/IntervalText.h"

#include "foundation/streams/DataReceiver.h"
#include "foundation/languages/IntervalAutomaton.h"
#include "foundation/languages/IntervalLexer.h"
#include "foundation/languages/IntervalParser.h"
#include "foundation/bytes/Numeral.h"

namespace {

constexpr int64_t cMicrosecond = 1;
constexpr int64_t cMillisecond = 1000 * cMicrosecond;
constexpr int64_t cSecond = 1000 * cMillisecond;
constexpr int64_t cMinute = 60 * cSecond;
constexpr int64_t cHour = 60 * cMinute;
constexpr int64_t cDay = 24 * cHour;

// value / unit in digits padded to width; the remainder stays in value.
void WriteField(Buffer& out, int64_t& value, int64_t unit, unsigned width) {
    // With value 3723000000 the hour call writes '01' and leaves 123000000, the minute call writes
    // '02' and leaves 3000000, and the second call writes '03'.
    Numeral digits(static_cast<long long>(value / unit), 10);
    digits.PadTo(width);
    out << static_cast<ConstData>(digits);
    value %= unit;
}

}  // namespace

Buffer& operator<<(Buffer& out, TimeInterval interval) {
    int64_t t = interval.Microseconds();
    int64_t sign = t < 0 ? -1 : 1;
    if (sign < 0) out << static_cast<byte>('-');

    // Rounded toward zero; never overflows, the divisor is not -1.
    int64_t days = t / (sign * cDay);
    if (days >= 1) {
        out << static_cast<ConstData>(Numeral(static_cast<long long>(days), 10));
        out << ConstData(days == 1 ? " day" : " days");
        t -= days * sign * cDay;
        // A whole number of days ends here, so one day is '1 day' without a time of day.
        if (t == 0) return out;
        out << ConstData(", ");
    }
    // What remains is below one day in size, so negating it is safe.
    if (sign < 0) t = -t;

    WriteField(out, t, cHour, 2);
    out << static_cast<byte>(':');
    WriteField(out, t, cMinute, 2);
    out << static_cast<byte>(':');
    WriteField(out, t, cSecond, 2);
    // Only a remainder below one second gets a fraction: 500 microseconds give '.000500', 500
    // milliseconds just '.500'.
    if (t == 0) return out;
    out << static_cast<byte>('.');
    WriteField(out, t, cMillisecond, 3);
    if (t == 0) return out;
    WriteField(out, t, cMicrosecond, 3);
    return out;
}

USAsciiStringOfCapacity<33> IntervalToText(TimeInterval interval) {
    byte area[33];
    Buffer out(Data(area, sizeof area));
    out << interval;
    return USAsciiStringOfCapacity<33>(out.Used());
}

TimeInterval TextToInterval(ConstData text) {
    IntervalAutomaton automaton;
    IntervalParser parser(automaton);
    IntervalLexer lexer(parser);
    StartReceiveAndEnd(lexer, text);
    return automaton.Result();
}
