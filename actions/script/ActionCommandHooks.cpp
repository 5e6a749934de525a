#include "actions/script/ActionCommandHooks.h"

namespace {

void QueueNothing(ClientCommandID, uint32_t, uint32_t) {}
bool ClockNotSet() { return false; }

}  // namespace

const ActionCommandHooks& ActionCommandHooks::Defaults() {
    static const ActionCommandHooks defaults{
        .SetActionCommand = QueueNothing,
        .SyncToServerTime = ClockNotSet,
    };
    return defaults;
}

ActionCommandHooks& ActionCommandHooks::The() {
    static ActionCommandHooks hooks = Defaults();
    return hooks;
}
