/*
 * Gives a receiver do-nothing defaults, while runs of lines are cut back into single calls.
 */
#include "foundation/streams/LineReceiver.h"

#include "foundation/streams/LineCutter.h"

// Constant initialisation lets constructors of other static objects already point to it.
constinit LineReceiver LineReceiver::ignore;

void LineReceiver::Start(uint32_t) {}

void LineReceiver::Receive(ConstData) {}

void LineReceiver::ReceiveLineBreak(Range<uint32_t>) {}

void LineReceiver::ReceiveLines(ConstData lines, uint32_t position) {
    if (this == &ignore) return;  // nothing to cut the lines for
    LineCutter::CutLines(lines, position, *this);
}

void LineReceiver::ReceiveEnd(uint32_t) {}
