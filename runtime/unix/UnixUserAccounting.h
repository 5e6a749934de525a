// The console user, the X server test and the boot time on Linux, from the
// user-accounting records (utmp) and the X socket directory. Linux has no
// "console" line for X sessions: the display manager records the session of
// display 0 on the line ":0", which is the console line here unless
// configured otherwise. User names are given whole (up to 32 bytes), never
// cut, since a cut name is another user's name.
//
// The records have one process-wide cursor in the C library; every function
// here that reads them holds one process-wide lock for the whole reading,
// so they may be called from any thread. The settings below are for
// start-up and tests: set them before any reading begins.
#pragma once

#include <cstdint>

namespace UnixPlatform {

constexpr char cDefaultConsoleLine[] = ":0";
constexpr char cXSocketDirectory[] = "/tmp/.X11-unix";
// The socket names of display 0.
constexpr char cDisplayZeroSocketPattern[] = "X0*";
// The room a console user's name needs: the records' 32 bytes and a NUL.
constexpr uint32_t cConsoleUserSize = 33;

// The records file; the C library's default (/var/run/utmp) unless set.
// Null goes back to the default.
void SetUserAccountingFile(const char* path);
// The line whose user session counts as the console's; ":0" unless set.
// Null goes back to the default.
void SetConsoleLine(const char* line);
// The X socket directory; "/tmp/.X11-unix" unless set. Null goes back.
void SetXSocketDirectory(const char* path);

}  // namespace UnixPlatform

// True when the X socket directory holds an entry matching "X0*" (the socket
// of display 0); false when it holds none or cannot be read.
bool GetXServerActive();

// The user logged in on the console line while an X server is active: the
// first user-process record of that line gives its whole user name (with a
// NUL) to user and, when line is given, the line name (cut to lineSize - 1
// bytes) to it. False, nothing read, when no X server is active, user is
// null or userSize below 9, or line is given with lineSize below 13; false
// when no record matches or the name does not fit in userSize bytes.
bool GetLocalUserOnConsole(char* user, uint32_t userSize, char* line, uint32_t lineSize);

// The boot time in seconds since 1970: the time of the boot-time record;
// without one, the earliest non-zero record time before now; 0 when there is
// none (or the records cannot be read).
int64_t BootSecondsSince1970();
