// RegistrationManager: the agent's registration with the server through its
// relay, and what the registration learns: the computer id, listen port,
// server identity and versions (kept in the global options), the
// reconciliation of the report sequence with the relay, and the server's
// date, from which it keeps the apparent server date the agent uses where
// the server's view of time matters. The server-version tests tell which
// protocol features the last registration server understands.
//
// The process-wide singleton, built on the first call of The() and never
// destroyed (ProcessWide); its end-of-run work is EndOfRun, which the
// shutdown sequence calls. Main thread only (relay selection, the service
// loop and the hooks they serve). It holds no lock.
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"
#include "foundation/strings/Stringy.h"
#include "foundation/time/Instant.h"

class ClientMeasureLogger;
class FileLocation;
class URL;

class RegistrationManager {
public:
    // The longest part of an answer's body looked at for the relay's
    // refusal texts, which are short and come first: a relay cannot make
    // the agent read an endless body into memory.
    static constexpr uint32_t cMaxBodyBytes = 64 * 1024;
    // The most bytes of an answer's body that reach the disk: its data come
    // in the headers and only cMaxBodyBytes of it are read, so a longer
    // body, far past any relay's, is cut off there and the attempt fails.
    static constexpr uint32_t cMaxAnswerBytes = 16 * cMaxBodyBytes;
    // The pause before each attempt, in milliseconds.
    static constexpr int cAttemptPauseMilliseconds = 500;
    // The pause between the registration step's passes, in milliseconds.
    static constexpr int cPassPauseMilliseconds = 120000;

    static RegistrationManager& The();
    // Whether The() has made the manager: a run that never made it owes no
    // end-of-run work (a second instance stores nothing).
    static bool Exists();
    // The end of the run, once, from the shutdown sequence: stores the clock
    // shift once more (of the apparent server date) and sends the debug
    // event "RegistrationManager destructor", also when the store fails.
    // Throws what the option store throws (FileIOError and its kinds, or
    // whatever a shortage of memory throws); the caller logs it.
    void EndOfRun();

    // One registration attempt through the relay's registration service at
    // url (RegisterOnce). True when the agent is registered. relayRefused is
    // cleared at entry and set when this relay cannot or will not register
    // the agent; relayForwardFailed is only ever set, when the relay could
    // not forward the registration upstream. minHops and maxHops go out only
    // when they lie in 1..254. A failed transfer, a refusal or an answer out
    // of form is false with its log line; what the HTTP client, the options
    // store or the file layer throw passes to the caller. A success hands run
    // control the IPv4 address of url's host (0 when it has none), the one
    // relay the listener then takes wake-on-LAN forward requests from.
    bool Register(const Stringy& url, bool& relayRefused, bool& relayForwardFailed, uint16_t minHops,
                  uint16_t maxHops, ClientMeasureLogger& logger);
    bool RegisterOnce(const Stringy& url, bool& relayRefused, bool& relayForwardFailed, uint16_t minHops,
                      uint16_t maxHops, ClientMeasureLogger& logger);

    // With a computer id stored, runs the agent unregistered on it (marking
    // a failed registration on the retry timer unless noFailureMark) and
    // returns true; false when none is stored.
    bool UseOldId(bool noFailureMark);

    // Asks for the system clock to be set to the apparent server date at the
    // next successful registration, and forces that registration; true.
    static bool SyncToServerTime();
    // Pending until the next successful registration.
    bool SetClockRequested() const { return m_setClockRequested; }
    // The last answer asked for the computer id to be invalidated.
    bool InvalidateRequested() const { return m_invalidateRequested; }

    // The current date as the server sees it: the last server date (or,
    // before any, the local time at start-up less the stored clock shift)
    // plus the process run time since it was taken.
    static Instant GetApparentServerDate();
    // Whether the apparent server date reached the text (a mail-style date
    // and time; without a zone, local time). A text that reads as no date
    // counts as expired.
    static bool IsExpired(ConstData dateText);
    // The process run time in milliseconds.
    static uint64_t GetMilliSecondsOfElapsedTime();
    // Stores the local time less serverDate as the global option
    // "LastKnownClockShift".
    static void SaveLastKnownClockShift(const Instant& serverDate);

    // What the last registration server's version (the global option, read
    // on every call as a WinVersion; none stored reads as 0.0.0.0) accepts.
    // Versions compare over the parts both give, so "7.1" counts as 7.1.1.0.
    // Activation constraints from 6.0.0.165 on.
    static bool IsActivationsCompatible();
    // Encrypted reports and archives from 7.1.1.0 on.
    static bool IsEncryptionCompatible();
    // Uploads above 4.1.3.3.
    static bool IsUploadCompatible();
    // Usage logging while running unregistered, or from 6.0.0.148 on.
    static bool IsappLoggingCompatible();
    // Below 6.0.0.0 the relay needs every query field introduced by "?".
    static bool ServerNeedsBrokenUrls();
    // Above 6.0.0.346, unless the client setting asks to register with 5.1
    // relays: the request type "RegisterMe60".
    static bool ServerUsesRegisterMe60();

    // The server's and the local relay's version texts of the last answer.
    const Stringy& ServerVersion() const { return m_serverVersion; }
    const Stringy& RelayVersion() const { return m_relayVersion; }

    // ---- seams for tests ----
    // The local clock, the run time and the pauses of the attempts and
    // passes (run control's Sleep) are the process's clock; a test that
    // installs another one calls RestartForTesting, so that the apparent
    // date starts again from it.
    // Sets the host's clock; true when it was set (settimeofday unless
    // replaced). Not a time source: what the registration writes, not reads.
    using SystemClockSetter = bool (*)(Instant time);
    static void SetSystemClockSetterForTesting(SystemClockSetter setter);
    // Back to the state of a freshly built manager (no server date, no
    // requests pending, versions empty), with the current clock.
    void RestartForTesting();

    RegistrationManager(const RegistrationManager&) = delete;
    RegistrationManager& operator=(const RegistrationManager&) = delete;

private:
    RegistrationManager();
    template <typename> friend class ProcessWide;
    // Never runs: the manager is ProcessWide (EndOfRun does the last work).
    ~RegistrationManager();

    void TakeShiftEstimate();
    Instant ApparentServerDate() const;
    void NoteServerDate(const Stringy& dateText);
    void SetClockFromServer();

    bool m_invalidateRequested = false;
    Instant m_serverDate = Instant(0);
    Instant m_shiftEstimate = Instant(0);
    uint64_t m_elapsedMark = 0;
    bool m_setClockRequested = false;
    Stringy m_serverVersion;
    Stringy m_relayVersion;
};

// The registration step of the service loop; true when the agent may go on
// (registered, or running unregistered on its old computer id). Runs relay
// selection steps (each ending in Register calls) with a pause of 120 s
// between passes until one registers, the selection gives up or a stop is
// requested. url, location and selectorFlag pass through to
// RelaySelector::Initialize (selectorFlag on the first pass only).
bool RegisterAgent(const URL& url, const FileLocation& location, bool selectorFlag, ClientMeasureLogger& logger);
