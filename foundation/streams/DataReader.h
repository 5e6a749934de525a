// The pull-style byte source: `reader >> buffer` reads what is available into
// the buffer's room (perhaps less than fits), `reader >> span` fills the
// whole span or throws NoMoreData, and `reader >> BigEndian<4>(x)` reads one
// field. A reader belongs to its caller, one thread at a time. Subclasses
// that override operator>>(Buffer&) should write `using DataReader::operator>>;`
// to keep the whole-span read visible.
#pragma once

#include <type_traits>

#include "foundation/bytes/ByteOrder.h"
#include "foundation/bytes/ConstData.h"
#include "foundation/errors/DebuggableException.h"

// The reader ended before a span was full.
ZIV_EXCEPTION_CLASS(NoMoreData, DebuggableException);

class DataReader {
public:
    virtual ~DataReader() = default;
    // No more bytes will come.
    virtual bool Finished() const = 0;
    virtual bool Unfinished() const { return !Finished(); }
    // Reads what is available into the buffer's room and advances the buffer.
    // Errors of the source pass out.
    virtual void operator>>(Buffer& buffer) = 0;
    // Fills the whole span by repeated reads while the reader is unfinished;
    // throws NoMoreData when it ends first (the bytes read so far are in the
    // span). An empty span reads nothing.
    virtual void operator>>(Data span);
};

// Reads exactly W bytes and decodes them into the variable; throws
// NoMoreData (the variable unchanged) when the reader ends first.
template <unsigned W, typename T, bool Big>
DataReader& operator>>(DataReader& in, ByteOrderRef<W, T, Big> field) {
    static_assert(!std::is_const_v<T>, "a field is read into a modifiable variable");
    byte bytes[W];
    in >> Data(bytes, static_cast<uint32_t>(W));
    field.Decode(bytes);
    return in;
}
