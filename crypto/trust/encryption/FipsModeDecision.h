// The FIPS mode decision: whether OpenSSL runs in FIPS mode, from the client
// setting "_ZIVClient_Cryptography_FipsMode" ("required" or "none", any
// letter case) or, when the setting leaves it open, from the action-site
// masthead's header "x-ziv-require-fips-cryptography" (a non-zero number asks
// for FIPS). Made at start-up, when the action-site masthead is replaced and
// when an action changes a setting; each time the outcome is logged through
// the caller's function. Main thread (the OpenSSL set-up locks itself).
#pragma once

#include "foundation/strings/FileLocation.h"

enum FipsModeConfiguration : int {
    cFipsRequiredBySetting = 0,
    cFipsRefusedBySetting = 1,
    cFipsRequiredByMasthead = 2,
    cFipsNotRequired = 3,  // setting open; masthead missing, unreadable or not asking
};

// The setting first, then the masthead when it is an existing regular file.
// A masthead that cannot be read throws what MastheadRequiresFIPSCryptography
// throws.
FipsModeConfiguration ClientFipsModeConfiguration(const FileLocation& masthead);

// Whether the masthead's header asks for FIPS. The signature is not verified
// here: the decision is made before OpenSSL is set up; the site subsystem
// verifies the masthead later. Throws the file layer's and the message
// readers' exceptions, and NotAMasthead.
bool MastheadRequiresFIPSCryptography(const FileLocation& masthead);

// Decides, logs the decision, and sets OpenSSL up when this is the first
// decision or the decision differs from the FIPS state in force; the log
// function (null: none) receives each line without a line break. True when
// the cryptographic module is usable: also when only the masthead asked for
// FIPS and the switch failed (the agent goes on outside FIPS mode, and the
// engine sees the failure message). False when FIPS mode was required by the
// setting and could not be entered, or leaving it failed. Throws
// CRYPTO_set_mem_functions_Failed and the other set-up failures that are not
// the FIPS switch's, and what ClientFipsModeConfiguration throws.
bool RefreshFipsModeFromConfiguration(const FileLocation& masthead, void (*log)(const char*));

// Makes the next refresh a first decision again (tests).
void ResetFipsDecisionForTesting();
