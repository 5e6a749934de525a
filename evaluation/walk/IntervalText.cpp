#include "evaluation/walk/IntervalText.h"

#include <cstdint>

namespace {

constexpr int64_t cLimitSeconds = (int64_t(1) << 53) / 1000000;

// Reads digits at pos; false without any or past the limit.
bool Number(const byte* text, uint32_t length, uint32_t& pos, int64_t& value) {
    const uint32_t start = pos;
    value = 0;
    while (pos < length && text[pos] >= '0' && text[pos] <= '9') {
        value = value * 10 + (text[pos] - '0');
        if (value > cLimitSeconds) return false;
        ++pos;
    }
    return pos > start;
}

void SkipSpaces(const byte* text, uint32_t length, uint32_t& pos) {
    while (pos < length && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
}

}  // namespace

bool IntervalFromText(ConstData data, TimeInterval& out) {
    const byte* text = data.Start();
    const uint32_t length = data.Length();
    uint32_t pos = 0;
    SkipSpaces(text, length, pos);
    int64_t first = 0;
    if (!Number(text, length, pos, first)) return false;
    SkipSpaces(text, length, pos);
    if (pos == length) {
        out = TimeInterval::Seconds(first);
        return true;
    }
    int64_t days = 0;
    int64_t hours = first;
    static constexpr char cDays[] = "days";
    if (text[pos] == 'd') {
        for (const char* c = cDays; *c; ++c, ++pos)
            if (pos >= length || text[pos] != static_cast<byte>(*c)) return false;
        days = first;
        SkipSpaces(text, length, pos);
        if (!Number(text, length, pos, hours)) return false;
    }
    int64_t minutes = 0, seconds = 0;
    if (pos >= length || text[pos++] != ':' || !Number(text, length, pos, minutes)) return false;
    if (pos >= length || text[pos++] != ':' || !Number(text, length, pos, seconds)) return false;
    SkipSpaces(text, length, pos);
    if (pos != length || minutes > 59 || seconds > 59) return false;
    const int64_t total = ((days * 24 + hours) * 60 + minutes) * 60 + seconds;
    if (total > cLimitSeconds) return false;
    out = TimeInterval::Seconds(total);
    return true;
}
