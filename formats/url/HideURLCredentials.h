// HideURLCredentials: a URL text fit for a log line, an event message or a
// debug file: the user name and password of its authority ("user:pass@"),
// when it has any, are replaced by "***" ("http://***@host/x"). Anything
// else is kept byte for byte, also a text that is no URL. Pure; any thread.
#pragma once

#include <string>

#include "foundation/bytes/ConstData.h"

std::string HideURLCredentials(ConstData url);
