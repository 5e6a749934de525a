// InstallActionCommandHooks: agent start-up wires the action-command slot,
// the clock setting of the registration manager and the archive reader
// (extract) into the action commands' table (actions/script/ActionCommandHooks.h). Main thread, before the service
// loop; calling it again changes nothing. Tests that want the real wiring call
// it inside an ActionCommandHooksOverride.
#pragma once

void InstallActionCommandHooks();
