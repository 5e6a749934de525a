#include "formats/mime/PutEntireField.h"

#include "foundation/streams/DataReceiver.h"

namespace {

template <typename Value, typename... Filter>
void Put(MessageReceiver& receiver, Range<uint32_t> range, ConstData name, Value value, Filter&... filter) {
    StartReceiveAndEnd(receiver.StartField(range.begin, name), value, filter...);
    receiver.EndField(range.end);
}

}  // namespace

void PutEntireField(MessageReceiver& receiver, Range<uint32_t> range, ConstData name, ConstData value) {
    Put(receiver, range, name, value);
}
void PutEntireField(MessageReceiver& receiver, Range<uint32_t> range, ConstData name, ConstData value,
                    DataFilter& filter) {
    Put(receiver, range, name, value, filter);
}
void PutEntireField(MessageReceiver& receiver, Range<uint32_t> range, ConstData name, ConstDataRopeReference value) {
    Put(receiver, range, name, value);
}
void PutEntireField(MessageReceiver& receiver, Range<uint32_t> range, ConstData name, ConstDataRopeReference value,
                    DataFilter& filter) {
    Put(receiver, range, name, value, filter);
}
void PutEntireField(MessageReceiver& receiver, Range<uint32_t> range, const char* name, ConstData value) {
    Put(receiver, range, ConstData(name), value);
}
void PutEntireField(MessageReceiver& receiver, Range<uint32_t> range, const char* name, ConstData value,
                    DataFilter& filter) {
    Put(receiver, range, ConstData(name), value, filter);
}
void PutEntireField(MessageReceiver& receiver, Range<uint32_t> range, const char* name, ConstDataRopeReference value) {
    Put(receiver, range, ConstData(name), value);
}
void PutEntireField(MessageReceiver& receiver, Range<uint32_t> range, const char* name, ConstDataRopeReference value,
                    DataFilter& filter) {
    Put(receiver, range, ConstData(name), value, filter);
}

void PutEmptyBody(MessageReceiver& receiver, uint32_t position) {
    LineReceiver& body = receiver.StartBody(position);
    body.Start(position);
    body.ReceiveEnd(position);
}
