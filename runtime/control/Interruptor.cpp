#include "runtime/control/Interruptor.h"

#include "runtime/control/ControlManager.h"

void StopInterruptor::Check() const {
    if (ControlManager::The().GetStopRequest()) throw StopInterruption();
}
