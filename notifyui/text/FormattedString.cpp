#include "notifyui/text/FormattedString.h"

#include <algorithm>

#include "foundation/text/UStringBuilder.h"

namespace {

AutoUString<UTF8> Compose(UFormatIterator start, const UFormatIterator& end, FormatBindings bindings,
                          uint64_t capacity) {
    UStringBuilder<UTF8> builder(static_cast<uint32_t>(std::min<uint64_t>(capacity, UINT32_MAX - 1)));
    builder.Start(UTF8{});
    for (; !(start == end); ++start) builder.Receive(FormatSegmentValue(start.Segment(), bindings).Units());
    return builder.TakeResult();
}

}  // namespace

AutoUString<UTF8> MakeUString(UFormatIterator start, const UFormatIterator& end, FormatBindings bindings) {
    return Compose(std::move(start), end, bindings, 0);
}

AutoUString<UTF8> ComposeFormat(UStringRef<UTF8> format, FormatBindings bindings) {
    // Room for the format and every value once, plus the final 0, so most
    // texts are written without regrowing.
    uint64_t capacity = static_cast<uint64_t>(format.Length()) + 1;
    for (const FormatBinding* b = bindings.begin; b < bindings.end; ++b) capacity += b->value.Length();
    return Compose(UFormatIterator(format), UFormatIterator::End(format), bindings, capacity);
}
