#include "engine/Syntax.h"

#include <cstdio>

namespace engine {

namespace {

const char* BaseName(Type type) {
    switch (type) {
        case Type::Boolean: return "boolean";
        case Type::Integer: return "integer";
        case Type::String: return "string";
        case Type::Html: return "html";
        case Type::Timed: return "timed";
        case Type::File: return "file";
        case Type::OperatingSystem: return "operating system";
        case Type::Process: return "process";
        case Type::Site: return "site";
        case Type::Item: return "item";
        case Type::Time: return "time";
        case Type::Action: return "action";
        case Type::ActionLockState: return "action lock state";
    }
    return "";
}

// An instant as the mail-style text of the language, in UTC:
// "Sun, 27 Dec 2026 16:23:24 +0000".
void AppendTime(int64_t microseconds, std::string& out) {
    static const char* const cDays[7] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};
    static const char* const cMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    constexpr int64_t cPerSecond = 1000000, cPerDay = 86400;
    int64_t seconds = microseconds / cPerSecond - (microseconds % cPerSecond < 0 ? 1 : 0);
    int64_t days = seconds / cPerDay - (seconds % cPerDay < 0 ? 1 : 0);
    const int64_t secondOfDay = seconds - days * cPerDay;
    const int64_t weekday = ((days % 7) + 7) % 7;
    // The civil date of a day count (days from 1970-01-01).
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    const int64_t day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const int64_t month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02lld %s %lld %02lld:%02lld:%02lld +0000", cDays[weekday],
                  static_cast<long long>(day), cMonths[month - 1], static_cast<long long>(year),
                  static_cast<long long>(secondOfDay / 3600), static_cast<long long>(secondOfDay / 60 % 60),
                  static_cast<long long>(secondOfDay % 60));
    out += text;
}

}  // namespace

const char* TypeName(Type type, Type inner) {
    if (type != Type::Timed) return BaseName(type);
    switch (inner) {
        case Type::Boolean: return "timed(boolean)";
        case Type::Integer: return "timed(integer)";
        case Type::Html: return "timed(html)";
        default: return "timed(string)";
    }
}

void AppendText(const Value& value, std::string& out) {
    switch (value.type) {
        case Type::Boolean:
            out += value.boolean ? "True" : "False";
            return;
        case Type::Integer:
            out += std::to_string(value.integer);
            return;
        case Type::Timed:
            if (value.inner == Type::Boolean) {
                out += value.boolean ? "True" : "False";
            } else if (value.inner == Type::Integer) {
                out += std::to_string(value.integer);
            } else {
                out += value.text;
            }
            return;
        case Type::Item:
            out += std::to_string(value.id);
            return;
        case Type::Time:
            AppendTime(value.integer, out);
            return;
        default:
            out += value.text;
            return;
    }
}

}  // namespace engine
