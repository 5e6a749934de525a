#include "foundation/streams/LineReceiver.h"

constinit LineReceiver LineReceiver::ignore;

void LineReceiver::Start(uint32_t) {}

void LineReceiver::Receive(ConstData) {}

void LineReceiver::ReceiveLineBreak(Range<uint32_t>) {}

void LineReceiver::ReceiveEnd(uint32_t) {}
