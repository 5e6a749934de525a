#include "actions/script/ActionCommandHooks.h"

namespace {

void QueueNothing(ClientCommandID, uint32_t, uint32_t) {}
bool ClockNotSet() { return false; }
void NoReaderToExtract(const FileLocation&, const FileLocation&) { throw NoArchiveReader(); }

}  // namespace

const ActionCommandHooks& ActionCommandHooks::Defaults() {
    static const ActionCommandHooks defaults{
        .SetActionCommand = QueueNothing,
        .SyncToServerTime = ClockNotSet,
        .ExtractArchive = NoReaderToExtract,
    };
    return defaults;
}

ActionCommandHooks& ActionCommandHooks::The() {
    static ActionCommandHooks hooks = Defaults();
    return hooks;
}
