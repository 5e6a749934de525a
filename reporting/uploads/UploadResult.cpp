#include "reporting/uploads/UploadResult.h"

#include <limits>

#include "foundation/bytes/Ascii.h"
#include "foundation/bytes/Numeral.h"

namespace {

bool IsDigit(byte c) { return c >= '0' && c <= '9'; }

bool StartsWithIgnoringCase(ConstData text, ConstData prefix) {
    return text.Length() >= prefix.Length() && Ascii::EqualIgnoringCase(text.Sub(0, prefix.Length()), prefix);
}

// The first run of digits in the field, 0 without one, the largest 64-bit
// value when the run does not fit.
uint64_t FieldValue(ConstData field) {
    uint32_t first = 0;
    while (first < field.Length() && !IsDigit(field[first])) ++first;
    uint32_t end = first;
    while (end < field.Length() && IsDigit(field[end])) ++end;
    uint64_t value = 0;
    if (first == end) return 0;
    if (!ConstDataToUint64(field.Sub(first, end), value)) return std::numeric_limits<uint64_t>::max();
    return value;
}

// The position of the first comma at or after from; the length when none.
uint32_t FindComma(ConstData text, uint32_t from) {
    while (from < text.Length() && text[from] != ',') ++from;
    return from;
}

}  // namespace

UploadResult UploadResult::Parse(ConstData value) {
    UploadResult result;
    if (!StartsWithIgnoringCase(value, cSuccessPrefix)) return result;
    ConstData fields = value.From(ConstData(cSuccessPrefix).Length());
    uint32_t firstComma = FindComma(fields, 0);
    if (firstComma == fields.Length()) {
        result.form = Form::cNoFirstComma;
        return result;
    }
    uint32_t secondComma = FindComma(fields, firstComma + 1);
    if (secondComma == fields.Length()) {
        result.form = Form::cNoSecondComma;
        return result;
    }
    result.held = FieldValue(fields.Sub(0, firstComma));
    result.rate = FieldValue(fields.Sub(firstComma + 1, secondComma));
    uint64_t limit = FieldValue(fields.From(secondComma + 1));
    result.limit = limit > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                                 : static_cast<uint32_t>(limit);
    result.form = Form::cGood;
    return result;
}
