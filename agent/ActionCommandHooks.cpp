#include "agent/ActionCommandHooks.h"

#include "actions/script/ActionCommandHooks.h"
#include "agent/ActionCommandSlot.h"
#include "agent/RegistrationManager.h"

void InstallActionCommandHooks() {
    ActionCommandHooks& hooks = ActionCommandHooks::The();
    hooks.SetActionCommand = &SetActionCommand;
    hooks.SyncToServerTime = &RegistrationManager::SyncToServerTime;
}
