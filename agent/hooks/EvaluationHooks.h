// InstallEvaluationHooks: agent start-up wires the real action manager,
// registration manager, report manager and UI link into evaluation's hook
// table (evaluation/EvaluationHooks.h), all but the process sampling
// (InstallProcessSamplingHooks). Call it on the main thread at start-up; calling it again changes
// nothing. Tests that need the real wiring call it inside a
// HookOverride<EvaluationHooks>, which puts the previous table back.
#pragma once

void InstallEvaluationHooks();
