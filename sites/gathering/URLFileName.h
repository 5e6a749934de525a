// URLFileName: the file name a URL ends in, the text after its last '/'
// (the whole text when it has none), fragment included. Gathering puts it
// behind the relay's local-address base. Pure function; any thread.
#pragma once

#include "foundation/strings/Stringy.h"
#include "formats/url/URL.h"

// "http://r/a/b.zkm" gives "b.zkm"; "http://r/a/" gives "".
Stringy URLFileName(const URL& url);
