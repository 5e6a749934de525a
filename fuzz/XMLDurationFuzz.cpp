// The duration reader on arbitrary text: it accepts or throws ExceptionPL
// with one of its three messages; an accepted text written back reads as
// the same interval. The first eight bytes, taken as an interval, must
// survive writing and reading too.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "formats/xml/XMLTimeTexts.h"
#include "foundation/errors/ExceptionPL.h"

namespace {

const char* const cMessages[] = {
    "Could not convert XMLDuration to TimeInterval",
    "Could not convert XMLDuration to TimeInterval due to integer overflow.",
    "Could not convert XMLDuration to TimeInterval: cannot handle more than microsecond precision.",
};

void ExpectRoundTrip(TimeInterval interval) {
    const AutoUString<UTF8> text = TimeIntervalToXMLDuration(interval);
    if (XMLDurationToTimeInterval(text.Ref()) != interval) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > UINT32_MAX) return 0;
    if (size >= 8) {
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits = bits << 8 | data[i];
        ExpectRoundTrip(TimeInterval(static_cast<int64_t>(bits)));
    }
    const UStringRef<UTF8> text{data, data + size, false};
    try {
        ExpectRoundTrip(XMLDurationToTimeInterval(text));
    } catch (const ExceptionPL& error) {
        bool known = false;
        for (const char* message : cMessages) known = known || std::strcmp(error.what(), message) == 0;
        if (!known) std::abort();
    }
    try {
        (void)XMLDateToDateRecord(text);
    } catch (const DebuggableException&) {
        // A text that is no date is refused; only crashes count.
    }
    return 0;
}
