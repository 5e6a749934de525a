// InstallActionDistributionHooks: agent start-up wires the UI link's random
// numbers into the action evaluators' distribution table
// (actions/lifecycle/ActionDistributionHooks.h). Main thread, before the
// service loop; calling it again changes nothing.
#pragma once

void InstallActionDistributionHooks();
