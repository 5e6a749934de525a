#include "actions/lifecycle/ActionReportHooks.h"

namespace {

void Nothing() {}

}  // namespace

const ActionReportHooks& ActionReportHooks::Defaults() {
    static const ActionReportHooks defaults{
        .SetReportPending = Nothing,
        .ForceReport = Nothing,
        .SendChanges = Nothing,
    };
    return defaults;
}

ActionReportHooks& ActionReportHooks::The() {
    static ActionReportHooks hooks = Defaults();
    return hooks;
}
