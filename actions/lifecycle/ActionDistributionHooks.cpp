#include "actions/lifecycle/ActionDistributionHooks.h"

namespace {

uint32_t NoRandomNumber(const Site&) { return 0; }

}  // namespace

const ActionDistributionHooks& ActionDistributionHooks::Defaults() {
    static const ActionDistributionHooks defaults{
        .GetRandomNumber = NoRandomNumber,
    };
    return defaults;
}

ActionDistributionHooks& ActionDistributionHooks::The() {
    static ActionDistributionHooks hooks = Defaults();
    return hooks;
}
