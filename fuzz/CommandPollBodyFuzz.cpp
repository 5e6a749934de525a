// The command poll's body reader over arbitrary answer bodies: the handed
// out commands come in the order Register, ForceRefresh(MV), ResendReport,
// each at most once, ending in command 0; reading the same body again
// brings none of the three back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "agent/commands/CommandPollingManager.h"

namespace {

// The rank of a command in the hand-out order.
int Rank(ClientCommandID command) {
    switch (command) {
        case ClientCommand::Register:
            return 1;
        case ClientCommand::ForceRefresh:
        case ClientCommand::ForceRefreshMV:
            return 2;
        case ClientCommand::ResendReport:
            return 3;
        case ClientCommand::GatherHash:
        case ClientCommand::GatherHashMV:
            return 4;
        default:
            std::abort();
    }
}

// Hands out everything; the number of Register, ForceRefresh and
// ResendReport commands among them.
int HandOutAll(CommandPollingManager& manager) {
    int last = 0;
    int commands = 0;
    for (int i = 0; i < 1 << 16; ++i) {
        const ControlCommand next = manager.GetPendingCommand();
        if (next.command == ClientCommand::None) {
            if (!manager.GatherCommands().empty()) continue;  // a site that went away
            return commands;
        }
        if (next.messageId != 0) std::abort();
        const int rank = Rank(next.command);
        if (rank < last || (rank == last && rank < 4)) std::abort();
        last = rank;
        if (rank < 4) ++commands;
    }
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CommandPollingManagerOverride fresh;
    CommandPollingManager& manager = CommandPollingManager::The();
    const std::string body(reinterpret_cast<const char*>(data), size);
    manager.ReadPollBody(body);
    HandOutAll(manager);
    manager.ReadPollBody(body);
    if (HandOutAll(manager) != 0) std::abort();
    return 0;
}
