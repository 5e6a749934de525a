// The console-user cache: the name of the user logged in on the console, as
// the main thread last read it, for the I/O manager's thread. One
// process-wide text under its own lock, empty at start, made on first use;
// the main thread writes it, any thread reads it; both copy under the lock.
// Nothing here throws.
#pragma once

#include <cstdint>

#include "runtime/unix/UnixUserAccounting.h"

// The room the cached name takes with its NUL: whole user names, never cut
// (a cut name is another user's name).
inline constexpr uint32_t cConsoleUserCacheSize = UnixPlatform::cConsoleUserSize;

// Main thread: reads the console user (GetLocalUserOnConsole; the empty text
// when there is none) and stores it when it differs from the cached text.
void UpdateLocalUserOnConsoleFromMainThread();
// Main thread: stores name (null: the empty text) as the console user when
// it differs from the cached text; a name too long for the cache is stored
// as the empty text (nobody), never cut. The refresh above uses it; tests
// name the console user with it.
void StoreLocalUserOnConsole(const char* name);
// Any thread: false for a null buffer or when size is not above the cached
// name's length; otherwise copies the name with its NUL into buffer.
bool GetLocalUserOnConsoleFromMainThread(char* buffer, uint32_t size);
