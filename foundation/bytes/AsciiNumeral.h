// Conversion of 32- and 64-bit integers to and from ASCII decimal and
// hexadecimal text. Pure functions; any thread. Hexadecimal text is written
// in lower case and read in either case.
#pragma once

#include <cstdint>
#include <optional>

#include "foundation/bytes/ConstData.h"
#include "foundation/errors/DebuggableException.h"
#include "foundation/strings/USAsciiStringOfCapacity.h"

// A numeral text that is empty or holds a byte that is not a digit of its base.
ZIV_EXCEPTION_CLASS(NotANumeral, DebuggableException);
// A numeral text whose value does not fit the result type.
ZIV_EXCEPTION_CLASS(NumeralTooLarge, DebuggableException);

// ---- making numerals ------------------------------------------------------
// The digits of value, padded with leading '0' to at least minDigits digits;
// no prefix, no '+' and no NUL in the text. The value 0 with minDigits 0 is
// the empty text. Negative values are '-' and the magnitude made with
// minDigits (the sign does not count). Throws ConstDataCapacityExceeded when
// minDigits makes the text longer than the capacity.
USAsciiStringOfCapacity<10> MakeAsciiDecimalNumeral(uint32_t value, uint32_t minDigits = 1);
USAsciiStringOfCapacity<8> MakeAsciiHexNumeral(uint32_t value, uint32_t minDigits = 1);
USAsciiStringOfCapacity<11> MakeAsciiSignedDecimalNumeral(int32_t value, uint32_t minDigits = 1);
USAsciiStringOfCapacity<20> MakeAsciiDecimalNumeral64(uint64_t value, uint32_t minDigits = 1);
USAsciiStringOfCapacity<16> MakeAsciiHexNumeral64(uint64_t value, uint32_t minDigits = 1);
USAsciiStringOfCapacity<21> MakeAsciiSignedDecimalNumeral64(int64_t value, uint32_t minDigits = 1);

// ---- the strict decimal reader ----------------------------------------------
// The one reader of a whole text as an unsigned decimal number, for every
// place that takes only digits and refuses overflow (process and descriptor
// names under /proc, ports, stored numbers); the throwing readers below are
// made of its loop. Edge cases:
//   ""                        cNotANumeral
//   "+7", "-7", " 7", "7 "    cNotANumeral: no sign, no white space anywhere
//   "007", "0000000000000000000000"
//                             7 and 0: leading zeros are digits like others
//   "4294967296"              cTooLarge for the 32-bit form (2^32); 2^32 - 1 reads
//   "18446744073709551616"    cTooLarge for every form (2^64); 2^64 - 1 reads in 64
//   "12x", "12\n", "1\0"      cNotANumeral: any byte after the digits
// The value is built in 64 bits and the overflow test of a position comes
// before its digit test, so 20 digits that fill 64 bits followed by 'a' are
// cTooLarge, while "4294967296x" is cNotANumeral even for the 32-bit form.
// Pure; any thread; never throws nor allocates (safe in a forked child).
enum class NumeralFault { cNone, cNotANumeral, cTooLarge };
// The value of text when it is at most maximum; value is set only when the
// result is cNone.
NumeralFault ReadStrictDecimal(ConstData text, uint64_t maximum, uint64_t& value);
// The value, or nothing for any fault.
std::optional<uint32_t> ReadStrictDecimal32(ConstData text);
std::optional<uint64_t> ReadStrictDecimal64(ConstData text);

// ---- reading numerals -----------------------------------------------------
// The whole text must be digits of the base, with the edge cases of
// ReadStrictDecimal (hexadecimal digits in either case for the Hex forms):
// cNotANumeral and cTooLarge there throw NotANumeral and NumeralTooLarge.
uint32_t ReadAsciiDecimalNumeral(ConstData text);
uint32_t ReadAsciiHexNumeral(ConstData text);
uint64_t ReadAsciiDecimalNumeral64(ConstData text);
uint64_t ReadAsciiHexNumeral64(ConstData text);
// One optional sign byte ('-' or '+') before the digits; a sign alone throws
// NotANumeral, a second sign is a non-digit.
int32_t ReadAsciiSignedDecimalNumeral(ConstData text);
int64_t ReadAsciiSignedDecimalNumeral64(ConstData text);

// What the reader of that width and sign returns, or fallback for a text it
// refuses. Never throw.
uint32_t ReadAsciiDecimalNumeral32WithDefault(ConstData text, uint32_t fallback);
uint64_t ReadAsciiDecimalNumeral64WithDefault(ConstData text, uint64_t fallback);
int32_t ReadAsciiSignedDecimalNumeral32WithDefault(ConstData text, int32_t fallback);
int64_t ReadAsciiSignedDecimalNumeral64WithDefault(ConstData text, int64_t fallback);

// The value of the first run of decimal digits in text, whatever precedes it
// (so a '-' before it is ignored). A null text, a text without digits, or a
// run too large for the type gives 0. Never throw.
uint32_t StringEatingReadNumeral(const char* text);
uint64_t StringEatingReadNumeral64(const char* text);
