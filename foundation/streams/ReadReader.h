// Pumps a pull reader into a push receiver: Start(), then each read (through
// a 1024-byte area on the stack) to Receive while the reader is unfinished,
// then ReceiveEnd(). Errors of either side pass out; ReceiveEnd is then not
// called.
#pragma once

#include "foundation/streams/DataReader.h"
#include "foundation/streams/DataReceiver.h"

void ReadReader(DataReader& reader, DataReceiver& receiver);
