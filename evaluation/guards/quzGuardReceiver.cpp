#include "evaluation/guards/quzGuardReceiver.h"

TimeInterval quzGuardReceiver::SleepTime() const {
    InspectorInterrupterPort* interrupter = Interrupter();
    return interrupter ? interrupter->SleepTime() : TimeInterval();
}
