/*
 * Supplies the shared fallback operator and the equality that comparing whole operator sets relies
 * on.
 */
#include "sites/operators/MastheadOperator.h"

#include "foundation/lifetime/ProcessWide.h"

const MastheadOperator& MastheadOperator::AnyAdminOperator() {
    static ProcessWide<const MastheadOperator> anyAdmin{MastheadOperator{0, "", "Administrator", "", false, true, false}};
    return *anyAdmin;
}

// Two operators that differ just in valid or databaseAuthenticated compare equal, so equality
// cannot be used to detect a change in those flags.
bool operator==(const MastheadOperator& a, const MastheadOperator& b) {
    return a.sequenceNumber == b.sequenceNumber && a.commonName.Compare(b.commonName) == 0 &&
           a.type.Compare(b.type) == 0 && a.databaseName.EqualIgnoringCase(b.databaseName) &&
           a.actionsEnabled == b.actionsEnabled;
}
