#include "agent/ActionCommandHooks.h"

#include "actions/script/ActionCommandHooks.h"
#include "agent/ActionCommandSlot.h"
#include "agent/RegistrationManager.h"
#include "reporting/uploads/ArchiveManager.h"

void InstallActionCommandHooks() {
    ActionCommandHooks& hooks = ActionCommandHooks::The();
    hooks.SetActionCommand = &SetActionCommand;
    hooks.SyncToServerTime = &RegistrationManager::SyncToServerTime;
    hooks.ArchiveNow = [](uint64_t computerId) { return ArchiveManager::The().ArchiveNow(computerId); };
}
