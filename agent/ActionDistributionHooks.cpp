#include "agent/ActionDistributionHooks.h"

#include "actions/lifecycle/ActionDistributionHooks.h"
#include "uilink/UIConnect.h"

void InstallActionDistributionHooks() { ActionDistributionHooks::The().GetRandomNumber = &UIConnect::GetRandomNumber; }
