// RegistrationManager: what the agent knows of the registration server's
// time. Until registration records a server date, the server's date is
// taken as the local clock's. Class-wide; main thread only.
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

    // Tests: the clock the apparent date is read from (null: the system's).
    static void SetClockForTesting(Clock clock);
};
