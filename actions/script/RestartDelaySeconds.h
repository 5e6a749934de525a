// RestartDelaySeconds: reads the delay argument of a "restart" or
// "shutdown" script line, for the script command that runs the line and for
// the probe that reads a post-action line before the action runs, so that
// both read the same number. Plain function; any thread (nothing shared).
#pragma once

#include <cstdint>

// The longest delay a restart line can ask for: the largest positive 32-bit
// number.
constexpr uint32_t cMaxRestartSeconds = 0x7FFFFFFFu;

// The text read as a decimal number the way strtoul reads it (leading white
// space and a sign taken, reading stops at the first other character, a
// text that is no number reads as 0), capped at cMaxRestartSeconds; a number
// too large for unsigned long is capped too. Never throws.
uint32_t RestartDelaySeconds(const char* text);
