// InstallActionReportHooks: agent start-up wires the report manager into
// the action manager's report table (actions/lifecycle/ActionReportHooks.h).
// Main thread, before the service loop; calling it again changes nothing.
#pragma once

void InstallActionReportHooks();
