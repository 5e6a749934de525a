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
    // Start failures, all before the program runs.
    static constexpr uint32_t cEmptyUserName = 1;
    static constexpr uint32_t cUnknownUser = 3;
    static constexpr uint32_t cWriterThreadFailed = 13;
    static constexpr uint32_t cReaderThreadFailed = 14;
    static constexpr uint32_t cPipeToChildFailed = 15;
    static constexpr uint32_t cPipeFromChildFailed = 16;
    static constexpr uint32_t cForkFailed = 17;
    static constexpr uint32_t cCloseToChildReadFailed = 18;
    static constexpr uint32_t cCloseFromChildWriteFailed = 19;
    // The user's session folder could not be made (removed, created, given
    // to the user); nothing was started.
    static constexpr uint32_t cSessionFolderFailed = 20;
    // A running channel's ends: the writer's, then the reader's.
    static constexpr uint32_t cEmptyOutgoingMessage = 24;
    static constexpr uint32_t cSendFailed = 25;
    static constexpr uint32_t cWriterLoopFailed = 26;
    static constexpr uint32_t cReaderLoopFailed = 27;
    static constexpr uint32_t cLengthReadFailed = 30;
    static constexpr uint32_t cFrameTooLong = 31;
    static constexpr uint32_t cBodyReadFailed = 32;
    static constexpr uint32_t cLengthWriteFailed = 34;
    static constexpr uint32_t cBodyWriteFailed = 35;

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
