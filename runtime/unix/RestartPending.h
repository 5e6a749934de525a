// RestartPending: the record of a requested restart, which tells after the
// agent starts again whether the computer has really restarted since. The
// record is the global option "BootTime": the boot time at the request as
// the first 24 characters of its ctime text in the local zone (weekday,
// month, day, time and year, without the line end). A restarted computer
// has another boot time, so the record reads "pending" until the next boot.
//
// The boot time comes from the login records (BootSecondsSince1970) unless a
// test installs its own source with BootTimeSourceOverride. Main thread
// (the options are written there); none of these throws for a missing or
// unreadable option: it reads as no record.
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"

namespace UnixPlatform {

// The length of the stored boot-time text: ctime's form without "\n".
constexpr uint32_t cBootTimeTextLength = 24;

// True while the computer has not booted again since the last request: the
// current boot time's text equals the stored one (at most 24 bytes
// compared). False when the boot time is unknown (0), no "BootTime" is
// stored or the stored text is empty.
bool IsAnyRestartPending();
// The same as IsAnyRestartPending; the record is one for every kind of
// restart, so the name is not used.
bool IsRestartPending(ConstData name);
// Records the current boot time; an unknown boot time (0) stores the empty
// text, which never reads as pending.
void SetGlobalRestartPending();
// The same as SetGlobalRestartPending; the name is not used.
void SetRestartPending(ConstData name);

// Where the boot time is read, in seconds since 1970 (0 for unknown).
using BootTimeSource = int64_t (*)();

// The boot time the record is made from, in seconds since 1970 (0 for
// unknown): the login records', or the source a test installed.
int64_t CurrentBootSeconds();

// Scope guard for tests: the boot time is read from source while the guard
// lives, from the login records again afterwards (or the source before).
class BootTimeSourceOverride {
public:
    explicit BootTimeSourceOverride(BootTimeSource source);
    ~BootTimeSourceOverride();
    BootTimeSourceOverride(const BootTimeSourceOverride&) = delete;
    BootTimeSourceOverride& operator=(const BootTimeSourceOverride&) = delete;

private:
    BootTimeSource m_saved;
};

}  // namespace UnixPlatform
