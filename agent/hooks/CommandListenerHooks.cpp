#include "agent/hooks/CommandListenerHooks.h"

#include "agent/commands/ITListener.h"
#include "uilink/UDPCommandListener.h"

void InstallCommandListenerHooks() { SetUDPCommandListenerFactory(&MakeITListener); }
