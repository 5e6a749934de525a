#include "actions/lifecycle/ActionReportHooks.h"

namespace {

void Nothing() {}

}  // namespace

constinit const ActionReportHooks ActionReportHooks::cDefaults{
    .SetReportPending = Nothing,
    .ForceReport = Nothing,
    .SendChanges = Nothing,
};
