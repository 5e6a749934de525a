// Message events made without parsing, for code that writes a message into a
// MessageReceiver directly. PutEntireField reports one whole field:
// StartField(range.begin, name), then Start, the value (through the filter
// when one is given) and ReceiveEnd on the receiver it returns, then
// EndField(range.end). PutEmptyBody reports an empty body at a position:
// StartBody, then Start and ReceiveEnd on the line receiver it returns. What
// the receivers throw passes out. Pure functions of their arguments.
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"
#include "foundation/bytes/ConstDataRope.h"
#include "foundation/bytes/Range.h"
#include "foundation/streams/DataFilter.h"
#include "formats/mime/MessageReceiver.h"

void PutEntireField(MessageReceiver& receiver, Range<uint32_t> range, ConstData name, ConstData value);
void PutEntireField(MessageReceiver& receiver, Range<uint32_t> range, ConstData name, ConstData value,
                    DataFilter& filter);
void PutEntireField(MessageReceiver& receiver, Range<uint32_t> range, ConstData name, ConstDataRopeReference value);
void PutEntireField(MessageReceiver& receiver, Range<uint32_t> range, ConstData name, ConstDataRopeReference value,
                    DataFilter& filter);
void PutEntireField(MessageReceiver& receiver, Range<uint32_t> range, const char* name, ConstData value);
void PutEntireField(MessageReceiver& receiver, Range<uint32_t> range, const char* name, ConstData value,
                    DataFilter& filter);
void PutEntireField(MessageReceiver& receiver, Range<uint32_t> range, const char* name, ConstDataRopeReference value);
void PutEntireField(MessageReceiver& receiver, Range<uint32_t> range, const char* name, ConstDataRopeReference value,
                    DataFilter& filter);

void PutEmptyBody(MessageReceiver& receiver, uint32_t position);
