// The process records of the Linux process file system: a process's short
// command name and its start time, read from "/proc/<pid>/stat" and the
// kernel's boot time ("btime" in "/proc/stat"). The root of the process file
// system is a parameter so that tests can lay out a tree of their own.
// Stateless; any thread.
#pragma once

#include <cstdint>

#include "foundation/time/Instant.h"

namespace UnixPlatform {

constexpr char cProcRoot[] = "/proc";

// Room for a short command name and its NUL. The kernel keeps at most 15
// bytes; a record claiming more is not a record of this kernel.
constexpr uint32_t cProcessNameSize = 64;

struct ProcessRecord {
    char name[cProcessNameSize] = {};
    // Whole seconds: boot time plus the start offset in clock ticks.
    Instant start;
};

// The boot time in whole seconds since 1970 from the "btime" line of
// <procRoot>/stat; 0 when it cannot be read.
int64_t KernelBootSeconds(const char* procRoot);

// Reads <procRoot>/<pid>/stat: the name between the first '(' and the last
// ')' (a name may itself hold parentheses and blanks), and the start time,
// field 22, in clock ticks after bootSeconds. False when the file cannot be
// read or does not have that form, or the name does not fit.
bool ReadProcessRecord(const char* procRoot, uint32_t pid, int64_t bootSeconds, ProcessRecord& record);

// Parses one stat line as ReadProcessRecord does after reading it; apart so
// that its edge cases can be tried on texts.
bool ParseProcessStat(const char* text, uint32_t length, int64_t bootSeconds, int64_t ticksPerSecond,
                      ProcessRecord& record);

}  // namespace UnixPlatform
