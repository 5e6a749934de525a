#include "engine/TimeText.h"

#include <cstdio>
#include <cstdlib>

namespace engine {

namespace {

const char* const cDays[7] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};
const char* const cMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

int64_t FloorDivide(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a % b < 0) != (b < 0) ? 1 : 0); }

struct Civil {
    int64_t year;
    int64_t month;  // 1 to 12
    int64_t day;    // 1 to 31
};

// The civil date of a day count (days from 1970-01-01), proleptic Gregorian.
Civil CivilFromDays(int64_t days) {
    days += 719468;
    const int64_t era = FloorDivide(days, 146097);
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    const int64_t day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const int64_t month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

int64_t DaysFromCivil(Civil date) {
    const int64_t year = date.year - (date.month <= 2 ? 1 : 0);
    const int64_t era = FloorDivide(year, 400);
    const int64_t yearOfEra = year - era * 400;
    const int64_t monthIndex = date.month > 2 ? date.month - 3 : date.month + 9;
    const int64_t dayOfYear = (153 * monthIndex + 2) / 5 + date.day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

bool IsLeap(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int64_t DaysInMonth(int64_t year, int64_t month) {
    static const int64_t cLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : cLengths[month - 1];
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A cursor over the text; every reader skips the blanks before its token.
class Cursor {
public:
    explicit Cursor(const std::string& text) : m_text(text) {}

    void SkipBlanks() {
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\t')) ++m_at;
    }
    bool AtEnd() {
        SkipBlanks();
        return m_at == m_text.size();
    }
    char Peek() {
        SkipBlanks();
        return m_at < m_text.size() ? m_text[m_at] : '\0';
    }
    bool Take(char c) {
        if (Peek() != c) return false;
        ++m_at;
        return true;
    }
    // Up to maxDigits digits, at least one.
    std::optional<int64_t> Number(size_t maxDigits) {
        SkipBlanks();
        size_t start = m_at;
        int64_t value = 0;
        while (m_at < m_text.size() && IsDigit(m_text[m_at]) && m_at - start < maxDigits) {
            value = value * 10 + (m_text[m_at] - '0');
            ++m_at;
        }
        if (m_at == start || (m_at < m_text.size() && IsDigit(m_text[m_at]))) return std::nullopt;
        return value;
    }
    // Exactly two digits, no blank before them.
    std::optional<int64_t> TwoDigits() {
        if (m_at + 2 > m_text.size() || !IsDigit(m_text[m_at]) || !IsDigit(m_text[m_at + 1])) return std::nullopt;
        int64_t value = (m_text[m_at] - '0') * 10 + (m_text[m_at + 1] - '0');
        m_at += 2;
        return value;
    }
    std::string Word() {
        SkipBlanks();
        std::string word;
        while (m_at < m_text.size() && IsLetter(m_text[m_at])) word += Lower(m_text[m_at++]);
        return word;
    }

private:
    const std::string& m_text;
    size_t m_at = 0;
};

std::optional<int64_t> MonthOf(const std::string& word) {
    if (word.size() < 3) return std::nullopt;
    static const char* const cNames[12] = {"january", "february", "march",     "april",   "may",      "june",
                                           "july",    "august",   "september", "october", "november", "december"};
    for (int64_t month = 0; month < 12; ++month) {
        const std::string name = cNames[month];
        if (word == name || word == name.substr(0, 3)) return month + 1;
    }
    return std::nullopt;
}

bool IsWeekday(const std::string& word) {
    static const char* const cNames[7] = {"monday", "tuesday", "wednesday", "thursday", "friday", "saturday",
                                          "sunday"};
    for (const char* name : cNames) {
        const std::string full = name;
        if (word == full || word == full.substr(0, 3)) return true;
    }
    return false;
}

// The zone after the time of day: none given (local), a numeric offset,
// or a name of UTC. False when something else follows.
bool ReadZone(Cursor& cursor, std::optional<int32_t>& zone) {
    if (cursor.AtEnd()) return true;
    char sign = cursor.Peek();
    if (sign == '+' || sign == '-') {
        cursor.Take(sign);
        std::optional<int64_t> hours = cursor.TwoDigits();
        std::optional<int64_t> minutes = hours ? cursor.TwoDigits() : std::nullopt;
        if (!minutes || *minutes > 59) return false;
        const int64_t offset = (*hours * 3600 + *minutes * 60) * (sign == '-' ? -1 : 1);
        zone = static_cast<int32_t>(offset);
    } else {
        const std::string name = cursor.Word();
        if (name != "gmt" && name != "ut" && name != "utc") return false;
        zone = 0;
    }
    return cursor.AtEnd();
}

}  // namespace

void AppendTime(int64_t microseconds, int32_t zoneOffset, std::string& out) {
    const int64_t seconds = FloorDivide(microseconds, cMicrosecondsPerSecond) + zoneOffset;
    const int64_t days = FloorDivide(seconds, cSecondsPerDay);
    const int64_t secondOfDay = seconds - days * cSecondsPerDay;
    const int64_t weekday = ((days % 7) + 7) % 7;
    const Civil date = CivilFromDays(days);
    const int64_t zoneMinutes = std::llabs(zoneOffset) / 60;
    char text[80];
    std::snprintf(text, sizeof text, "%s, %02lld %s %lld %02lld:%02lld:%02lld %c%02lld%02lld", cDays[weekday],
                  static_cast<long long>(date.day), cMonths[date.month - 1], static_cast<long long>(date.year),
                  static_cast<long long>(secondOfDay / 3600), static_cast<long long>(secondOfDay / 60 % 60),
                  static_cast<long long>(secondOfDay % 60), zoneOffset < 0 ? '-' : '+',
                  static_cast<long long>(zoneMinutes / 60), static_cast<long long>(zoneMinutes % 60));
    out += text;
}

void AppendInterval(int64_t microseconds, std::string& out) {
    // The size as unsigned, so that the most negative interval has one too.
    uint64_t size = microseconds < 0 ? 0 - static_cast<uint64_t>(microseconds) : static_cast<uint64_t>(microseconds);
    if (microseconds < 0) out += '-';
    const uint64_t fraction = size % cMicrosecondsPerSecond;
    uint64_t seconds = size / cMicrosecondsPerSecond;
    const uint64_t days = seconds / cSecondsPerDay;
    seconds %= cSecondsPerDay;
    char text[80];
    if (days == 1) out += "1 day, ";
    if (days > 1) {
        std::snprintf(text, sizeof text, "%llu days, ", static_cast<unsigned long long>(days));
        out += text;
    }
    std::snprintf(text, sizeof text, "%02llu:%02llu:%02llu", static_cast<unsigned long long>(seconds / 3600),
                  static_cast<unsigned long long>(seconds / 60 % 60), static_cast<unsigned long long>(seconds % 60));
    out += text;
    if (fraction != 0) {
        std::snprintf(text, sizeof text, ".%06llu", static_cast<unsigned long long>(fraction));
        out += text;
    }
}

std::optional<ReadTime> ReadTimeText(const std::string& text, ZoneAt localZone, void* state) {
    Cursor cursor(text);
    // The weekday, when written, is not checked against the date.
    if (IsLetter(cursor.Peek())) {
        if (!IsWeekday(cursor.Word())) return std::nullopt;
        cursor.Take(',');
    }
    const std::optional<int64_t> day = cursor.Number(2);
    const std::optional<int64_t> month = day ? MonthOf(cursor.Word()) : std::nullopt;
    const std::optional<int64_t> year = month ? cursor.Number(4) : std::nullopt;
    const std::optional<int64_t> hour = year ? cursor.Number(2) : std::nullopt;
    if (!hour || !cursor.Take(':')) return std::nullopt;
    const std::optional<int64_t> minute = cursor.TwoDigits();
    if (!minute) return std::nullopt;
    int64_t second = 0;
    if (cursor.Take(':')) {
        const std::optional<int64_t> seconds = cursor.TwoDigits();
        if (!seconds) return std::nullopt;
        second = *seconds;
    }
    std::optional<int32_t> zone;
    if (!ReadZone(cursor, zone)) return std::nullopt;
    if (*year < 1 || *day < 1 || *day > DaysInMonth(*year, *month) || *hour > 23 || *minute > 59 || second > 59) {
        return std::nullopt;
    }
    const int64_t civil =
        DaysFromCivil({*year, *month, *day}) * cSecondsPerDay + *hour * 3600 + *minute * 60 + second;
    if (!zone) {
        // The local offset that holds at the instant it gives (looked at
        // twice: the first guess may lie across a change of summer time).
        int32_t offset = localZone(civil * cMicrosecondsPerSecond, state);
        const int32_t again = localZone((civil - offset) * cMicrosecondsPerSecond, state);
        zone = again;
    }
    return ReadTime{(civil - *zone) * cMicrosecondsPerSecond, *zone};
}

}  // namespace engine
