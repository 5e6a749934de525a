// ControlCommand: one command a relay sent the agent (by UDP notification or
// by command polling), as the service loop dispatches it. A plain value,
// copied between the I/O manager thread and the main thread through the UI
// link's locked queue.
#pragma once

#include <cstdint>

// The command numbers come from the network, so any 32-bit value can arrive;
// the named ones are those the agent acts on.
using ClientCommandID = uint32_t;

namespace ClientCommand {
inline constexpr ClientCommandID None = 0;
inline constexpr ClientCommandID GatherAction = 2;
inline constexpr ClientCommandID ForceRefresh = 4;
inline constexpr ClientCommandID Register = 7;
inline constexpr ClientCommandID DownloadPing = 8;
inline constexpr ClientCommandID GatherHash = 9;
inline constexpr ClientCommandID ResendReport = 12;
inline constexpr ClientCommandID GatherActionMV = 13;
inline constexpr ClientCommandID ForceRefreshMV = 14;
inline constexpr ClientCommandID GatherHashMV = 16;
}  // namespace ClientCommand

struct ControlCommand {
    ClientCommandID command = ClientCommand::None;
    uint32_t argument1 = 0;
    uint32_t argument2 = 0;
    uint32_t messageId = 0;
};

inline bool operator==(const ControlCommand& a, const ControlCommand& b) {
    return a.command == b.command && a.argument1 == b.argument1 && a.argument2 == b.argument2 &&
           a.messageId == b.messageId;
}
