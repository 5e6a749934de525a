#include "actions/script/ActionCommandHooks.h"

namespace {

void QueueNothing(ClientCommandID, uint32_t, uint32_t) {}
bool ClockNotSet() { return false; }
void NoReaderToExtract(const FileLocation&, const FileLocation&) { throw NoArchiveReader(); }
std::string NoArchiveManager(uint64_t) { return "Archive manager not available"; }

}  // namespace

const ActionCommandHooks& ActionCommandHooks::Defaults() {
    static const ActionCommandHooks defaults{
        .SetActionCommand = QueueNothing,
        .SyncToServerTime = ClockNotSet,
        .ExtractArchive = NoReaderToExtract,
        .ArchiveNow = NoArchiveManager,
    };
    return defaults;
}

ActionCommandHooks& ActionCommandHooks::The() {
    static ActionCommandHooks hooks = Defaults();
    return hooks;
}
