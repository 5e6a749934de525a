// RegistrationManager: the agent's registration with its server. So far
// what gathering asks of it: whether the registration server is old enough
// that the relay needs every query field introduced by "?". Reads the
// stored server version on every call; main thread.
#pragma once

class RegistrationManager {
public:
    // True when the last registration server's version (the global option
    // the registration stores) reads with a major number below 6. An
    // unknown version (none stored, or no leading number) is not taken for
    // an old server: false.
    static bool ServerNeedsBrokenUrls();
};
