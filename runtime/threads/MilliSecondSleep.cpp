#include "runtime/threads/MilliSecondSleep.h"

#include <sys/select.h>
#include <unistd.h>

void MilliSecondSleep(uint32_t milliseconds) {
    const uint32_t cMillisecondsPerSecond = 1000;
    if (milliseconds >= cMillisecondsPerSecond) {
        sleep(milliseconds / cMillisecondsPerSecond);
        milliseconds %= cMillisecondsPerSecond;
    }
    timeval timeout{};
    timeout.tv_sec = 0;
    timeout.tv_usec = static_cast<suseconds_t>(milliseconds) * 1000;
    select(0, nullptr, nullptr, nullptr, &timeout);
}
