// GetHostByName: the reentrant host-name lookup into storage the caller owns
// (the HTTP request workers and run control's look-up of the local
// addresses). Keeps no state of its own; any thread, several at once.
#pragma once

#include <netdb.h>

#include <cstdint>

// Zeroes result and the bufferLength bytes of buffer, then resolves name with
// gethostbyname_r into them. Returns &result when the name resolved, null
// otherwise, with result and buffer all zero again (the resolver's error code
// is not kept). Never throws. Callers use the entry only when its address
// type is AF_INET with 4-byte addresses; they pass a 2048-byte buffer.
hostent* GetHostByName(const char* name, hostent& result, char* buffer, uint32_t bufferLength);
