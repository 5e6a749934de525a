#include "agent/hooks/CommandListenerHooks.h"

#include "agent/commands/ITListener.h"
#include "uilink/CommandListenerHooks.h"

void InstallCommandListenerHooks() { CommandListenerHooks::The().MakeCommandListener = &MakeITListener; }
