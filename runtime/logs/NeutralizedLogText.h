// The one neutralising of a text bound for a log line, shared by the client
// day log and the event-message file: the user information of URLs withheld
// (RedactUrlCredentials) and every CR and LF turned into a blank, so that a
// text from outside (a relay's address, a site's name) can never start a
// line of its own that would read as the agent's. A pure function; any
// thread.
#pragma once

#include "foundation/bytes/ConstData.h"
#include "foundation/strings/Stringy.h"

// The text, credentials redacted, on one line; every other byte unchanged.
Stringy NeutralizedLogText(ConstData text);
