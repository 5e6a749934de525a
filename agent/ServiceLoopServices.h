// ServiceLoopServices: where the service loop takes the time and the sleep of
// the quiet window from. The defaults are the system clock and run control's
// sleep (200 ms slices that end early on a stop request); tests put in their
// own clock and sleep with a ServiceLoopServicesOverride. Main thread only.
#pragma once

#include "foundation/time/Instant.h"

struct ServiceLoopServices {
    Instant (*now)();
    // Sleeps that many milliseconds, never ended early by a command.
    void (*sleep)(int milliseconds);

    // The table in force.
    static const ServiceLoopServices& The();
    // Replaces the table; returns the previous one.
    static ServiceLoopServices Set(const ServiceLoopServices& services);
    // The system clock and run control's sleep.
    static ServiceLoopServices System();
};

// Puts the given services in force for its lifetime and the previous ones
// back at its end (tests).
class ServiceLoopServicesOverride {
public:
    explicit ServiceLoopServicesOverride(const ServiceLoopServices& services)
        : m_saved(ServiceLoopServices::Set(services)) {}
    ~ServiceLoopServicesOverride() { ServiceLoopServices::Set(m_saved); }
    ServiceLoopServicesOverride(const ServiceLoopServicesOverride&) = delete;
    ServiceLoopServicesOverride& operator=(const ServiceLoopServicesOverride&) = delete;

private:
    ServiceLoopServices m_saved;
};
