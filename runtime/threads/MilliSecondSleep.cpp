#include "runtime/threads/MilliSecondSleep.h"

#include <sys/select.h>
#include <unistd.h>

#include "foundation/lifetime/ProcessWide.h"

namespace {

unsigned RealSleep(unsigned seconds) { return sleep(seconds); }
int RealWait(timeval* timeout) { return select(0, nullptr, nullptr, nullptr, timeout); }

constexpr MilliSecondSleepCalls cRealCalls{&RealSleep, &RealWait};

}  // namespace

MilliSecondSleepCalls& MilliSecondSleepCalls::The() {
    static ProcessWide<MilliSecondSleepCalls> calls{cRealCalls};
    return *calls;
}

const MilliSecondSleepCalls& MilliSecondSleepCalls::Real() { return cRealCalls; }

void MilliSecondSleep(uint32_t milliseconds) {
    const uint32_t cMillisecondsPerSecond = 1000;
    const MilliSecondSleepCalls& calls = MilliSecondSleepCalls::The();
    if (milliseconds >= cMillisecondsPerSecond) {
        calls.Sleep(milliseconds / cMillisecondsPerSecond);
        milliseconds %= cMillisecondsPerSecond;
    }
    timeval timeout{};
    timeout.tv_sec = 0;
    timeout.tv_usec = static_cast<suseconds_t>(milliseconds) * 1000;
    calls.Wait(&timeout);
}
