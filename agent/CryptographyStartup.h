// The agent's three FIPS decision points, each over the action-site masthead
// (UnixPlatform::ActionMasthead) with its lines in the client log: start-up
// (a module that cannot be used stops the agent with reason 28, "Failed
// setting up FIPS compatible OpenSSL"), the replacement of the action-site
// masthead, and an action's change of a client setting. Main thread.
#pragma once

// Decides and sets OpenSSL up, then notes in the log when the build carries
// no masthead trust anchor. False, with stop reason 28 set, when the
// cryptographic module is not usable. The set-up's other failures pass on.
bool SetUpCryptographyAtStartup();
// After a new action-site masthead is in place: false makes the
// replacement a failed one.
bool RefreshCryptographyForNewMasthead();
// After an action changed a client setting; the outcome is only logged.
void RefreshCryptographyForSettingChange();
