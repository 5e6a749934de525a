// InstallConsoleLoginHooks: agent start-up wires the UI link's login counts
// into the action constraints' console-login table
// (actions/items/ConsoleLoginHooks.h). Main thread, before the service loop;
// calling it again changes nothing. Tests that want the real wiring call it
// inside a HookOverride<ConsoleLoginHooks>.
#pragma once

void InstallConsoleLoginHooks();
