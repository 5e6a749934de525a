// The names and values of format variables. A name beginning with "_" is
// reserved and stands for a fixed text (_cbrace, _cr, _crlf, _lf, _obrace,
// _tab); any other is free and takes a value bound to it. Bindings are
// (name, value) views sorted by name, then value, so each variable is found
// by binary search. Pure functions; the reserved table is built once.
#pragma once

#include <cstdint>

#include "foundation/text/UStringRef.h"
#include "notifyui/text/UFormatIterator.h"

struct FormatBinding {
    UStringRef<UTF8> name;
    UStringRef<UTF8> value;
};

// Bytes compared as unsigned bytes, a proper prefix first: <0, 0 or >0.
int CompareUTF8(UStringRef<UTF8> a, UStringRef<UTF8> b);
inline bool LessUTF8(UStringRef<UTF8> a, UStringRef<UTF8> b) { return CompareUTF8(a, b) < 0; }

struct FormatBindings {
    const FormatBinding* begin = nullptr;
    const FormatBinding* end = nullptr;
};

// Begins with "_".
bool IsFormatVariableNameReserved(UStringRef<UTF8> name);
// The test a key's variables pass: ImproperFormatVariableName for an empty
// name or a free name with a character other than an ASCII letter or digit
// after the first; UndefinedFormatVariable for a reserved name that is not
// one of the six.
void CheckFormatVariableName(UStringRef<UTF8> name);
// The value of a name of the format: the reserved text, or the value of the
// first binding whose name is not less than it. ImproperFormatVariableName
// for an empty name, UndefinedFormatVariable when nothing matches.
UStringRef<UTF8> FormatExpressionValue(UStringRef<UTF8> name, FormatBindings bindings);
// A literal segment's text, or its variable's value as above.
UStringRef<UTF8> FormatSegmentValue(const UFormatSegment& segment, FormatBindings bindings);

// Binds values, in order, to the free variables of key into out (room for
// count pairs), then sorts the pairs. Throws the name errors above,
// BadFormatStringError, TooManyFormatArguments when a free variable finds no
// value left, TooFewFormatArguments when values are left over.
void MakeFormatParameterBindings(UStringRef<UTF8> key, const UStringRef<UTF8>* values, uint32_t count,
                                 FormatBinding* out);
