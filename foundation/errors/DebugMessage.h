// A debugging aid: one process-wide message buffer of 257 bytes (a length
// byte, up to 255 text bytes, a NUL after the text) filled through `<<`.
// Making a DebugMessage empties the buffer; appending stops silently when it
// holds 255 bytes. The buffer is unguarded: use it from one thread at a time.
//   DebugMessage("reading ") << name << " at " << offset;
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"

class DebugMessage {
public:
    // Empties the buffer.
    DebugMessage();
    // Empties the buffer and appends the text.
    explicit DebugMessage(const char* text);

    DebugMessage& operator<<(const char* text);
    DebugMessage& operator<<(ConstData bytes);
    // Decimal text. The long types have their own overloads, so that a
    // 64-bit value (uint64_t, size_t, long long) is neither ambiguous nor cut.
    DebugMessage& operator<<(uint32_t value);
    DebugMessage& operator<<(int32_t value);
    DebugMessage& operator<<(unsigned long value);
    DebugMessage& operator<<(long value);
    DebugMessage& operator<<(unsigned long long value);
    DebugMessage& operator<<(long long value);
    // The address in lower-case hexadecimal, zero-filled to at least 8 digits.
    DebugMessage& operator<<(const void* pointer);

    // The text now in the buffer.
    static ConstData Text();

    static constexpr uint32_t cMaxLength = 255;
    static unsigned char message[cMaxLength + 2];
};

// The hook that would show the message; it does nothing.
void ShowDebugMessage(const unsigned char* text, unsigned char level);
// A hook for tracing a message; it returns its argument and does nothing else.
DebugMessage& TraceDebugMessage(DebugMessage& message);
