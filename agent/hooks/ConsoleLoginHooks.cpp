#include "agent/hooks/ConsoleLoginHooks.h"

#include "actions/items/ConsoleLoginHooks.h"
#include "uilink/IOMan.h"

void InstallConsoleLoginHooks() {
    ConsoleLoginHooks& hooks = ConsoleLoginHooks::The();
    hooks.ExistsUILocalLogin = &ExistsUILocalLogin;
    hooks.ExistsUIRemoteLogin = &ExistsUIRemoteLogin;
    hooks.ExistsUILocalDisplay = &ExistsUILocalDisplay;
    hooks.ExistsUIRemoteDisplay = &ExistsUIRemoteDisplay;
}
