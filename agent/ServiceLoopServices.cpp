#include "agent/ServiceLoopServices.h"

#include "runtime/control/ControlManager.h"

namespace {

void RunControlSleep(int milliseconds) { ControlManager::The().Sleep(milliseconds, false); }

ServiceLoopServices gServices = ServiceLoopServices::System();

}  // namespace

ServiceLoopServices ServiceLoopServices::System() { return ServiceLoopServices{&Instant::Now, &RunControlSleep}; }

const ServiceLoopServices& ServiceLoopServices::The() { return gServices; }

ServiceLoopServices ServiceLoopServices::Set(const ServiceLoopServices& services) {
    ServiceLoopServices previous = gServices;
    gServices = services;
    return previous;
}
