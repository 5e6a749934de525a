// RegistrationManager: what the agent knows of the registration server:
// its time (until registration records a server date, the server's date is
// taken as the local clock's), to which it can set the system clock, and
// whether it is old enough that the relay needs every query field
// introduced by "?". Class-wide; main thread only.
#pragma once

#include "foundation/bytes/ConstData.h"
#include "foundation/time/Instant.h"

class RegistrationManager {
public:
    RegistrationManager() = delete;

    using Clock = Instant (*)();

    // The current date as the server sees it.
    static Instant GetApparentServerDate();
    // The text (a mail-style date and time; without a zone, local time) is
    // reached by the apparent server date. A text that reads as no date
    // never expires anything: false.
    static bool IsExpired(ConstData dateText);

    // True when the last registration server's version (the global option
    // the registration stores, read on every call) reads with a major
    // number below 6. An unknown version (none stored, or no leading
    // number) is not taken for an old server: false.
    static bool ServerNeedsBrokenUrls();

    // What the last registration server's version (the global option, read
    // on every call as a WinVersion; none stored reads as 0.0.0.0) accepts:
    // encrypted reports and archives from 7.1.1.0 on, uploads above 4.1.3.3,
    // activation constraints from 6.0.0.165 on. Versions compare over the
    // parts both give, so a stored "7.1" counts as 7.1.1.0.
    static bool IsEncryptionCompatible();
    static bool IsUploadCompatible();
    static bool IsActivationsCompatible();

    // Sets the system clock to the server's time as last seen (the apparent
    // server date); whether the clock was set.
    static bool SyncToServerTime();

    // Tests: the clock the apparent date is read from (null: the system's).
    static void SetClockForTesting(Clock clock);

    // What sets the system clock: settimeofday unless a test installs its
    // own; true when the clock was set.
    using SystemClockSetter = bool (*)(Instant time);
    // Tests: the setter SyncToServerTime calls (null: settimeofday).
    static void SetSystemClockSetterForTesting(SystemClockSetter setter);
};
