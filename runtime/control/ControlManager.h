// ControlManager: the main thread's run control. It holds the stop request
// and the first stop reason, the sleep every waiting step of the main thread
// goes through, the intake of the commands relays send as UDP notifications,
// the flags and timers by which the service loop decides when to register,
// select a relay, gather or reset, the detection of changed IP addresses, the
// selected relay kept across restarts, and the UDP listener's configuration.
// Everything runs on the main thread and takes no lock; the only value other
// threads read is the kill flag ThreadKiller::m_kill, which every stop sets.
// SetStopRequest alone may also run in a signal handler (the agent's stop
// signals): it touches nothing but lock-free atomics.
//
// The clock and the sleep are the process's (Clock::Current(), which tests
// replace with a simulated one); the host lookup and the relay-selection
// jitter come from a ControlServices object, so that tests control them.
// The UI link, the relay selection, the sites and the managers above run
// control are reached through RunControlHooks, which agent start-up fills in.
#pragma once

#include <netdb.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/bytes/ConstData.h"
#include "foundation/strings/FileLocation.h"
#include "foundation/time/Instant.h"
#include "foundation/time/RetryTimer.h"
#include "foundation/time/TimeInterval.h"
#include "runtime/control/ControlCommand.h"
#include "runtime/control/DeferredAction.h"
#include "runtime/network/HostSelectorEntry.h"
#include "runtime/threads/WakeEvent.h"

class AuthenticationHandler;

using StopReason = uint32_t;

// The exception thrown into a running evaluation when a stop is requested or
// a command waits; the evaluation code lets it pass.
class ControlAction : public DeferredAction {
public:
    static constexpr uint32_t cCode = 10;
    ControlAction() : DeferredAction(cCode) {}
    ZIV_EXCEPTION_NAME(ControlAction)
};

// Where run control takes the host lookup and the jitter of the
// relay-selection retry timer from.
class ControlServices : public RetrySource {
public:
    // GetHostByName.
    virtual hostent* LookUpHost(const char* name, hostent& result, char* buffer, uint32_t bufferLength) const;

    // The real resolver and rand().
    static const ControlServices& System();
};

class ControlManager {
public:
    // A clock set back by more than this forces a registration and a relay selection.
    static constexpr TimeInterval cClockStepLimit = TimeInterval::Seconds(300);
    // The local addresses are looked up at most this often.
    static constexpr TimeInterval cIPCheckInterval = TimeInterval::Seconds(20);
    // The relay-selection settings are read again at most this often.
    static constexpr TimeInterval cRelaySettingsInterval = TimeInterval::Seconds(60);
    static constexpr uint32_t cHostLookupBufferLength = 2048;
    static constexpr uint32_t cSelectedRelayBufferLength = 1024;

    // The singleton, built on first use with the system services, and never
    // destroyed (ProcessWide): the signal handlers and every thread may use
    // it until the process ends.
    static ControlManager& The();

    // The state of a fresh process. The services must outlive the object.
    explicit ControlManager(const ControlServices& services = ControlServices::System());
    // Writes the debug event "ControlManager destructor".
    ~ControlManager();
    ControlManager(const ControlManager&) = delete;
    ControlManager& operator=(const ControlManager&) = delete;

    // ---- life and stop ----------------------------------------------------
    // Sets the stop request, keeps reason only when none is stored yet (the
    // first reason wins) and sets ThreadKiller::m_kill. Clears nothing, ever.
    // Async-signal-safe: only lock-free atomic stores and one exchange.
    void SetStopRequest(StopReason reason);
    bool GetStopRequest() const { return m_stopRequest; }
    // The stored reason; 15 and 16 (the service manager's stop and shutdown
    // requests) read as 0, since the agent's exit status is this value.
    StopReason GetStopReason() const;
    // The text of the stored reason; "No reason specified" for 0 and for a
    // reason outside 1 to 29.
    const char* GetStopReasonDescription() const { return StopReasonDescription(m_stopReason); }
    static const char* StopReasonDescription(StopReason reason);
    // True while no stop is requested: the service loop's condition.
    bool ServiceMessageLoop() const { return !m_stopRequest; }
    // Sleeps milliseconds on the process clock. It returns at once when a
    // stop is requested or, with breakOnCommand, a command is pending, and
    // looks again whenever it is woken meanwhile: every stop request wakes
    // it, and whoever queues a command calls Wake. Negative times sleep
    // nothing (the look is still taken).
    void Sleep(int milliseconds, bool breakOnCommand);
    // Makes the current or next Sleep look for a stop or a command now.
    // Any thread; also a signal handler (one write).
    void Wake() const { m_wake.Signal(); }

    // ---- commands ---------------------------------------------------------
    // True when a command is held for the service loop. Otherwise takes the
    // next command from the I/O manager's command queue (which also writes
    // the listener's queued log lines) and judges it: a DownloadPing is
    // passed to the action manager, a GatherAction or GatherActionMV at the
    // action site's current version, and a GatherHash or GatherHashMV that
    // would gather nothing, are logged and dropped; command 0 is nothing;
    // every other command becomes pending.
    bool IsPendingCommand();
    // Hands out the held command and clears it (writing the NewCommandUsed
    // event and forcing a registration while unregistered); all zeros when
    // none is pending. At most one command is held.
    ControlCommand GetPendingCommand();
    // Makes the held command pending: the running evaluation's too-soon timer
    // is reset so it checks at once, and command polling is told of the
    // command so that it does not deliver it again.
    void NewMessageArrived();
    // Throws ControlAction when a stop is requested or a command is pending.
    void ThrowIfMessage();

    // ---- registration and relay selection ---------------------------------
    // Clears force-register and unregistered, allows gathering, records now
    // as the last registration and configures the listener. relayAddress is
    // the IPv4 address of the relay this registration went through: from
    // now on the listener takes wake-on-LAN forward requests from it alone
    // (0: from nobody).
    void Registered(uint32_t relayAddress = 0);
    // Clears both force flags and runs unregistered; with relaySelectAttempted
    // false also marks a failed relay selection now and allows gathering.
    // Configures the listener, which keeps trusting the relay of the last
    // registration (nobody before the first).
    void RunUnregistered(bool relaySelectAttempted);
    // The relay address the last registration gave (0 before the first).
    uint32_t RegisteredRelayAddress() const { return m_registeredRelayAddress; }
    bool IsUnregistered() const { return m_unregistered; }
    bool AllowGather() const { return m_allowGather; }
    void ClearAllowGather() { m_allowGather = false; }
    void ForceRegister() { m_forceRegister = true; }
    void ForceRelaySelect() { m_forceRelaySelect = true; }
    bool GetForceRegister() const { return m_forceRegister; }
    bool GetForceRelaySelect() const { return m_forceRelaySelect; }
    // True when a registration is due (the clock went back more than 300 s,
    // the IP addresses changed, or the registration interval passed while
    // registered); needRelaySelect tells whether a relay selection is due
    // too. Force-register stays set until Registered or RunUnregistered.
    bool NeedToRegister(const FileLocation& location, bool& needRelaySelect);
    // True when a relay selection is due (clock back, IP change, or the
    // retry timer's next try passed).
    bool NeedToRelaySelect();
    // A relay was selected now: records it, marks a success on the retry
    // timer, stores the time and the selected relay with gatherUrl.
    void RelaySelected(const ConstData& gatherUrl);
    // Start-up: restores the last selection time (one later than now is
    // not taken) and the selected relay stored with this gather URL; true
    // when a relay selection is due.
    bool InitLastRelaySelectTime(const FileLocation& location, const ConstData& gatherUrl);
    // Stores the selected relay as "HostSelector" (its byte form,
    // percent-encoded) and gatherUrl as "GatherUrl". Passes on DataTooSmall
    // when the entry does not fit 1024 bytes; nothing is stored then.
    void SaveSelectedRelay(const ConstData& gatherUrl);
    // Reads the stored relay into entry when it was stored with this gather
    // URL; false and entry unchanged when absent or stored for another URL;
    // false and entry emptied when the stored bytes cannot be read.
    bool LoadSelectedRelay(HostSelectorEntry& entry, const ConstData& gatherUrl);
    // Stores "" as both options and makes the last selection 1970-01-01.
    void ClearSelectedRelay();
    Instant LastRegistration() const { return m_lastRegistration; }
    Instant LastRelaySelection() const { return m_lastRelaySelection; }

    // The time of the last detected change of the computer's IPv4 addresses
    // (Instant::Never() until one is seen). The addresses are looked up again
    // only when now is 20 s or more after the last look (or earlier than it:
    // the clock went back). A change counts while unregistered, or when the
    // configured wake-on-LAN adapter's address is no longer among them.
    const Instant& IPChanged(const Instant& now);
    // Start-up: IPChanged with the current time.
    void InitIPAddressList();
    // The saved list; the array stays owned by run control.
    void GetIPAddressList(uint32_t& count, const uint32_t** addresses) const;

    // Queues the UDP listener's configuration for the I/O manager: listening
    // on or off, the port, and wake-on-LAN forwarding when enabled and the
    // adapter description reads, with the registered relay's address as the
    // one forward requests are taken from. A held command stays held.
    void ListenForCommands();

    // ---- client reset and gathering ---------------------------------------
    void SetHardClientResetPending() { m_hardResetPending = true; }
    void SetSoftClientResetPending() { m_softResetPending = true; }
    void ClearClientResetPending() { m_hardResetPending = m_softResetPending = false; }
    bool GetClientResetPending() const { return m_hardResetPending || m_softResetPending; }
    bool GetHardClientResetPending() const { return m_hardResetPending; }
    void SetGatherAllPending(bool pending) { m_gatherAllPending = pending; }
    bool GetGatherAllPending() const { return m_gatherAllPending; }
    void SetGatherSelectedPending(bool pending) { m_gatherSelectedPending = pending; }
    bool GetGatherSelectedPending() const { return m_gatherSelectedPending; }
    // Saves every changed site; a site that cannot be saved is logged and
    // asks for a full report, and the others are still saved.
    void SaveChangedSites();

    // ---- network connection -----------------------------------------------
    // Reads _ZIVClient_Comm_ConnectedToZIVNetwork (default yes), applies it
    // and returns the flag.
    bool GetConnectedToZIVNetwork(AuthenticationHandler& auth);
    // When the value differs from the flag: writes the setting, stores the
    // flag and, going from no to yes, triggers a connection event.
    void SetConnectedToZIVNetwork(bool connected, AuthenticationHandler& auth);
    // _ZIVClient_Comm_EnableConnectionTriggers, default no.
    bool GetConnectionTriggersEnabled();
    // Writes the connection event message; when triggers are enabled, forces
    // a registration while unregistered and makes the relay selector, command
    // polling, gathering, reporting and the pending downloads act now.
    void TriggerConnectionEvent(AuthenticationHandler& auth);

private:
    // The three relay-selection settings, in seconds.
    struct RelayTimerSettings {
        uint32_t minRetry;
        uint32_t maxRetry;
        uint32_t interval;
        bool operator==(const RelayTimerSettings&) const = default;
    };

    static Instant Now() { return Instant::Now(); }
    bool SleepShouldEnd(bool breakOnCommand);
    void JudgeHeldCommand();
    RetryTimer& RelaySelectionTimer();
    static RelayTimerSettings ReadRelayTimerSettings();
    bool LookUpLocalAddresses(std::vector<uint32_t>& addresses) const;
    bool AdapterAddressAmong(const std::vector<uint32_t>& addresses) const;

    const ControlServices& m_services;
    // What ends a Sleep early.
    WakeEvent m_wake;

    // Set from signal handlers too, hence atomic.
    std::atomic<bool> m_stopRequest{false};
    bool m_gatherAllPending = false;
    bool m_gatherSelectedPending = false;
    std::atomic<StopReason> m_stopReason{0};
    bool m_connectedToNetwork = true;

    Instant m_lastRegistration;
    uint32_t m_registeredRelayAddress = 0;
    Instant m_lastRelaySelection;
    bool m_forceRegister = false;
    bool m_forceRelaySelect = false;
    bool m_unregistered = false;
    bool m_allowGather = false;
    bool m_hardResetPending = false;
    bool m_softResetPending = false;

    bool m_commandPending = false;
    ControlCommand m_command;

    std::unique_ptr<RetryTimer> m_relayTimer;
    RelayTimerSettings m_relayTimerSettings{};
    Instant m_relayTimerSettingsRead;

    Instant m_lastIPCheck;
    std::vector<uint32_t> m_ipAddresses;
    Instant m_lastIPChange = Instant::Never();

    // What NeedToRegister and NeedToRelaySelect each saw at their previous call.
    struct CallMemory {
        bool called = false;
        Instant previousCall;
        Instant seenIPChange;
    };
    CallMemory m_registerCalls;
    CallMemory m_relaySelectCalls;
    // Notes a call at now in calls; true when the clock went back more than
    // cClockStepLimit since the previous call or the addresses changed since.
    bool ClockOrAddressMoved(CallMemory& calls, const Instant& now);
};
