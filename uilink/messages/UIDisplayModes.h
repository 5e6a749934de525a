// The display settings an InitializationInfo hands to the UI program, as the
// numbers the protocol carries. The UI start-up decides them from the client
// settings; any other number still travels unchanged.
#pragma once

#include <cstdint>

// Which actions the action history shows.
enum class HistoryMode : uint32_t { None = 0, UI = 1, NonTrivial = 2, All = 3 };

// When the tray icon shows a balloon.
enum class BalloonMode : uint32_t { NoBalloon = 0, HalfBalloon = 1, AlwaysBalloon = 2 };

// When the tray icon is shown.
enum class TrayMode : uint32_t { NoTray = 0, ActionsTray = 1, OffersTray = 2, AlwaysTray = 3 };
