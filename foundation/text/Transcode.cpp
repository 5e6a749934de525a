#include "foundation/text/Transcode.h"

#include <new>

#include "foundation/text/StreamTranscoder.h"
#include "foundation/text/UStringBuilder.h"

namespace {

// The builder frees its buffer when a step throws.
template <typename To, typename From>
AutoUString<To> TranscodeWhole(UStringRef<From> text, uint64_t initialCapacity) {
    if (initialCapacity > UINT32_MAX) throw std::bad_alloc();
    UStringBuilder<To> builder(static_cast<uint32_t>(initialCapacity));
    StreamTranscoder<To, From> transcoder(builder);
    transcoder.Start(From{});
    transcoder.Receive(text.Units());
    transcoder.ReceiveEnd();
    return builder.TakeResult();
}

}  // namespace

template <>
AutoUString<UTF8> Transcode<UTF8, UTF32>(UStringRef<UTF32> text) {
    // The longest UTF-8 form of a code point is four bytes.
    return TranscodeWhole<UTF8, UTF32>(text, 4 * static_cast<uint64_t>(text.Length()));
}

template <>
AutoUString<UTF32> Transcode<UTF32, UTF8>(UStringRef<UTF8> text) {
    // Never more code points than bytes.
    return TranscodeWhole<UTF32, UTF8>(text, text.Length());
}
