// ThreadCommandState: what the action commands that run on a thread of their
// own (wait, and the download commands) share with that thread, and the
// paused-logged flag of pause while. One process-wide copy serves every
// action, because one action runs at a time. No lock: the main thread fills
// the inputs before it starts the thread, the thread writes its results, and
// the main thread reads them only in CleanUp, after the thread reported
// finished; the paused-logged flag is main-thread only.
#pragma once

#include <cstdint>
#include <optional>

#include "foundation/strings/FileLocation.h"
#include "foundation/strings/Stringy.h"
#include "formats/url/URL.h"
#include "runtime/unix/ChildLauncher.h"
#include "runtime/unix/UnixUserAccounting.h"
#include "transport/http/messages/AuthenticationHandler.h"
#include "transport/http/TransportStatus.h"

struct ThreadCommandState {
    // Room for a whole console user name (the records' 32 bytes) and its
    // NUL: a name cut short would find another user's home, or none.
    static constexpr uint32_t cConsoleUserSize = UnixPlatform::cConsoleUserSize;

    // The launcher results of wait other than 0 (success) and an errno
    // value of a failed fork.
    static constexpr int32_t cLauncherErrorOnEntry = -1;
    static constexpr int32_t cLauncherCommandEmpty = -2;
    static constexpr int32_t cLauncherNoArguments = -3;
    static constexpr int32_t cLauncherForkFailedUnknown = -4;
    static constexpr int32_t cLauncherWaitFailed = -5;
    // The program could not be run; launcherExecError holds the errno value.
    static constexpr int32_t cLauncherExecFailed = -6;

    // wait: the substituted command line the launcher thread runs; the
    // download commands: their argument as written, for the log lines.
    Stringy commandText;
    // The result of the last wait: 0 success, a negative code or an errno value.
    int32_t launcherResult = 0;
    // The errno value of the exec that failed, with cLauncherExecFailed.
    int32_t launcherExecError = 0;
    // wait: the program, its arguments and environment, made on the main
    // thread (the argument splitting is main-thread only); empty when the
    // command line is empty or cannot be split.
    std::optional<ChildLauncher> launcher;
    // The user logged in on the console; empty when there is none.
    char consoleUser[cConsoleUserSize] = {};
    // The result of the last download, the file it writes and what it fetches.
    TransportStatus downloadStatus;
    FileLocation downloadTarget;
    URL downloadURL;
    // The throttle group sent to the relay, and the proxy and credentials.
    Stringy throttleGroup;
    AuthenticationHandler downloadCredentials;
    // The old target file could not be removed before the download.
    bool removeFailed = false;
    // The "open" option was given (recorded only).
    bool openOption = false;
    // The target's length after the download (its low 32 bits).
    uint32_t downloadedLength = 0;
    // Bytes per second from the client settings, and dynamic throttling.
    uint32_t downloadLimit = 0;
    bool dynamicThrottleEnabled = false;
    uint32_t dynamicThrottleMaximum = 0;
    uint32_t dynamicThrottleMinimum = 0;
    uint32_t dynamicThrottlePercentage = 0;
    // "Paused" has been logged for the current pause; any other command line clears it.
    bool pausedLogged = false;

    // The one copy, made on first use.
    static ThreadCommandState& The();
};
