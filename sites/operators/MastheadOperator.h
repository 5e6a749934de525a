// MastheadOperator: one console operator of the deployment, as the
// action-site masthead's operator list names it. A plain value; any thread
// may read a copy.
#pragma once

#include <cstdint>

#include "foundation/strings/Stringy.h"

struct MastheadOperator {
    uint32_t sequenceNumber = 0;
    Stringy commonName;
    Stringy type;
    // The name that identifies the operator in the deployment's database.
    Stringy databaseName;
    // The ":actions=" value was exactly "Enable".
    bool actionsEnabled = false;
    bool valid = true;
    bool databaseAuthenticated = false;

    // {0, "", "Administrator", "", actions disabled, valid, not database
    // authenticated}: what a name look-up returns when no operator matches.
    // Built on first use, released at exit.
    static const MastheadOperator& AnyAdminOperator();
};

// Equal sequence numbers, common names and types byte for byte, database
// names ignoring ASCII case, equal actions flags; the valid and database
// flags are not compared.
bool operator==(const MastheadOperator& a, const MastheadOperator& b);
inline bool operator!=(const MastheadOperator& a, const MastheadOperator& b) { return !(a == b); }
