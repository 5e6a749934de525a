// CommandPollingManager: the process-wide command-polling manager, which asks
// the relay for the commands an agent behind a firewall cannot receive by UDP.
// A poll fetches the relay's last Register, ForceRefresh and ResendReport
// commands and the current versions of sites; what is new waits as pending
// commands that GetPendingCommand hands out one at a time, in the order
// Register, ForceRefresh, ResendReport, then one gather command per call.
// Run control tells it of every command that arrived by UDP
// (NewMessageArrived), so a command that comes both ways runs once. The
// manager owns all of its state; it lives in memory only. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "agent/relay/GatherCommand.h"
#include "runtime/control/ControlCommand.h"

class AuthenticationHandler;

class CommandPollingManager {
public:
    // A poll answer's body of this many bytes or more is ignored.
    static constexpr uint64_t cMaxBodyBytes = 1048575;

    // Built on first use, never destroyed (ProcessWide).
    static CommandPollingManager& The();

    // Remembers, for the command's kind, the message id and the arguments of
    // this latest arrival. A Register, ForceRefresh(MV) or ResendReport also
    // becomes the last one seen of its kind and clears the polled copy that
    // waits for it.
    void NewMessageArrived(ClientCommandID command, uint32_t messageId, uint32_t argument1, uint32_t argument2 = 0);
    // The last command of the kind that arrived (all of its fields), or
    // false when none did.
    bool LastArrived(ClientCommandID command, ControlCommand& last) const;

    // One poll: a GET of the last attempted registration URL with
    // "?RequestType=FetchCommands&ComputerID=<id>&CanHandleMVPings=1",
    // whose body is read by ReadPollBody. A failed transfer logs
    // "PollForCommands: GetURL failed", and so do no registration URL yet
    // and one that does not parse; anything thrown while the body is read
    // or handled logs "PollForCommands: Error parsing response", and what
    // was taken before it stays. Counts every call (PollRequests). Throws
    // std::bad_alloc and the errors of the temporary file's location only.
    void PollForCommands(AuthenticationHandler& auth);
    // Handles one answer's body (the text, no zero byte needed): the
    // command lines and the site-version lines against the subscribed
    // sites. A body of cMaxBodyBytes or more changes nothing. Throws
    // std::bad_alloc only.
    void ReadPollBody(const std::string& body);

    // The next polled command with message id 0, or command 0 when none
    // waits.
    ControlCommand GetPendingCommand();

    // The poll requests made so far (PollForCommands calls).
    uint32_t PollRequests() const { return m_pollRequests; }
    // The queued gather commands, oldest first.
    const std::vector<GatherCommand>& GatherCommands() const { return m_state.gatherCommands; }

private:
    CommandPollingManager() = default;
    template <typename> friend class ProcessWide;

    struct State {
        std::vector<GatherCommand> gatherCommands;
        uint32_t lastRegisterId = 0;
        uint32_t lastForceRefreshId = 0;
        uint32_t forceRefreshVersion = 0;
        uint32_t lastResendReportId = 0;
        uint32_t resendArgument1 = 0;
        uint32_t resendArgument2 = 0;
        bool registerPending = false;
        bool forceRefreshPending = false;
        bool forceRefreshMulti = false;
        bool resendReportPending = false;
    };

    void TakeSiteVersion(const GatherCommand& announced);

    State m_state;
    std::map<ClientCommandID, ControlCommand> m_lastArrived;
    uint32_t m_pollRequests = 0;

    friend class CommandPollingManagerOverride;
};

// Saves the manager's whole state (commands that arrived, pending polled
// commands, the gather queue and the count of poll requests), starts from
// none of it, and puts the saved state back when it ends, the way
// FileSystemCallsOverride does for the system-call table; for tests. Main
// thread only.
class CommandPollingManagerOverride {
public:
    CommandPollingManagerOverride()
        : m_state(CommandPollingManager::The().m_state),
          m_lastArrived(CommandPollingManager::The().m_lastArrived),
          m_pollRequests(CommandPollingManager::The().m_pollRequests) {
        CommandPollingManager::The().m_state = CommandPollingManager::State();
        CommandPollingManager::The().m_lastArrived.clear();
        CommandPollingManager::The().m_pollRequests = 0;
    }
    ~CommandPollingManagerOverride() {
        CommandPollingManager::The().m_state = m_state;
        CommandPollingManager::The().m_lastArrived = m_lastArrived;
        CommandPollingManager::The().m_pollRequests = m_pollRequests;
    }
    CommandPollingManagerOverride(const CommandPollingManagerOverride&) = delete;
    CommandPollingManagerOverride& operator=(const CommandPollingManagerOverride&) = delete;

private:
    CommandPollingManager::State m_state;
    std::map<ClientCommandID, ControlCommand> m_lastArrived;
    uint32_t m_pollRequests;
};
