// InstallActionCommandHooks: agent start-up wires the action-command slot,
// the clock setting of the registration manager, the archive reader
// (extract) and the archive manager's archive now into the action commands'
// table (actions/script/ActionCommandHooks.h). Main thread, before the service
// loop; calling it again changes nothing. Tests that want the real wiring call
// it inside a HookOverride<ActionCommandHooks>.
#pragma once

void InstallActionCommandHooks();
