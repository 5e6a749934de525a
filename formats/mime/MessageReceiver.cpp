#include "formats/mime/MessageReceiver.h"

constinit MessageReceiver MessageReceiver::ignore;

void MessageReceiver::Start(uint32_t) {}

DataReceiver& MessageReceiver::StartField(uint32_t, ConstData) { return DataReceiver::ignore; }

void MessageReceiver::EndField(uint32_t) {}

LineReceiver& MessageReceiver::StartBody(uint32_t) { return LineReceiver::ignore; }

void MessageReceiver::ReceiveEnd(uint32_t) {}
