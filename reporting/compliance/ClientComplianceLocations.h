// ClientComplianceLocations: where the compliance interface's files live.
// Local programs rely on the fixed directories "/var/opt/ZIVClient/RequestDir"
// and "/var/opt/ZIVClient/ResponseDir" (they do not follow the configured
// storage root); this is the one place that names them, and tests redirect
// both with ClientComplianceLocationsOverride. The directories are read
// from every thread; an override is made only while no compliance thread
// runs.
//
// PrepareDirectories (agent start-up, as root) makes both directories safe
// for root to work in although local programs write the request directory:
// anything at either path that is not a real directory (a symbolic link
// included) is removed, the directories are made, owned by root when the
// process is root, the request directory 01777 (sticky, so nobody removes
// another's files) and the response directory 0755. Its failures are the
// file layer's FileIOError classes.
#pragma once

#include "foundation/strings/FileLocation.h"

struct ClientComplianceLocations {
    static constexpr const char* cRequestDirectory = "/var/opt/ZIVClient/RequestDir";
    static constexpr const char* cResponseDirectory = "/var/opt/ZIVClient/ResponseDir";
    static constexpr const char* cRequestName = "request.xml";
    static constexpr const char* cRequestTemporaryName = "requestTemp.xml";
    static constexpr const char* cResponseName = "response.xml";
    static constexpr const char* cResponseTemporaryName = "responseTemp.xml";
    static constexpr const char* cLockName = "lockfile";

    static FileLocation RequestDirectory();
    static FileLocation ResponseDirectory();
    static FileLocation Request() { return FileLocation(RequestDirectory(), cRequestName); }
    static FileLocation RequestTemporary() { return FileLocation(RequestDirectory(), cRequestTemporaryName); }
    static FileLocation Response() { return FileLocation(ResponseDirectory(), cResponseName); }
    static FileLocation ResponseTemporary() { return FileLocation(ResponseDirectory(), cResponseTemporaryName); }
    static FileLocation LockFile() { return FileLocation(RequestDirectory(), cLockName); }

    static void PrepareDirectories();
};

// Redirects both directories for its lifetime, restoring the previous ones.
class ClientComplianceLocationsOverride {
public:
    ClientComplianceLocationsOverride(const char* requestDirectory, const char* responseDirectory);
    ~ClientComplianceLocationsOverride();
    ClientComplianceLocationsOverride(const ClientComplianceLocationsOverride&) = delete;
    ClientComplianceLocationsOverride& operator=(const ClientComplianceLocationsOverride&) = delete;

private:
    FileLocation m_previousRequest;
    FileLocation m_previousResponse;
};
