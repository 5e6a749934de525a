// ConditionText: how the action script reads the result of a substituted
// condition (if, elseif, continue if, pause while): white space (space, tab,
// CR, LF) at both ends does not count and letter case does not matter, so
// " TRUE " holds and "yes" or "1" do not. Pure functions, any thread.
#pragma once

#include "foundation/strings/Stringy.h"

// The text, white space removed at both ends, is "true" (ASCII case folded).
bool IsTrueCondition(const Stringy& substituted);
// The same for "false".
bool IsFalseCondition(const Stringy& substituted);
