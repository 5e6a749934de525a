// The group-header readers on arbitrary bytes: a content item read through
// the MIME reader into ActionGroupMaker and ActionGroupHeaderSetMaker, and
// the same bytes read as a retry-delay text by ActionRetryPeriodMaker. Fed
// whole and in pieces of a size taken from the input, each must give the same
// outcome; text fields never pass 32 bytes, and no retry delay is negative.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "actions/items/ActionGroupHeaderSet.h"
#include "actions/items/ActionGroupHeaderSetMaker.h"
#include "actions/items/ActionGroupMaker.h"
#include "actions/items/ActionRetryPeriodMaker.h"
#include "foundation/bytes/ConstData.h"
#include "foundation/errors/DebuggableException.h"
#include "foundation/streams/LineMaker.h"
#include "formats/mime/MessageMaker.h"

namespace {

using Set = ActionGroupHeaderSet;

void Feed(DataReceiver& receiver, ConstData bytes, uint32_t step) {
    receiver.Start();
    for (uint32_t at = 0; at < bytes.Length(); at += step) {
        const uint32_t length = bytes.Length() - at < step ? bytes.Length() - at : step;
        receiver.Receive(ConstData(bytes.Start() + at, length));
    }
    receiver.ReceiveEnd();
}

// Every field of the set as text, after the checks that hold for any input.
std::string Describe(const Set& set) {
    std::string text;
    for (uint32_t code = 0; code < Set::cHeaderCount; ++code) {
        const Set::Header header = static_cast<Set::Header>(code);
        switch (Set::KindOf(header)) {
            case Set::Kind::cNumber:
                text += std::to_string(set.Number(header)) + (set.Valid(header) ? "v" : "");
                break;
            case Set::Kind::cText:
                if (set.Text(header).Length() > Set::cTextCapacity) std::abort();
                text += MakeString(set.Text(header));
                break;
            case Set::Kind::cString:
                text += set.String(header);
                break;
            case Set::Kind::cNone:
                std::abort();
        }
        text += '|';
    }
    const TimeInterval delay = set.ActionRetryDelay();
    if (delay < TimeInterval()) std::abort();
    if (set.ActionRetryDelayIsAfterReboot() && delay != TimeInterval()) std::abort();
    return text + std::to_string(delay.Microseconds());
}

std::string ReadItem(ConstData bytes, uint32_t step) {
    Set set;
    ActionGroupHeaderSetMaker headers;
    ActionGroupMaker group;
    MessageMaker message;
    LineMaker lines;
    std::string outcome;
    try {
        Feed(lines(message(group(headers(set), LineReceiver::ignore))), bytes, step);
        outcome = "end";
    } catch (const DebuggableException& error) {
        outcome = error.what();
    }
    return outcome + ":" + Describe(set);
}

std::string ReadPeriod(ConstData bytes, uint32_t step) {
    TimeInterval period(-1);
    ActionRetryPeriodMaker maker;
    Feed(maker(period), bytes, step);
    if (period < TimeInterval()) std::abort();
    return std::to_string(period.Microseconds());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 65536) return 0;
    const uint32_t step = 1 + data[0] % 17;
    const ConstData bytes(data + 1, static_cast<uint32_t>(size - 1));
    if (ReadItem(bytes, step) != ReadItem(bytes, bytes.Length() + 1)) std::abort();
    if (ReadPeriod(bytes, step) != ReadPeriod(bytes, bytes.Length() + 1)) std::abort();
    return 0;
}
