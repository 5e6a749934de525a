// InstallEvaluationHooks: agent start-up wires the real action manager,
// registration manager, report manager, relay selection and UI link into
// evaluation's hook table (evaluation/EvaluationHooks.h). Call it on the main
// thread before the evaluation threads start; calling it again changes
// nothing. Tests that need the real wiring call it inside an
// HookOverride<EvaluationHooks>, which puts the previous table back.
#pragma once

void InstallEvaluationHooks();
