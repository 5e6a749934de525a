#include "agent/ServiceLoopServices.h"

#include "foundation/lifetime/ProcessWide.h"
#include "runtime/control/ControlManager.h"

namespace {

void RunControlSleep(int milliseconds) { ControlManager::The().Sleep(milliseconds, false); }

ServiceLoopServices& Current() {
    static ProcessWide<ServiceLoopServices> services{ServiceLoopServices::System()};
    return *services;
}

}  // namespace

ServiceLoopServices ServiceLoopServices::System() { return ServiceLoopServices{&Instant::Now, &RunControlSleep}; }

const ServiceLoopServices& ServiceLoopServices::The() { return Current(); }

ServiceLoopServices ServiceLoopServices::Set(const ServiceLoopServices& services) {
    ServiceLoopServices previous = Current();
    Current() = services;
    return previous;
}
