// IOChannelStatus: how a start of the notification program went, or why its
// channel ended. The I/O manager makes it (the result of a start, the reason
// a channel was killed) and hands it to the main thread in the login and
// session-error records, where the action side logs it. A plain value;
// copied between threads whole.
#pragma once

#include <cstdint>

// The start attempts after the first for a UI that failed after launch; a
// status whose try count has reached it is the last attempt for a while.
inline constexpr uint32_t cMaxIOChannelRetryCount = 2;

struct IOChannelStatus {
    // The two codes that are not failures; every other code is one.
    static constexpr uint32_t cStarted = 0;
    // The configuration turned the UI off; nothing was started.
    static constexpr uint32_t cDisabled = 21;

    // Whether no further start attempt will be made soon.
    bool GetFinalTry() const { return tryCount >= cMaxIOChannelRetryCount; }

    uint32_t code = cStarted;
    // The system error number (errno) of a failed pipe read or write; 0 for
    // every other code.
    uint32_t detail = 0;
    // The channel's start-attempt count at the time.
    uint32_t tryCount = 0;
    // The failure came before the child process was forked: the program
    // never started.
    bool failedBeforeLaunch = false;
};
