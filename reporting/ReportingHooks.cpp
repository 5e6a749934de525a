#include "reporting/ReportingHooks.h"

namespace {

bool NotCompatible() { return false; }

}  // namespace

const ReportingHooks& ReportingHooks::Defaults() {
    static const ReportingHooks defaults{
        .IsEncryptionCompatible = NotCompatible,
        .IsActivationsCompatible = NotCompatible,
    };
    return defaults;
}

ReportingHooks& ReportingHooks::The() {
    static ReportingHooks hooks = Defaults();
    return hooks;
}
