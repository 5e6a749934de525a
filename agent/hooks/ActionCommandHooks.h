// InstallActionCommandHooks: agent start-up wires the action-command slot,
// the clock setting of the registration manager, the archive reader
// (extract), the archive manager's archive now, the report manager's
// unsubscribe fragment, the operator sites' resolution and the site
// subscription from a masthead into the action commands' table (actions/script/ActionCommandHooks.h). Main thread, before the service
// loop; calling it again changes nothing. Tests that want the real wiring call
// it inside a HookOverride<ActionCommandHooks>.
#pragma once

void InstallActionCommandHooks();
