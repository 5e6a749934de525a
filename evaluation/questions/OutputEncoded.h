// OutputEncoded: writes bytes to a line receiver so that any byte can stand
// in one answer line: each maximal run of bytes 0x20 to 0x7E other than "%"
// goes on as one piece; every other byte, "%" included, becomes "%" and two
// lower-case hexadecimal digits (a line feed "%0a", a percent sign "%25"),
// so CR, LF and NUL never split or cut the line. Any thread.
#pragma once

#include "foundation/bytes/ConstData.h"
#include "foundation/streams/LineReceiver.h"

void OutputEncoded(ConstData bytes, LineReceiver& out);
