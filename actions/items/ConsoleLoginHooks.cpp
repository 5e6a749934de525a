#include "actions/items/ConsoleLoginHooks.h"

namespace {

bool NoLogin() { return false; }

}  // namespace

constinit const ConsoleLoginHooks ConsoleLoginHooks::cDefaults{
    .ExistsUILocalLogin = NoLogin,
    .ExistsUIRemoteLogin = NoLogin,
    .ExistsUILocalDisplay = NoLogin,
    .ExistsUIRemoteDisplay = NoLogin,
};
