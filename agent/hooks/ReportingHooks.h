// InstallReportingHooks: agent start-up wires the registration manager's
// server-version test into reporting's table (reporting/ReportingHooks.h).
// Main thread, before the service loop; calling it again changes nothing.
// Tests that want the real wiring call it inside a HookOverride<ReportingHooks>.
#pragma once

void InstallReportingHooks();
