// InstallCommandListenerHooks: gives the I/O manager (in the UI link, below
// the agent) the factory of the agent's UDP command listener, ITListener
// (uilink/CommandListenerHooks.h).
// Called once by agent start-up on the main thread before the I/O manager
// starts; throws nothing.
#pragma once

void InstallCommandListenerHooks();
