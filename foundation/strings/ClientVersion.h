// ClientVersion: the agent's version, written once for every place that
// names it (the start-up lines of both logs, the User-Agent line, the
// registration's ClientVersion field, the version the engine is checked
// against). Compile-time texts; any thread.
#pragma once

#define ZIV_CLIENT_VERSION "7.1.8.13"

constexpr char cClientVersionText[] = ZIV_CLIENT_VERSION;

// The first line of a run in the event and client logs.
constexpr char cClientStartingText[] = "Starting client version " ZIV_CLIENT_VERSION;
