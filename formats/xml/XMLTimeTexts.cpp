#include "formats/xml/XMLTimeTexts.h"

#include <cstdint>
#include <string>

#include "foundation/bytes/AsciiNumeral.h"
#include "foundation/errors/ExceptionPL.h"

namespace {

constexpr uint64_t cMicrosecondsPerSecond = 1000000;
constexpr uint64_t cMicrosecondsPerMinute = 60 * cMicrosecondsPerSecond;
constexpr uint64_t cMicrosecondsPerHour = 60 * cMicrosecondsPerMinute;
constexpr uint64_t cMicrosecondsPerDay = 24 * cMicrosecondsPerHour;
// Microsecond precision: six digits after the point.
constexpr uint32_t cMaxFractionDigits = 6;
// The magnitude of the most negative interval, which has one more unit than
// the most positive one.
constexpr uint64_t cMaxPositiveMagnitude = static_cast<uint64_t>(INT64_MAX);
constexpr uint64_t cMaxNegativeMagnitude = cMaxPositiveMagnitude + 1;

const char cSyntaxMessage[] = "Could not convert XMLDuration to TimeInterval";
const char cOverflowMessage[] = "Could not convert XMLDuration to TimeInterval due to integer overflow.";
const char cPrecisionMessage[] =
    "Could not convert XMLDuration to TimeInterval: cannot handle more than microsecond precision.";

AutoUString<UTF8> ToUString(const std::string& text) {
    const auto* begin = reinterpret_cast<const uint8_t*>(text.data());
    return MakeUString<UTF8>(begin, begin + text.size());
}

void AppendDecimal(std::string& text, uint64_t value, uint32_t minDigits = 1) {
    const auto numeral = MakeAsciiDecimalNumeral64(value, minDigits);
    const ConstData digits = numeral;
    text.append(digits.Chars(), digits.Length());
}

// Designators the duration reader may meet next, as bits.
enum Designator : uint32_t {
    cMinus = 1u << 0,
    cP = 1u << 1,
    cD = 1u << 2,
    cT = 1u << 3,
    cH = 1u << 4,
    cM = 1u << 5,
    cPoint = 1u << 6,
    cS = 1u << 7,
};

Designator DesignatorOf(uint8_t c) {
    switch (c) {
        case '-': return cMinus;
        case 'P': return cP;
        case 'D': return cD;
        case 'T': return cT;
        case 'H': return cH;
        case 'M': return cM;
        case '.': return cPoint;
        case 'S': return cS;
        default: return Designator(0);
    }
}

[[noreturn]] void Fail(const char* message) { throw ExceptionPL(message); }

// The character-driven reader. Each part's number is kept in 32 bits as the
// text allows; the total is summed in 64 bits with every step tested.
class DurationReader {
public:
    TimeInterval Read(UStringRef<UTF8> text) {
        for (const uint8_t* at = text.begin; at != text.end; ++at) Step(*at);
        if (m_haveDigits || m_inFraction || !m_complete) Fail(cSyntaxMessage);
        return Total();
    }

private:
    void Step(uint8_t c) {
        const Designator designator = DesignatorOf(c);
        const bool isDigit = c >= '0' && c <= '9';
        if (!(m_allowed & designator) && !(isDigit && m_digitsAllowed)) Fail(cSyntaxMessage);
        if (isDigit) return Digit(c);
        switch (designator) {
            case cMinus:
                m_negative = true;
                m_allowed &= ~cMinus;
                return;
            case cP:
                m_digitsAllowed = true;
                StartNumber();
                m_allowed = cD | cT;
                return;
            case cD:
                RequireDigits();
                m_days = m_number;
                m_digitsAllowed = false;
                EndPart(cD);
                return;
            case cT:
                if (m_haveDigits) Fail(cSyntaxMessage);
                m_digitsAllowed = true;
                StartNumber();
                m_complete = false;
                m_allowed = cH | cM | cPoint | cS;
                return;
            case cH:
                RequireDigits();
                m_hours = m_number;
                EndPart(cH);
                return;
            case cM:
                RequireDigits();
                m_minutes = m_number;
                EndPart(cH | cM);
                return;
            case cPoint:
                RequireDigits();
                m_wholeSeconds = m_number;
                m_inFraction = true;
                StartNumber();
                m_allowed &= ~(cH | cM | cPoint);
                return;
            case cS:
                RequireDigits();
                Seconds();
                m_digitsAllowed = false;
                m_inFraction = false;
                EndPart(0);
                m_allowed = 0;
                return;
            default:
                Fail(cSyntaxMessage);
        }
    }

    void Digit(uint8_t c) {
        const uint64_t next = static_cast<uint64_t>(m_number) * 10 + (c - '0');
        if (next > UINT32_MAX) Fail(cOverflowMessage);
        m_number = static_cast<uint32_t>(next);
        m_haveDigits = true;
        ++m_digitCount;
    }

    void RequireDigits() const {
        if (!m_haveDigits) Fail(cSyntaxMessage);
    }

    void StartNumber() {
        m_haveDigits = false;
        m_number = 0;
        m_digitCount = 0;
    }

    // A part ended by its designator: the designators in removed may not
    // come again.
    void EndPart(uint32_t removed) {
        StartNumber();
        m_complete = true;
        m_allowed &= ~removed;
    }

    // The fraction's digits are counted, so any number of them is judged
    // by its length rather than by a power of ten that could overflow.
    void Seconds() {
        if (!m_inFraction) {
            m_seconds = m_number;
            return;
        }
        m_seconds = m_wholeSeconds;
        if (m_digitCount > cMaxFractionDigits) Fail(cPrecisionMessage);
        uint32_t scale = 1;
        for (uint32_t i = m_digitCount; i < cMaxFractionDigits; ++i) scale *= 10;
        m_microseconds = static_cast<uint64_t>(m_number) * scale;
    }

    static void Add(uint64_t& total, uint64_t count, uint64_t unit) {
        if (count != 0 && unit > (UINT64_MAX - total) / count) Fail(cOverflowMessage);
        total += count * unit;
    }

    TimeInterval Total() const {
        uint64_t total = 0;
        Add(total, m_days, cMicrosecondsPerDay);
        Add(total, m_hours, cMicrosecondsPerHour);
        Add(total, m_minutes, cMicrosecondsPerMinute);
        Add(total, m_seconds, cMicrosecondsPerSecond);
        Add(total, m_microseconds, 1);
        if (total > (m_negative ? cMaxNegativeMagnitude : cMaxPositiveMagnitude)) Fail(cOverflowMessage);
        if (!m_negative) return TimeInterval(static_cast<int64_t>(total));
        // Negated in unsigned arithmetic, so 2^63 becomes the most negative value.
        return TimeInterval(static_cast<int64_t>(0 - total));
    }

    uint32_t m_allowed = cMinus | cP;
    bool m_digitsAllowed = false;
    bool m_haveDigits = false;
    uint32_t m_number = 0;
    uint32_t m_digitCount = 0;  // digits since the last designator or "."
    uint32_t m_wholeSeconds = 0;
    bool m_inFraction = false;
    bool m_complete = false;
    bool m_negative = false;
    uint64_t m_days = 0;
    uint64_t m_hours = 0;
    uint64_t m_minutes = 0;
    uint64_t m_seconds = 0;
    uint64_t m_microseconds = 0;
};

// The decimal field [from, to) of a date text; a text too short to hold it
// all has no numeral there.
uint32_t DateField(UStringRef<UTF8> text, uint32_t from, uint32_t to) {
    if (to > text.Length()) throw NotANumeral();
    return ReadAsciiDecimalNumeral(ConstData(text.begin + from, to - from));
}

}  // namespace

AutoUString<UTF8> TimeIntervalToXMLDuration(const TimeInterval& interval) {
    const int64_t value = interval.Microseconds();
    if (value == 0) return ToUString("PT0S");
    std::string text;
    // The magnitude in unsigned arithmetic, defined for the most negative value too.
    uint64_t rest = static_cast<uint64_t>(value);
    if (value < 0) {
        text += '-';
        rest = 0 - rest;
    }
    text += 'P';
    if (rest >= cMicrosecondsPerDay) {
        AppendDecimal(text, rest / cMicrosecondsPerDay);
        text += 'D';
        rest %= cMicrosecondsPerDay;
    }
    if (rest == 0) return ToUString(text);
    text += 'T';
    if (rest >= cMicrosecondsPerHour) {
        AppendDecimal(text, rest / cMicrosecondsPerHour);
        text += 'H';
        rest %= cMicrosecondsPerHour;
    }
    if (rest >= cMicrosecondsPerMinute) {
        AppendDecimal(text, rest / cMicrosecondsPerMinute);
        text += 'M';
        rest %= cMicrosecondsPerMinute;
    }
    if (rest == 0) return ToUString(text);
    AppendDecimal(text, rest / cMicrosecondsPerSecond);
    if (rest % cMicrosecondsPerSecond != 0) {
        text += '.';
        AppendDecimal(text, rest % cMicrosecondsPerSecond, cMaxFractionDigits);
    }
    text += 'S';
    return ToUString(text);
}

TimeInterval XMLDurationToTimeInterval(UStringRef<UTF8> text) { return DurationReader().Read(text); }

AutoUString<UTF8> DateRecordToXMLDate(const DateRecord& date) {
    std::string text;
    AppendDecimal(text, date.year, 4);
    text += '-';
    AppendDecimal(text, static_cast<uint32_t>(date.month), 2);
    text += '-';
    AppendDecimal(text, date.day, 2);
    return ToUString(text);
}

DateRecord XMLDateToDateRecord(UStringRef<UTF8> text) {
    DateRecord date{};
    date.year = DateField(text, 0, 4);
    date.month = static_cast<Month>(DateField(text, 5, 7));
    date.day = static_cast<uint8_t>(DateField(text, 8, 10));
    return date;
}
