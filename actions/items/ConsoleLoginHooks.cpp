#include "actions/items/ConsoleLoginHooks.h"

namespace {

bool NoLogin() { return false; }

}  // namespace

const ConsoleLoginHooks& ConsoleLoginHooks::Defaults() {
    static const ConsoleLoginHooks defaults{
        .ExistsUILocalLogin = NoLogin,
        .ExistsUIRemoteLogin = NoLogin,
        .ExistsUILocalDisplay = NoLogin,
        .ExistsUIRemoteDisplay = NoLogin,
    };
    return defaults;
}

ConsoleLoginHooks& ConsoleLoginHooks::The() {
    static ConsoleLoginHooks hooks = Defaults();
    return hooks;
}
