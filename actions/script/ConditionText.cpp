#include "actions/script/ConditionText.h"

#include "foundation/bytes/Ascii.h"

namespace {

bool StrippedEquals(const Stringy& substituted, const char* word) {
    Stringy text = substituted;
    text.StripLeadingAndTrailingWhite();
    return Ascii::EqualIgnoringCase(text.AsConstData(), ConstData(word));
}

}  // namespace

bool IsTrueCondition(const Stringy& substituted) { return StrippedEquals(substituted, "true"); }

bool IsFalseCondition(const Stringy& substituted) { return StrippedEquals(substituted, "false"); }
