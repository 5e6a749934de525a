// StreamTranscoder<Out, In>: the transcoder class for a pair of encodings,
// the one to build wherever text is transcoded. It derives from the
// implementation for the pair and adds nothing:
//   (UTF8, UTF32), (UTF32, UTF8), (UTF8, Latin1): GenericTranscoder
//   (UTF8, USAscii): IntersectionTranscoder
//   (UTF8, IANANamedTextEncoding): SimpleIANATranscoder<UTF8>
// Other pairs do not compile.
#pragma once

#include "foundation/text/GenericTranscoder.h"
#include "foundation/text/IntersectionTranscoder.h"

template <typename Out, typename In>
struct StreamTranscoderImplementation;

template <>
struct StreamTranscoderImplementation<UTF8, UTF32> {
    using Type = GenericTranscoder<UTF8, UTF32>;
};
template <>
struct StreamTranscoderImplementation<UTF32, UTF8> {
    using Type = GenericTranscoder<UTF32, UTF8>;
};
template <>
struct StreamTranscoderImplementation<UTF8, Latin1> {
    using Type = GenericTranscoder<UTF8, Latin1>;
};
template <>
struct StreamTranscoderImplementation<UTF8, USAscii> {
    using Type = IntersectionTranscoder<UTF8, USAscii>;
};

template <typename Out, typename In>
class StreamTranscoder : public StreamTranscoderImplementation<Out, In>::Type {
public:
    using StreamTranscoderImplementation<Out, In>::Type::Type;
};

// The charset dispatcher holds stream transcoders itself; it adds the pair
// (UTF8, IANANamedTextEncoding).
#include "foundation/text/SimpleIANATranscoder.h"
