#include "agent/ActionCommandSlot.h"

namespace {

ControlCommand gSlot;

}  // namespace

void SetActionCommand(ClientCommandID command, uint32_t argument1, uint32_t argument2) {
    gSlot = ControlCommand{command, argument1, argument2, 0};
}

bool TakeActionCommand(ControlCommand& command) {
    if (gSlot.command == ClientCommand::None) return false;
    command = gSlot;
    gSlot = ControlCommand{};
    return true;
}
