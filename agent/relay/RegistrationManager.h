// RegistrationManager: what the agent knows of the registration server:
// its time (until registration records a server date, the server's date is
// taken as the local clock's), to which it can set the system clock, and
// whether it is old enough that the relay needs every query field
// introduced by "?". Class-wide; main thread only.
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"
#include "foundation/time/Instant.h"

class ClientMeasureLogger;
class FileLocation;
class Stringy;
class URL;

class RegistrationManager {
public:
    // SKELETON (replaced by the registration work): the process-wide
    // registration manager, built on first use.
    static RegistrationManager& The();

    // SKELETON: one registration attempt through the relay at url; true
    // when the agent is registered. relayRefused is cleared at entry and set
    // when this relay cannot or will not register the agent; relayForwardFailed
    // is only ever set, when the relay could not forward the registration.
    // minHops and maxHops go out only when they lie in 1..254.
    bool Register(const Stringy& url, bool& relayRefused, bool& relayForwardFailed, uint16_t minHops,
                  uint16_t maxHops, ClientMeasureLogger& logger);
    // SKELETON: with a computer id stored, runs the agent unregistered on it
    // and returns true; false when none is stored.
    bool UseOldId(bool noFailureMark);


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

private:
    RegistrationManager() = default;
};

// SKELETON: the registration step of the service loop; true when the agent
// may go on (registered, or running unregistered on its old computer id).
// url, location and selectorFlag pass through to RelaySelector::Initialize.
bool RegisterAgent(const URL& url, const FileLocation& location, bool selectorFlag, ClientMeasureLogger& logger);
