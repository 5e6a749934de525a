// The failures of composing a text from a format and its values, and of
// asking a translation set for a key. Values without data of their own;
// what() is the class name.
#pragma once

#include "foundation/errors/DebuggableException.h"

// A "{" with no "}" after it in a format text.
ZIV_EXCEPTION_CLASS(BadFormatStringError, DebuggableException);
// An empty variable name, or a free name with a character other than an
// ASCII letter or digit after its first one.
ZIV_EXCEPTION_CLASS(ImproperFormatVariableName, DebuggableException);
// A reserved name that is not one of the six, or a variable of the format
// that no value is bound to.
ZIV_EXCEPTION_CLASS(UndefinedFormatVariable, DebuggableException);
// The key names more free variables than there are values.
ZIV_EXCEPTION_CLASS(TooManyFormatArguments, DebuggableException);
// Values are left over once every free variable of the key is bound.
ZIV_EXCEPTION_CLASS(TooFewFormatArguments, DebuggableException);
// A key that a translation set does not hold.
ZIV_EXCEPTION_CLASS(FormatOverrideNotFound, DebuggableException);
// A number that would need more than 20 digits.
ZIV_EXCEPTION_CLASS(NumberCannotBeFormatted, DebuggableException);
