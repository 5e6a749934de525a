/*
 * Supplies the default table, in which both questions share one function answering false.
 */
#include "reporting/ReportingHooks.h"

namespace {

bool NotCompatible() { return false; }

}  // namespace

constinit const ReportingHooks ReportingHooks::cDefaults{
    .IsEncryptionCompatible = NotCompatible,
    .IsActivationsCompatible = NotCompatible,
};
